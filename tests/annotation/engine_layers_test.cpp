// The layer list, layer handles and the host callbacks as a host sees them.
#include <functional>
#include <vector>

#include "platform/graphics/gdi.h"
#include "tests/annotation/engine_host.h"

namespace {

// Collects each host callback's arguments as it arrives: an event as {cookie, code, param}, a
// current-layer notice as {cookie, layer}. Tests compare these vectors whole, so both order and
// count matter.
struct Recorder {
  std::vector<std::vector<intptr_t>> events;
  std::vector<std::vector<intptr_t>> currentLayers;
};
// The callbacks are plain functions that get only the cookie, so they reach the test's recorder
// through this pointer. It is set only between SetUp and TearDown, and the callbacks dereference
// it without a check.
Recorder* gRec = nullptr;

// Event callback: records the triple and answers 0.
int32_t onEvent(intptr_t cookie, int32_t code, int32_t param) {
  gRec->events.push_back({cookie, code, param});
  return 0;
}
// Current-layer callback: records which handle became current. A handle of 0 means no layer is
// current any more.
int32_t onCurrentLayer(intptr_t cookie, AnnLayerHandle layer) {
  gRec->currentLayers.push_back({cookie, layer});
  return 0;
}

class EngineLayersTest : public EngineTest {
 protected:
  // The engine is created before the recorder is published. No callback is registered yet, so
  // nothing can fire in between.
  void SetUp() override {
    EngineTest::SetUp();
    gRec = &rec;
  }
  // Deinit runs inside the base TearDown while gRec still points at rec, so a callback fired
  // during engine teardown still has somewhere to record.
  void TearDown() override {
    EngineTest::TearDown();
    gRec = nullptr;
  }
  // Walks the engine's single layer cursor from the front until it answers 0. This moves the same
  // cursor that tests read with GetNextLayer afterwards.
  std::vector<AnnLayerHandle> Enumerate() {
    std::vector<AnnLayerHandle> out;
    for (AnnLayerHandle l = engine->GetFirstLayer(); l; l = engine->GetNextLayer()) out.push_back(l);
    return out;
  }
  Recorder rec;
};

}  // namespace

// Each new layer goes in front of the others, so creating a, b, c enumerates as c, b, a. Only b
// becomes current: a and b are created as current and b comes later, while c is created with 0 and
// leaves it alone.
TEST_F(EngineLayersTest, NewLayersGoToTheFrontAndTheLastCurrentWins) {
  engine->SetHostCallback(HOSTCB_CURRENT_LAYER, annCallback(&onCurrentLayer));
  AnnLayerHandle a = engine->CreateLayer(1);
  AnnLayerHandle b = engine->CreateLayer(1);
  AnnLayerHandle c = engine->CreateLayer(0);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(engine->GetCurrentLayer(), b);
  EXPECT_EQ(engine->GetLayerCount(), 3);
  EXPECT_EQ(Enumerate(), (std::vector<AnnLayerHandle>{c, b, a}));
  // Enumerate already ran the cursor past a, and another call still answers 0 instead of wrapping
  // to the front.
  EXPECT_EQ(engine->GetNextLayer(), 0);  // stays at the end

  AnnValue flag = -1;
  ASSERT_EQ(engine->GetLayerProperty(b, LPROP_CURRENT, &flag), ANN_OK);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(engine->GetLayerProperty(c, LPROP_CURRENT, &flag), ANN_OK);
  EXPECT_EQ(flag, 0);
  // Only layers created as current are announced.
  EXPECT_EQ(rec.currentLayers, (std::vector<std::vector<intptr_t>>{{kCookie, a}, {kCookie, b}}));
}

