// The engine side of the service table that layers use, the message pre-filter and the view
// geometry taken from the host's imaging view.
#include <gtest/gtest.h>

#include <QImage>

#include <stdexcept>
#include <vector>

#include "annotation/engine.h"
#include "annotation/layer.h"
#include "platform/graphics/gdi.h"
#include "platform/windows/window.h"
#include "tests/annotation/host_view.h"

namespace {

// Each recorder appends its arguments here as one row, cookie first and in call order. SetUp
// clears it, so tests compare exact sequences of relayed calls.
std::vector<std::vector<intptr_t>> gCalls;

int32_t recordEvent(intptr_t cookie, int32_t code, int32_t param) {
  gCalls.push_back({cookie, code, param});
  return 0;
}
int32_t recordRunMouse(intptr_t cookie, int32_t code, AnnLayerHandle layer, int32_t id, int32_t button,
                       int32_t keys, int32_t x, int32_t y) {
  gCalls.push_back({cookie, code, layer, id, button, keys, x, y});
  return 0;
}
int32_t recordGroup(intptr_t cookie, AnnLayerHandle layer, int32_t group) {
  gCalls.push_back({cookie, layer, group});
  return 0;
}
int32_t recordProperty(intptr_t cookie, AnnLayerHandle layer, int32_t id, int32_t property) {
  gCalls.push_back({cookie, layer, id, property});
  return 0;
}
// Returns nullptr rather than the picture it got, so a caller can tell this callback ran apart
// from the no-callback path, which hands the picture back unchanged.
plat::HGLOBAL recordTransform(intptr_t aux, plat::HGLOBAL dib, int32_t op) {
  gCalls.push_back({aux, reinterpret_cast<intptr_t>(dib), op});
  return nullptr;
}
// Throws from inside a host event callback; the engine is expected to catch this and turn it into
// an error code.
int32_t throwingEvent(intptr_t, int32_t, int32_t) { throw std::runtime_error("host failure"); }

// The host's view of an 800 x 600 page scrolled to (10, 20) at twice its size.
TestHostView zoomedHost() {
  // The 1600 x 1200 view over the 800 x 600 page gives a zoom of 1600 / 800 = 2, and the image
  // origin (10, 20) becomes the source rectangle's left and top.
  TestHostView host;
  host.view = {0, 0, 1600, 1200};
  host.image = {10, 20, 1600, 1200};
  host.width = 800;
  host.height = 600;
  return host;
}

// Each test gets a fresh 800 x 600 detached window and an engine initialised with cookie 42.
// TearDown detaches imaging before destroying the window so that no host view stays referenced.
class EngineRelaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    window = plat::CreateDetachedWindow(800, 600);
    engine.Initialise(kCookie, window);
  }
  void TearDown() override {
    engine.AttachImaging(nullptr);
    plat::DestroyWindow(window);
  }
  // Relays are called through this table's function pointers, with its engine field as the first
  // argument, the way a layer calls them.
  const AnnEngineServices& S() { return engine.ServicesTemplate(); }

  static constexpr intptr_t kCookie = 42;
  plat::HWND window = nullptr;
  AnnEngine engine;
};

}  // namespace

// The relay fires once per passed code and never for a dropped one, which the size check proves. A
// selection change's parameter is replaced by 0, so 7 arrives as 0.
TEST_F(EngineRelaysTest, EventRelayPassesOnlyHostEventsAndZeroesSelectionChanges) {
  engine.SetHostCallback(HOSTCB_EVENT, annCallback(&recordEvent));
  const int32_t passed[] = {1001, 1002, 1003, 1004, 1014, 1015, 1017, 1018, 1100, 2001};
  for (int32_t code : passed) S().raiseEvent(S().engine, code, 9);
  const int32_t dropped[] = {0, 1000, 1006, 1010, 1013, 1016, 1019, 2000, 2002};
  for (int32_t code : dropped) S().raiseEvent(S().engine, code, 9);
  S().raiseEvent(S().engine, EVT_SELECTION_CHANGED, 7);
  ASSERT_EQ(gCalls.size(), std::size(passed) + 1);
  for (size_t i = 0; i < std::size(passed); ++i)
    EXPECT_EQ(gCalls[i], (std::vector<intptr_t>{kCookie, passed[i], 9}));
  EXPECT_EQ(gCalls.back(), (std::vector<intptr_t>{kCookie, EVT_SELECTION_CHANGED, 0}));
}