// SetCurrentLayer accepts any known handle, and also 0, which clears the current layer. It refuses
// a handle it never issued.
TEST_F(EngineLayersTest, CurrentLayerRules) {
  AnnLayerHandle a = engine->CreateLayer(1);
  AnnLayerHandle b = engine->CreateLayer(0);
  EXPECT_TRUE(engine->SetCurrentLayer(b));
  EXPECT_EQ(engine->GetCurrentLayer(), b);
  EXPECT_FALSE(engine->SetCurrentLayer(b + 8));  // unknown handle: nothing changes
  EXPECT_EQ(engine->GetCurrentLayer(), b);
  EXPECT_TRUE(engine->SetCurrentLayer(0));
  EXPECT_EQ(engine->GetCurrentLayer(), 0);
  EXPECT_TRUE(engine->SetCurrentLayer(a));

  // Deleting the current layer leaves none current and asks for a repaint.
  int32_t before = plat::InvalidateCount(window);
  EXPECT_TRUE(engine->DeleteLayer(a));
  EXPECT_EQ(engine->GetCurrentLayer(), 0);
  EXPECT_GT(plat::InvalidateCount(window), before);
  // A handle stays dead once deleted: deleting it again fails and IsLayer rejects it.
  EXPECT_FALSE(engine->DeleteLayer(a));
  EXPECT_FALSE(engine->IsLayer(a));
  EXPECT_TRUE(engine->IsLayer(b));
  EXPECT_FALSE(engine->IsLayer(0));
}

// Layers enumerate as c, b, a, and the cursor sits on c after GetFirstLayer.
TEST_F(EngineLayersTest, DeletingDuringEnumerationContinuesWithTheNextLayer) {
  AnnLayerHandle a = engine->CreateLayer(0);
  AnnLayerHandle b = engine->CreateLayer(0);
  AnnLayerHandle c = engine->CreateLayer(0);
  EXPECT_EQ(engine->GetFirstLayer(), c);
  // b would have been returned next, so the cursor must move past it to a instead of landing on a
  // freed layer.
  EXPECT_TRUE(engine->DeleteLayer(b));  // the one that would come next
  EXPECT_EQ(engine->GetNextLayer(), a);
  EXPECT_EQ(engine->GetNextLayer(), 0);
  EXPECT_EQ(engine->GetFirstLayer(), c);
  // The layer just returned is deleted under the cursor, and GetNextLayer still goes on to a.
  EXPECT_TRUE(engine->DeleteLayer(c));  // the one just returned
  EXPECT_EQ(engine->GetNextLayer(), a);
}

// DeleteAllLayers sends a current-layer notice only when some layer was current. It then announces
// 0.
TEST_F(EngineLayersTest, DeleteAllLayersAnnouncesTheLossOfTheCurrentLayer) {
  engine->SetHostCallback(HOSTCB_CURRENT_LAYER, annCallback(&onCurrentLayer));
  engine->CreateLayer(0);
  ASSERT_EQ(engine->DeleteAllLayers(), ANN_OK);
  EXPECT_TRUE(rec.currentLayers.empty());  // none was current

  // The notices from creating l as current are cleared, so only the one sent by the delete is
  // compared.
  AnnLayerHandle l = engine->CreateLayer(1);
  rec.currentLayers.clear();
  int32_t before = plat::InvalidateCount(window);
  ASSERT_EQ(engine->DeleteAllLayers(), ANN_OK);
  EXPECT_EQ(rec.currentLayers, (std::vector<std::vector<intptr_t>>{{kCookie, 0}}));
  EXPECT_EQ(engine->GetLayerCount(), 0);
  EXPECT_EQ(engine->GetFirstLayer(), 0);
  EXPECT_FALSE(engine->IsLayer(l));
  EXPECT_GT(plat::InvalidateCount(window), before);
}

// One layer is deleted and one kept, so every entry below can be tried on both.
TEST_F(EngineLayersTest, DeletedHandlesAreRefusedByEveryLayerSlot) {
  AnnLayerHandle gone = engine->CreateLayer(1);
  AnnLayerHandle kept = engine->CreateLayer(0);
  ASSERT_TRUE(engine->DeleteLayer(gone));
  int32_t i = 0;
  bool b = false;
  AnnValue v = 0;
  plat::RECT r{};
  plat::POINT p{};
  plat::BSTR s = nullptr;
  uint8_t flag = 1, old = 0;
  // Each entry calls one layer-taking method with fixed arguments. Only the return code is
  // compared with ERR_BAD_LAYER, so calls that change the kept layer's contents don't affect the
  // checks that follow.
  const std::vector<std::pair<const char*, std::function<int32_t(AnnLayerHandle)>>> calls = {
      {"CreateGroup", [&](AnnLayerHandle l) { return engine->CreateGroup(l, &i, nullptr, 0); }},
      {"DeleteGroup", [&](AnnLayerHandle l) { return engine->DeleteGroup(l, 1); }},
      {"GetGroupCount", [&](AnnLayerHandle l) { return engine->GetGroupCount(l, &i); }},
      {"GetGroupName", [&](AnnLayerHandle l) { return engine->GetGroupName(l, 1, &s); }},
      {"SetGroupActive", [&](AnnLayerHandle l) { return engine->SetGroupActive(l, 1, 1); }},
      {"GetGroupRect", [&](AnnLayerHandle l) { return engine->GetGroupRect(l, 1, &r); }},
      {"MirrorGroupLeftRight", [&](AnnLayerHandle l) { return engine->MirrorGroupLeftRight(l, 1); }},
      {"GetElementCount", [&](AnnLayerHandle l) { return engine->GetElementCount(l, &i); }},
      {"MoveElementTo", [&](AnnLayerHandle l) { return engine->MoveElementTo(l, 1, 0, 0); }},
      {"SetElementRect", [&](AnnLayerHandle l) { return engine->SetElementRect(l, 1, 0, 0, 5, 5); }},
      {"SetCurrentTool", [&](AnnLayerHandle l) { return engine->SetCurrentTool(l, TOOL_TEXT); }},
      {"GetCurrentTool", [&](AnnLayerHandle l) { return engine->GetCurrentTool(l, &i); }},
      {"SetLayerToolDefault", [&](AnnLayerHandle l) { return engine->SetLayerToolDefault(l, TOOL_TEXT, 1, 0); }},
      {"GetLayerToolDefault", [&](AnnLayerHandle l) { return engine->GetLayerToolDefault(l, TOOL_TEXT, 1, &v); }},
      {"SetElementProperty", [&](AnnLayerHandle l) { return engine->SetElementProperty(l, 1, 1, 0); }},
      {"GetElementProperty", [&](AnnLayerHandle l) { return engine->GetElementProperty(l, 1, 1, &v); }},
      {"SetElementPoint", [&](AnnLayerHandle l) { return engine->SetElementPoint(l, 1, 0, p); }},
      {"GetElementPoint", [&](AnnLayerHandle l) { return engine->GetElementPoint(l, 1, 0, &p); }},
      {"SetLayerPaintEnabled", [&](AnnLayerHandle l) { return engine->SetLayerPaintEnabled(l, &flag, &old); }},
      {"ReverseElementOrder", [&](AnnLayerHandle l) { return engine->ReverseElementOrder(l); }},
      {"SetLayerProperty", [&](AnnLayerHandle l) { return engine->SetLayerProperty(l, 21, 1); }},
      {"GetLayerProperty", [&](AnnLayerHandle l) { return engine->GetLayerProperty(l, 21, &v); }},
      {"SelectAllElements", [&](AnnLayerHandle l) { return engine->SelectAllElements(l, 1); }},
      {"DeleteAllElements", [&](AnnLayerHandle l) { return engine->DeleteAllElements(l); }},
      {"BringSelectionToFront", [&](AnnLayerHandle l) { return engine->BringSelectionToFront(l); }},
      {"SendElementToBack", [&](AnnLayerHandle l) { return engine->SendElementToBack(l, 1); }},
      {"GetToolEnabled", [&](AnnLayerHandle l) { return engine->GetToolEnabled(l, TOOL_TEXT, &b); }},
      {"SetToolEnabled", [&](AnnLayerHandle l) { return engine->SetToolEnabled(l, TOOL_TEXT, 0); }},
      {"GetLayerPaletteVisible", [&](AnnLayerHandle l) { return engine->GetLayerPaletteVisible(l, &b); }},
      {"SetLayerPaletteVisible", [&](AnnLayerHandle l) { return engine->SetLayerPaletteVisible(l, 0); }},
      {"GetFirstElement", [&](AnnLayerHandle l) { return engine->GetFirstElement(l, &i); }},
      {"GetNextSelectedElement", [&](AnnLayerHandle l) { return engine->GetNextSelectedElement(l, &i); }},
      {"BringElementForward", [&](AnnLayerHandle l) { return engine->BringElementForward(l, 1); }},
      {"DeleteElement", [&](AnnLayerHandle l) { return engine->DeleteElement(l, 1); }},
      {"GetElementIdByIndex", [&](AnnLayerHandle l) { return engine->GetElementIdByIndex(l, 1, &i); }},
      {"GetElementRect", [&](AnnLayerHandle l) { return engine->GetElementRect(l, 1, &r); }},
      {"SetLayerPassword", [&](AnnLayerHandle l) { return engine->SetLayerPassword(l, nullptr); }},
      {"GetLayerPassword", [&](AnnLayerHandle l) { return engine->GetLayerPassword(l, &s); }},
  };
  // On the deleted handle every call must answer ERR_BAD_LAYER. On the kept handle any other
  // result passes, so these checks cover the handle test only and not each call's success.
  for (const auto& [name, call] : calls) {
    EXPECT_EQ(call(gone), ERR_BAD_LAYER) << name;
    EXPECT_NE(call(kept), ERR_BAD_LAYER) << name;
  }
  // The bool-returning calls answer the deleted handle this way: no selection, not a layer, cannot
  // be made current, cannot be deleted again, and ShowPaletteForLayer answers true.
  EXPECT_FALSE(engine->HasSelection(gone));
  EXPECT_FALSE(engine->IsLayer(gone));
  EXPECT_FALSE(engine->SetCurrentLayer(gone));
  EXPECT_FALSE(engine->DeleteLayer(gone));
  EXPECT_TRUE(engine->ShowPaletteForLayer(gone, &flag));
  // s may have been filled by GetGroupName or GetLayerPassword and is freed once here.
  plat::SysFreeString(s);
}