TEST_F(EngineRelaysTest, RunModeRelayPassesOnlyTheFiveRunCodes) {
  engine.SetHostCallback(HOSTCB_RUN_MOUSE, annCallback(&recordRunMouse));
  // Codes 1005 to 1020 are all offered, but only five reach the host. Their arguments arrive
  // unchanged, behind the cookie.
  for (int32_t code = 1005; code <= 1020; ++code) S().runMouse(S().engine, code, 5, 6, 1, 8, 10, 20);
  std::vector<intptr_t> codes;
  for (const auto& c : gCalls) codes.push_back(c[1]);
  EXPECT_EQ(codes, (std::vector<intptr_t>{1010, 1011, 1012, 1013, 1016}));
  EXPECT_EQ(gCalls[0], (std::vector<intptr_t>{kCookie, 1010, 5, 6, 1, 8, 10, 20}));
}

TEST_F(EngineRelaysTest, GroupAndPropertyRelays) {
  engine.SetHostCallback(HOSTCB_GROUP_CREATED, annCallback(&recordGroup));
  engine.SetHostCallback(HOSTCB_GROUP_DELETED, annCallback(&recordGroup));
  S().groupCreated(S().engine, 3, 4);
  S().groupDeleted(S().engine, 5, 6);
  EXPECT_EQ(gCalls, (std::vector<std::vector<intptr_t>>{{kCookie, 3, 4}, {kCookie, 5, 6}}));

  // Property changes of unknown layers or of elements not yet live are not reported.
  gCalls.clear();
  engine.SetHostCallback(HOSTCB_PROPERTY_CHANGED, annCallback(&recordProperty));
  AnnLayerHandle layer = engine.CreateLayer(1);
  // layer + 1 names no layer, and id 1 on the real layer has no element yet, so neither call is
  // reported.
  S().propertyChanged(S().engine, layer + 1, 1, PROP_PEN_COLOR);
  S().propertyChanged(S().engine, layer, 1, PROP_PEN_COLOR);
  EXPECT_TRUE(gCalls.empty());

  EXPECT_FALSE(S().groupKeysEnabled(S().engine));
  // The relay answers false until this call; after it, the relay answers true.
  engine.SetGroupKeysEnabled(0x101);
  EXPECT_TRUE(S().groupKeysEnabled(S().engine));
  EXPECT_EQ(S().requestPassword, nullptr);  // only layers of a full load ask for passwords
}

TEST_F(EngineRelaysTest, ImageRelaysUseTheAuxiliaryCookie) {
  // A made-up handle is used only to compare pointers. Without callbacks, transformImage returns
  // it as is and drawImage returns 0.
  auto* dib = reinterpret_cast<plat::HGLOBAL>(intptr_t(0x1000));
  EXPECT_EQ(S().transformImage(S().engine, dib, 2), dib);  // no callback: unchanged
  EXPECT_EQ(S().drawImage(S().engine, nullptr, dib, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1), 0);
  engine.SetTransformImageCallback(&recordTransform);
  // 77 becomes the auxiliary cookie. The recorded row shows the transform gets 77, not the engine
  // cookie 42.
  engine.SetAuxCallback2(77, nullptr);
  EXPECT_EQ(S().transformImage(S().engine, dib, 2), nullptr);
  EXPECT_EQ(gCalls, (std::vector<std::vector<intptr_t>>{{77, 0x1000, 2}}));

  engine.SetDefaultViewSize(31, 17);
  int32_t w = 0, h = 0;
  S().defaultViewSize(S().engine, &w, &h);
  EXPECT_EQ(w, 31);
  EXPECT_EQ(h, 17);
}