TEST_F(EngineLayersTest, LayerPropertiesAndPaintFlag) {
  AnnLayerHandle l = engine->CreateLayer(0);
  // The value each of these layer properties holds on a new layer. Key 21 is the same key the
  // deleted-handle table sets and gets.
  const std::pair<int32_t, AnnValue> defaults[] = {{21, 1}, {513, 0}, {1800, 0}, {36751, 1}, {36752, 0},
                                                   {36753, 0}, {36766, 0}};
  for (auto [key, value] : defaults) {
    AnnValue v = -1;
    ASSERT_EQ(engine->GetLayerProperty(l, key, &v), ANN_OK) << key;
    EXPECT_EQ(v, value) << key;
  }
  // A key the layer does not know is rejected with ERR_NO_PROPERTY, not ignored.
  EXPECT_EQ(engine->SetLayerProperty(l, 9999, 1), ERR_NO_PROPERTY);
  plat::BSTR name = plat::SysAllocString(u"Review");
  ASSERT_EQ(engine->SetLayerProperty(l, LPROP_NAME, reinterpret_cast<AnnValue>(name)), ANN_OK);
  // The caller's string is freed right after setting, yet the name still reads back below. So the
  // layer must keep its own copy, and GetLayerProperty hands out a fresh string that Take frees.
  plat::SysFreeString(name);
  AnnValue v = 0;
  ASSERT_EQ(engine->GetLayerProperty(l, LPROP_NAME, &v), ANN_OK);
  EXPECT_EQ(Take(reinterpret_cast<plat::BSTR>(v)), u"Review");

  // old starts at 9 so the check proves the call wrote it. The first pointer gives the new paint
  // flag and the second receives the previous one.
  uint8_t off = 0, old = 9;
  ASSERT_EQ(engine->SetLayerPaintEnabled(l, &off, &old), ANN_OK);
  EXPECT_EQ(old, 1);
  // A null new value leaves the flag alone and only reports it, which is 0 after the call above
  // turned it off.
  ASSERT_EQ(engine->SetLayerPaintEnabled(l, nullptr, &old), ANN_OK);  // only asks
  EXPECT_EQ(old, 0);
}

// Registrations under type 2, 13 and 0 must not deliver anything. Changing the tool on a current
// layer is the event that exposes a stored callback.
TEST_F(EngineLayersTest, EventsReachTheRegisteredCallbackOnly) {
  AnnLayerHandle l = engine->CreateLayer(1);
  // Type 2 and types outside 1 to 12 are not stored.
  engine->SetHostCallback(2, annCallback(&onEvent));
  engine->SetHostCallback(13, annCallback(&onEvent));
  engine->SetHostCallback(0, annCallback(&onEvent));
  ASSERT_EQ(engine->SetCurrentTool(l, TOOL_RECTANGLE), ANN_OK);
  EXPECT_TRUE(rec.events.empty());

  // Once registered under HOSTCB_EVENT, a tool change arrives as {cookie, EVT_TOOL_CHANGED, new
  // tool}.
  engine->SetHostCallback(HOSTCB_EVENT, annCallback(&onEvent));
  ASSERT_EQ(engine->SetCurrentTool(l, TOOL_ELLIPSE), ANN_OK);
  EXPECT_EQ(rec.events, (std::vector<std::vector<intptr_t>>{{kCookie, EVT_TOOL_CHANGED, TOOL_ELLIPSE}}));

  engine->SetHostCallback(HOSTCB_EVENT, nullptr);  // removed again
  ASSERT_EQ(engine->SetCurrentTool(l, TOOL_LINE), ANN_OK);
  EXPECT_EQ(rec.events.size(), 1u);
}

TEST_F(EngineLayersTest, InputWithoutCurrentLayerIsNotHandled) {
  // With no layer at all, every input path declines the click, whether or not the engine is
  // locked.
  const plat::LPARAM at = plat::MAKELPARAM(10, 10);
  EXPECT_EQ(engine->HandleMessage(window, plat::WM_LBUTTONDOWN, 0, at), ANN_NOT_HANDLED);
  EXPECT_EQ(engine->HandleKey(window, plat::WM_CHAR, 'a', 0), ANN_NOT_HANDLED);
  EXPECT_EQ(engine->OfferMessage(window, plat::WM_LBUTTONDOWN, 0, at), ANN_NOT_HANDLED);
  ASSERT_EQ(engine->SetEngineProperty(EPROP_LOCKED, 1), ANN_OK);
  EXPECT_EQ(engine->HandleMessage(window, plat::WM_LBUTTONDOWN, 0, at), ANN_NOT_HANDLED);

  // A current layer without any view geometry cannot map the point either.
  engine->CreateLayer(1);
  EXPECT_EQ(engine->HandleMessage(window, plat::WM_LBUTTONDOWN, 0, at), ANN_NOT_HANDLED);
}

// Snapshots the live GDI object count so the checks after the draws prove that no path leaks a
// pen, brush or font.
TEST_F(EngineLayersTest, DrawingWithoutLayersTouchesNothing) {
  plat::HDC dc = plat::CreateMemoryDC(20, 20);
  plat::RECT r{0, 0, 20, 20};
  int32_t objects = plat::LiveGdiObjects();
  EXPECT_EQ(engine->Draw(dc, &r, &r, 0, 0, 0, 0), ANN_NOT_HANDLED);
  // A declined draw must not leave a raster operation changed on the caller's DC.
  EXPECT_EQ(plat::GetROP2(dc), plat::R2_COPYPEN);
  // With a layer but no view size the geometry cannot be had: still -1, nothing leaked.
  engine->CreateLayer(1);
  EXPECT_EQ(engine->Draw(dc, &r, &r, 0, 0, 0, 0), ANN_NOT_HANDLED);
  // Printing needs the host's imaging view; without one the draw ends quietly.
  EXPECT_EQ(engine->Draw(dc, &r, &r, 0, 0, 0, 1), ANN_NOT_HANDLED);
  // Setting a default view size alone is still not enough geometry to draw.
  engine->SetDefaultViewSize(20, 20);
  EXPECT_EQ(engine->Draw(dc, &r, &r, 0, 0, 0, 0), ANN_NOT_HANDLED);
  EXPECT_EQ(plat::LiveGdiObjects(), objects);
  plat::DeleteDC(dc);
}