TEST_F(EngineRelaysTest, BrushAndPenMakersReuseAndCleanUp) {
  // The count taken here is compared at the end, so every brush and pen made while drawing must be
  // deleted by EndDraw.
  int32_t objects = plat::LiveGdiObjects();
  plat::HDC dc = plat::CreateMemoryDC(10, 10);
  // Zoom 2 means a pen 3 logical units wide covers 6 device rows.
  engine.View().SetGeometry({0, 0, 200, 200}, {0, 0, 200, 200}, 100, 100, 2.0f, 2.0f, 0);
  // The saved DC state is restored before EndDraw so that the engine's selected objects are no
  // longer in the DC when they are deleted.
  int saved = engine.BeginDraw(dc);
  S().makeBrush(S().engine, 0, 0x0000FF, 0, HATCH_NONE, 0);
  plat::HGDIOBJ first = plat::GetCurrentObject(dc, plat::OBJ_BRUSH);
  // Only the hatch colour differs, and with HATCH_NONE it is ignored, so the same brush object
  // stays selected.
  S().makeBrush(S().engine, 0, 0x0000FF, 0, HATCH_NONE, 0x00FF00);  // same solid brush: kept
  EXPECT_EQ(plat::GetCurrentObject(dc, plat::OBJ_BRUSH), first);
  S().makeBrush(S().engine, 0, 0x0000FF, 0, plat::HS_CROSS, 0x00FF00);
  plat::LOGBRUSH info;
  ASSERT_TRUE(plat::GetBrushInfo(plat::GetCurrentObject(dc, plat::OBJ_BRUSH), &info));
  EXPECT_EQ(info.lbStyle, plat::BS_HATCHED);
  EXPECT_EQ(info.lbColor, 0x00FF00u);  // a hatch takes the hatch colour
  // With the third value set to 1, the brush is hollow even though a cross hatch is asked for.
  S().makeBrush(S().engine, 0, 0x0000FF, 1, plat::HS_CROSS, 0);
  ASSERT_TRUE(plat::GetBrushInfo(plat::GetCurrentObject(dc, plat::OBJ_BRUSH), &info));
  EXPECT_EQ(info.lbStyle, plat::BS_HOLLOW);

  // Pens: 0 width or colour -1 draw nothing; -1 is one device pixel; others follow the zoom.
  S().makePen(S().engine, 3, 0xFF, 0, plat::PS_SOLID);
  // Copy mode puts the pen colour on the pixels exactly, so column 5 can be counted for 0x0000FF.
  plat::SetROP2(dc, plat::R2_COPYPEN);
  plat::MoveToEx(dc, 0, 5, nullptr);
  plat::LineTo(dc, 10, 5);
  int rows = 0;
  for (int y = 0; y < 10; ++y) rows += plat::GetPixel(dc, 5, y) == 0x0000FFu;
  EXPECT_EQ(rows, 6);  // 3 logical units at zoom 2
  // This snapshot proves that a zero-width pen and a pen of colour 0xFFFFFFFF leave every pixel as
  // it was.
  QImage before = plat::ImageOf(dc)->copy();
  S().makePen(S().engine, 0, 0xFF0000, 0, plat::PS_SOLID);
  plat::LineTo(dc, 0, 0);
  S().makePen(S().engine, 2, 0xFFFFFFFF, 0, plat::PS_SOLID);
  plat::LineTo(dc, 0, 9);
  EXPECT_EQ(*plat::ImageOf(dc), before);
  S().makePen(S().engine, -1, 0x00FF00, 0, plat::PS_SOLID);
  // The line runs along row 9 from (0, 9). Column 4 then holds one green pixel, since a width of
  // -1 means one device pixel whatever the zoom.
  plat::LineTo(dc, 9, 9);
  rows = 0;
  for (int y = 0; y < 10; ++y) rows += plat::GetPixel(dc, 4, y) == 0x00FF00u;
  EXPECT_EQ(rows, 1);
  plat::RestoreDC(dc, saved);
  engine.EndDraw();
  plat::DeleteDC(dc);
  EXPECT_EQ(plat::LiveGdiObjects(), objects);
}