// Each entry pairs an angle with whether width and height swap. Odd quarter turns, positive or
// negative, swap; 180, 45 and 0 leave 300 x 200 alone.
TEST_F(EngineLayersTest, QuarterTurnsSwapTheDefaultViewSize) {
  const std::pair<float, bool> turns[] = {{90.0f, true}, {180.0f, false}, {-90.0f, true}, {270.0f, true},
                                          {-270.0f, true}, {45.0f, false}, {0.0f, false}};
  for (auto [angle, swaps] : turns) {
    // The size is reset before each rotation, so every angle starts from 300 x 200 and results
    // don't build on each other.
    engine->SetDefaultViewSize(300, 200);
    engine->RotateAll(300, 200, angle);
    int32_t w = 0, h = 0;
    engine->GetDefaultViewSize(&w, &h);
    EXPECT_EQ(w, swaps ? 200 : 300) << angle;
    EXPECT_EQ(h, swaps ? 300 : 200) << angle;
  }
}

// The DC is first given a non-default raster operation, text alignment and pen, so the checks
// below can prove the draw puts each of them back.
TEST_F(EngineLayersTest, DrawingLeavesTheHostsDeviceContextAsItWas) {
  TestHostView host;
  engine->AttachImaging(&host);
  engine->CreateLayer(1);
  plat::HDC dc = plat::CreateMemoryDC(40, 30);
  plat::SetROP2(dc, plat::R2_XORPEN);
  plat::SetTextAlign(dc, plat::TA_BASELINE);
  plat::HPEN pen = plat::CreatePen(plat::PS_DOT, 1, 0xFF);
  plat::HGDIOBJ old = plat::SelectObject(dc, pen);
  int32_t objects = plat::LiveGdiObjects();
  plat::RECT r{0, 0, 40, 30};
  EXPECT_EQ(engine->Draw(dc, &r, &r, 0, 0, 0, 0), ANN_NOT_HANDLED);
  // requests records each geometry kind the host is asked for: 0 for a screen draw, 1 for a print
  // draw.
  EXPECT_EQ(host.requests, (std::vector<int32_t>{0}));
  EXPECT_EQ(plat::GetROP2(dc), plat::R2_XORPEN);
  EXPECT_EQ(plat::GetCurrentObject(dc, plat::OBJ_PEN), pen);
  EXPECT_EQ(plat::LiveGdiObjects(), objects);

  // Printing asks for the printing geometry and aligns text to the top left of the printer DC.
  EXPECT_EQ(engine->Draw(dc, &r, &r, 0, 0, 0, 1), ANN_NOT_HANDLED);
  EXPECT_EQ(host.requests, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(plat::GetTextAlign(dc), plat::TA_LEFT | plat::TA_TOP);

  // When the host fails to supply geometry, drawing, mouse input and element queries on the
  // current layer all decline.
  host.geometryResult = plat::E_FAIL;
  EXPECT_EQ(engine->Draw(dc, &r, &r, 0, 0, 0, 0), ANN_NOT_HANDLED);
  EXPECT_EQ(engine->HandleMessage(window, plat::WM_MOUSEMOVE, 0, 0), ANN_NOT_HANDLED);
  plat::RECT rect;
  EXPECT_EQ(engine->GetElementRect(engine->GetCurrentLayer(), 1, &rect), ERR_BAD_ELEMENT);
  // Detaching before the local host goes out of scope leaves the engine with no pointer to it.
  // After that, the host's refs counter reads 1.
  engine->AttachImaging(nullptr);
  EXPECT_EQ(host.refs, 1u);
  // The original pen is selected back before deleting the test's pen and the DC.
  plat::SelectObject(dc, old);
  plat::DeleteObject(pen);
  plat::DeleteDC(dc);
}