TEST_F(EngineRelaysTest, MessagePreFilterSeesLogicalPointsFirst) {
  // result is what the filter returns, code is written to *code, and seen keeps the point the
  // filter was given.
  struct Filter {
    int32_t result;
    int32_t code;
    plat::POINT seen{};
  } filter{0, EVT_TEXT_EDIT_END};
  engine.SetHostCallback(HOSTCB_EVENT, annCallback(&recordEvent));
  engine.CreateLayer(1);
  // The 800 x 600 default view size is the divisor when client points are mapped to logical units.
  engine.SetDefaultViewSize(800, 600);
  gCalls.clear();
  S().installMessageFilter(
      S().engine,
      [](void* ctx, plat::HWND, uint32_t, plat::WPARAM, int32_t x, int32_t y, int32_t* code, int32_t* param) {
        auto* f = static_cast<Filter*>(ctx);
        f->seen = {x, y};
        *code = f->code;
        *param = 5;
        return f->result;
      },
      &filter);
  // (400, 300) maps to 400 * SPAN / 800 = SPAN / 2 on each axis. The filter returns 0, so the
  // message stops there, and its code and parameter 5 go out through the event relay.
  EXPECT_EQ(engine.HandleMessage(window, plat::WM_LBUTTONDOWN, 0, plat::MAKELPARAM(400, 300)), 0);
  EXPECT_EQ(filter.seen, (plat::POINT{ANN_LOGICAL_SPAN / 2, ANN_LOGICAL_SPAN / 2}));
  EXPECT_EQ(gCalls, (std::vector<std::vector<intptr_t>>{{kCookie, EVT_TEXT_EDIT_END, 5}}));

  // A filter that declines passes the message on to the layer.
  filter.result = -1;
  filter.code = 0;
  // Negative client coordinates are mapped as well: -4 becomes MulDiv(-4, SPAN, 800). A result of
  // -1 is passed back as the message result.
  EXPECT_EQ(engine.HandleMessage(window, plat::WM_MOUSEMOVE, 0, plat::MAKELPARAM(-4, 7)), -1);
  EXPECT_EQ(filter.seen.x, plat::MulDiv(-4, ANN_LOGICAL_SPAN, 800));
  // Messages without a point get (-1, -1) mapped.
  EXPECT_EQ(engine.HandleMessage(window, plat::WM_KEYDOWN, 0, plat::MAKELPARAM(10, 10)), -1);
  EXPECT_EQ(filter.seen.x, plat::MulDiv(-1, ANN_LOGICAL_SPAN, 800));

  // Installing a null filter removes it, so seen stays {0, 0} after the next message.
  S().installMessageFilter(S().engine, nullptr, &filter);
  filter.seen = {};
  engine.HandleMessage(window, plat::WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(filter.seen, (plat::POINT{0, 0}));
}

TEST_F(EngineRelaysTest, ViewGeometryComesFromTheHost) {
  TestHostView host = zoomedHost();
  engine.AttachImaging(&host);
  // The host view starts with one reference, and attaching adds two.
  EXPECT_EQ(host.refs, 3u);  // the engine and its font cache hold it
  // Passing false asks the host for its screen geometry, which is recorded as request 0.
  ASSERT_TRUE(engine.SyncViewGeometry(false, nullptr));
  EXPECT_EQ(host.requests.back(), 0);
  EXPECT_FLOAT_EQ(engine.View().ZoomX(), 2.0f);
  EXPECT_EQ(engine.View().SourceRect().left, 10);
  // The margin is the handle size scaled from the host view's 1200 height into the logical span.
  EXPECT_EQ(engine.View().HandleMargin(), plat::MulDiv(engine.HandleSize(), ANN_LOGICAL_SPAN, 1200));

  // Printing: the host gives its view in twips, converted at the printer's resolution.
  plat::HDC dc = plat::CreateMemoryDC(10, 10);
  // 2880 by 1440 twips is two by one inches. At the 96 pixels per inch this DC gives, that is 192
  // by 96, and 192 / 800 gives zoom 0.24.
  host.view = {0, 0, 2880, 1440};
  ASSERT_TRUE(engine.SyncViewGeometry(true, dc));
  EXPECT_EQ(host.requests.back(), 1);
  EXPECT_EQ(engine.View().DestinationRect(), (plat::RECT{0, 0, 192, 96}));
  EXPECT_EQ(engine.View().SourceRect(), (plat::RECT{0, 0, 800, 600}));
  EXPECT_FLOAT_EQ(engine.View().ZoomX(), 0.24f);
  plat::DeleteDC(dc);

  // A failing or empty host view is an ordinary failure: no exception, no division by zero.
  host.geometryResult = plat::E_FAIL;
  EXPECT_FALSE(engine.SyncViewGeometry(false, nullptr));
  host.geometryResult = plat::S_OK;
  host.width = 0;
  EXPECT_FALSE(engine.SyncViewGeometry(false, nullptr));
  host.width = 800;
  host.mode = 4;
  host.image = {5, 5, 5, 600};
  EXPECT_FALSE(engine.SyncViewGeometry(false, nullptr));

  AnnLayerHandle layer = engine.CreateLayer(1);
  host.geometryResult = plat::E_FAIL;
  // While the host view fails, the layer's calls that need geometry return ERR_HOST_VIEW, and
  // HandleMessage returns -1.
  EXPECT_EQ(engine.SetElementRect(layer, 1, 0, 0, 10, 10), ERR_HOST_VIEW);
  EXPECT_EQ(engine.HandleMessage(window, plat::WM_LBUTTONDOWN, 0, 0), -1);
  engine.AttachImaging(nullptr);
  // Detaching releases both references taken when the host was attached.
  EXPECT_EQ(host.refs, 1u);
}

TEST_F(EngineRelaysTest, HostExceptionsStopAtTheSlot) {
  AnnLayerHandle layer = engine.CreateLayer(1);
  engine.SetHostCallback(HOSTCB_EVENT, annCallback(&throwingEvent));
  // The exception thrown by the event callback comes back as ERR_INTERNAL, and the layer survives
  // it.
  EXPECT_EQ(engine.SetCurrentTool(layer, TOOL_TEXT), ERR_INTERNAL);
  EXPECT_EQ(engine.GetLayerCount(), 1);
}

TEST_F(EngineRelaysTest, InvalidationMapsLogicalRectsAndHonoursTheRedrawFlag) {
  engine.SetDefaultViewSize(800, 600);
  // On the 800 x 600 view, a quarter to half of the span maps to 200..400 across and 150..300
  // down.
  plat::RECT logical{ANN_LOGICAL_SPAN / 4, ANN_LOGICAL_SPAN / 4, ANN_LOGICAL_SPAN / 2, ANN_LOGICAL_SPAN / 2};
  S().invalidate(S().engine, &logical);
  plat::RECT pending{};
  bool erase = false;
  ASSERT_TRUE(plat::GetUpdateRect(window, &pending, &erase));
  EXPECT_EQ(pending, (plat::RECT{200, 150, 400, 300}));
  EXPECT_TRUE(erase);
  // This paints and clears the pending region, so the check that follows sees only what the later
  // calls invalidate.
  plat::UpdateWindow(window);
  // With redraw off, invalidating the whole view leaves nothing pending.
  engine.SetRedraw(false);
  S().invalidate(S().engine, nullptr);
  EXPECT_FALSE(plat::GetUpdateRect(window, &pending));
  engine.SetRedraw(true);
  // RepaintAfterLoad paints at once rather than queuing a region, which makes the second paint
  // after UpdateWindow.
  engine.RepaintAfterLoad();
  EXPECT_FALSE(plat::GetUpdateRect(window, &pending));  // painted at once
  EXPECT_EQ(plat::PaintCount(window), 2);
}

TEST_F(EngineRelaysTest, ANewHostWindowReachesLayersMadeBefore) {
  AnnLayerHandle layer = engine.CreateLayer(1);
  plat::HWND other = plat::CreateDetachedWindow(10, 10);
  // The new window is copied into each existing layer's services and into the template that later
  // layers are made from.
  engine.SetHostWindow(other);
  EXPECT_EQ(reinterpret_cast<AnnLayer*>(layer)->Services().hostWindow, other);
  EXPECT_EQ(engine.ServicesTemplate().hostWindow, other);
  // The original window is restored so that TearDown destroys the one it created, and the extra
  // window can go.
  engine.SetHostWindow(window);
  plat::DestroyWindow(other);
}
