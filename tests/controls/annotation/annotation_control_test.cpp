// The annotation control over the engine library it loads from beside the program.
#include "annotation/ann_codes.h"
#include "controls/annotation/annotation_control.h"
#include "controls/imaging/imaging_control.h"
#include "controls/imaging/pixel_ops.h"
#include "platform/graphics/gdi.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/keys.h"
#include "tests/support/mouse.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using ann::AnnotationControl;

// Fixture: a window holding two 300x200 imaging views, ixMain and ixTemp, each with a blank white
// 200x100 24-bit picture, plus an annotation control that finds views by name through the lookup
// it is given. Layer changes and engine events from the control are recorded in layerEvents and
// events for the tests to check.
class AnnotationControlTest : public ::testing::Test {
 protected:
  // SetUp fails the test at once, showing the engine's load error, when the engine library cannot
  // be loaded.
  void SetUp() override {
    for (const char* name : {"ixMain", "ixTemp"}) {
      auto* ix = new img::ImagingControl(&window);
      ix->setName(QString::fromLatin1(name));
      ix->CreateBlankImage(200, 100, 24, 0xFFFFFF);
      ix->resize(300, 200);
    }
    // The lookup searches the window's children on each call and returns nullptr for an unknown
    // name, which is how attaching to "ixNothing" ends up with no view.
    nx = new AnnotationControl(&window, [this](const QString& name) -> img::ImagingControl* {
      for (auto* ix : window.findChildren<img::ImagingControl*>())
        if (ix->Name() == name) return ix;
      return nullptr;
    });
    // Both recorders only append; each test clears them or looks at their tail as it needs.
    QObject::connect(nx, &AnnotationControl::CurrentLayerChanged, [this](intptr_t l) { layerEvents.push_back(l); });
    QObject::connect(nx, &AnnotationControl::AnnotationEvent,
                     [this](int32_t code, int32_t value) { events.push_back({code, value}); });
    ASSERT_TRUE(nx->EngineAvailable()) << nx->EngineError().toStdString();
  }
  img::ImagingControl* ShownWithOneRectangle(intptr_t* layer);
  img::ImagingControl* view(const char* name) {
    for (auto* ix : window.findChildren<img::ImagingControl*>())
      if (ix->Name() == QLatin1String(name)) return ix;
    return nullptr;
  }

  // The window parents both views and the control, so they are deleted with it; the fixture does
  // not own nx itself.
  QWidget window;
  AnnotationControl* nx = nullptr;
  std::vector<intptr_t> layerEvents;
  std::vector<std::pair<int32_t, int32_t>> events;
};

// NewLayer returns a nonzero handle, makes it current and reports it. SelectLayer, DeleteLayer and
// BurnIn take the handle by reference, hence the named variables. An unknown handle such as a+1
// gives ERR_BAD_LAYER and keeps the current layer, and ClearAll leaves no current layer and
// reports 0.
TEST_F(AnnotationControlTest, LayersBecomeCurrentAndReportIt) {
  const intptr_t a = nx->NewLayer();
  ASSERT_NE(a, 0);
  EXPECT_EQ(nx->CurrentLayer(), a);
  const intptr_t b = nx->NewLayer();
  EXPECT_EQ(nx->CurrentLayer(), b);
  EXPECT_EQ(layerEvents, (std::vector<intptr_t>{a, b}));

  intptr_t first = a;
  EXPECT_EQ(nx->SelectLayer(first), 0);
  EXPECT_EQ(nx->CurrentLayer(), a);
  EXPECT_EQ(layerEvents.back(), a);
  EXPECT_EQ(nx->LayerObjectCount(a), 0);

  intptr_t bogus = a + 1;
  EXPECT_EQ(nx->SelectLayer(bogus), ERR_BAD_LAYER);
  EXPECT_EQ(nx->DeleteLayer(bogus), ERR_BAD_LAYER);
  EXPECT_EQ(nx->BurnIn(bogus), ERR_BAD_LAYER);
  EXPECT_EQ(nx->CurrentLayer(), a);

  nx->ClearAll();
  EXPECT_EQ(nx->CurrentLayer(), 0);
  EXPECT_EQ(layerEvents.back(), 0);
}

// Setting a tool reports EVT_TOOL_CHANGED with the tool's id, while an unknown id is refused and
// the old tool stays. Attributes are kept per tool: a pen width that was set reads back, the
// pointer tool has no pen colour, and an unknown tool gives ERR_BAD_TOOL.
TEST_F(AnnotationControlTest, ToolsAndToolAttributesReachTheEngine) {
  nx->NewLayer();
  events.clear();
  EXPECT_EQ(nx->setCurrentTool(TOOL_RECTANGLE), 0);
  EXPECT_EQ(nx->CurrentTool(), TOOL_RECTANGLE);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), std::make_pair(EVT_TOOL_CHANGED, TOOL_RECTANGLE));
  EXPECT_EQ(nx->setCurrentTool(5000), ERR_BAD_TOOL);
  EXPECT_EQ(nx->CurrentTool(), TOOL_RECTANGLE);
  // A new layer takes the tool in force.
  nx->NewLayer();
  EXPECT_EQ(nx->CurrentTool(), TOOL_RECTANGLE);

  EXPECT_EQ(nx->SetToolAttribute(TOOL_RECTANGLE, PROP_PEN_WIDTH, 3), 0);
  int32_t width = -1;
  EXPECT_EQ(nx->GetToolAttribute(TOOL_RECTANGLE, PROP_PEN_WIDTH, width), 0);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(nx->SetToolAttribute(TOOL_POINTER, PROP_PEN_COLOR, 0), ERR_NO_PROPERTY);
  EXPECT_EQ(nx->SetToolAttribute(4200, PROP_PEN_WIDTH, 1), ERR_BAD_TOOL);
}

TEST_F(AnnotationControlTest, AttachesByNameAndLetsUnhandledInputThrough) {
  // Attaching by name puts one child widget named annotationOverlay on the attached view and
  // removes it from the view left behind. A name no view has, or an empty name, detaches and
  // removes the overlay.
  nx->setAttachControlName(QStringLiteral("ixTemp"));
  EXPECT_EQ(nx->AttachedControl(), view("ixTemp"));
  EXPECT_EQ(nx->AttachControlName(), QStringLiteral("ixTemp"));
  nx->setAttachControlName(QStringLiteral("ixMain"));
  img::ImagingControl* ix = view("ixMain");
  EXPECT_EQ(nx->AttachedControl(), ix);
  EXPECT_TRUE(view("ixTemp")->findChildren<QWidget*>(QStringLiteral("annotationOverlay")).isEmpty());
  EXPECT_EQ(ix->findChildren<QWidget*>(QStringLiteral("annotationOverlay")).size(), 1);

  // With no annotation tool the engine leaves the click to the view (panning, rubber band).
  int downs = 0;
  QObject::connect(ix, &img::ImagingControl::MouseDown, [&] { ++downs; });
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(ix, &press);
  EXPECT_EQ(downs, 1);

  nx->setAttachControlName(QStringLiteral("ixNothing"));
  EXPECT_EQ(nx->AttachedControl(), nullptr);
  nx->setAttachControlName(QString());
  EXPECT_EQ(nx->AttachedControl(), nullptr);
  EXPECT_TRUE(ix->findChildren<QWidget*>(QStringLiteral("annotationOverlay")).isEmpty());
}

// SaveLayerToVariant reports the written size, which equals the byte array's size. Loading that
// data back makes a new layer, with a handle of its own, the current one.
TEST_F(AnnotationControlTest, StoreKeepsTheVariantEmptyUnlessTheLayerWasWritten) {
  // An empty layer is written like any other and comes back as a layer of its own.
  const intptr_t layer = nx->NewLayer();
  rt::Variant data;
  int32_t bytes = -1;
  ASSERT_EQ(nx->SaveLayerToVariant(data, layer, bytes), 0);
  ASSERT_TRUE(data.IsByteArray());
  EXPECT_EQ(bytes, data.Bytes().size());
  intptr_t back = 0;
  EXPECT_EQ(nx->LoadLayerFromVariant(data, back), 0);
  EXPECT_NE(back, 0);
  EXPECT_NE(back, layer);
  EXPECT_EQ(nx->CurrentLayer(), back);

  // A layer the engine does not know is not written, and the variant stays empty.
  rt::Variant untouched;
  EXPECT_NE(nx->SaveLayerToVariant(untouched, back + 1000, bytes), 0);
  EXPECT_TRUE(untouched.IsEmpty());

  // The out handle starts at 123 so that the test can see a failed load set it to 0.
  intptr_t none = 123;
  EXPECT_NE(nx->LoadLayerFromVariant(rt::Variant(), none), 0);
  EXPECT_EQ(none, 0);
}

// A page the attached view reads from a file brings its annotations in as the current layer;
// a view that is not attached (any more) brings nothing.
TEST_F(AnnotationControlTest, PageLoadedIntoTheAttachedViewBringsItsAnnotations) {
  // The layer is stored in the attached view's picture, and the picture is written as TIFF from
  // the view's bitmap, so the annotations travel inside the file.
  testsupport::TempDir dir;
  const QString path = dir.file(QStringLiteral("annotated.tif"));
  nx->setAttachControlName(QStringLiteral("ixMain"));
  img::ImagingControl* ix = view("ixMain");
  nx->NewLayer();
  ASSERT_EQ(nx->StoreCurrentLayerInAttached(), 0);
  img::SaveOptions tiff;
  tiff.format = img::kFormatTiff;
  img::writeFile(path, ix->bitmap(), tiff);

  // With the layers cleared, reading the file back into the attached view makes its stored layer
  // current.
  nx->ClearAll();
  ix->setSourceFile(path);
  EXPECT_NE(nx->CurrentLayer(), 0);

  // Once ixTemp is attached, loading into ixMain leaves no current layer, while loading into
  // ixTemp brings the layer in.
  nx->setAttachControlName(QStringLiteral("ixTemp"));
  nx->ClearAll();
  ix->setSourceFile(path);
  EXPECT_EQ(nx->CurrentLayer(), 0);
  view("ixTemp")->setSourceFile(path);
  EXPECT_NE(nx->CurrentLayer(), 0);
}

// The library path is static, so the test points it at a missing file and restores the old path
// afterwards. The control lives in an inner block so that it is destroyed before the path is put
// back. Without the engine, the control reports an error text, layer calls give 0, calls returning
// a status give kErrNoEngine, and ClearAll still returns.
TEST(AnnotationControlWithoutEngine, EveryMemberFailsPlainly) {
  const QString saved = AnnotationControl::libraryPath();
  AnnotationControl::setLibraryPath(QStringLiteral("/nonexistent/libannolyx.so"));
  {
    QWidget window;
    AnnotationControl nx(&window, {});
    EXPECT_FALSE(nx.EngineAvailable());
    EXPECT_FALSE(nx.EngineError().isEmpty());
    EXPECT_EQ(nx.NewLayer(), 0);
    EXPECT_EQ(nx.CurrentLayer(), 0);
    EXPECT_EQ(nx.SetToolAttribute(TOOL_TEXT, PROP_PEN_WIDTH, 1), ann::kErrNoEngine);
    intptr_t layer = 0;
    EXPECT_EQ(nx.BurnIn(layer), ann::kErrNoEngine);
    nx.ClearAll();
  }
  AnnotationControl::setLibraryPath(saved);
}

}  // namespace

namespace {

// The buttons held come before the button that changed, the reverse of sendMouse's order; the
// changed button defaults to the left one.
void mouse(QWidget* on, QEvent::Type type, int x, int y, Qt::MouseButtons buttons,
           Qt::MouseButton button = Qt::LeftButton) {
  testsupport::sendMouse(on, type, QPoint(x, y), button, buttons);
}

// A rectangle dragged on the view with the rectangle tool.
void dragRectangle(ann::AnnotationControl* nx, img::ImagingControl* ix, QPoint from, QPoint to) {
  // The drag passes through its midpoint before the end point. The release carries no held
  // buttons, and the pointer tool is left in force afterwards.
  nx->setCurrentTool(TOOL_RECTANGLE);
  mouse(ix, QEvent::MouseButtonPress, from.x(), from.y(), Qt::LeftButton);
  mouse(ix, QEvent::MouseMove, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2, Qt::LeftButton);
  mouse(ix, QEvent::MouseMove, to.x(), to.y(), Qt::LeftButton);
  mouse(ix, QEvent::MouseButtonRelease, to.x(), to.y(), Qt::NoButton);
  nx->setCurrentTool(TOOL_POINTER);
}

// Counts pixels whose RGB is not pure white; the mask drops the alpha byte, so opaque white still
// counts as white.
int nonWhitePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++n;
  return n;
}

// Takes a packed-DIB copy of the view's picture, converts it to a QImage, and frees the copy,
// which is owned here.
QImage pictureOf(img::ImagingControl* ix) {
  QImage image;
  plat::HGLOBAL dib = ix->ImageHandleCopy();
  plat::ImageFromPackedDib(dib, &image);
  plat::GlobalFree(dib);
  return image;
}

}  // namespace

// The main view shown, with a new current layer holding one rectangle drawn by the mouse.
img::ImagingControl* AnnotationControlTest::ShownWithOneRectangle(intptr_t* layer) {
  nx->setAttachControlName(QStringLiteral("ixMain"));
  img::ImagingControl* ix = view("ixMain");
  window.show();
  *layer = nx->NewLayer();
  // The rectangle spans 20,20 to 80,60 in view coordinates.
  dragRectangle(nx, ix, {20, 20}, {80, 60});
  return ix;
}

// Before burn-in the view's picture is still all white, with the rectangle only in the layer.
// Burning in at the picture's own depth paints more than 100 pixels. The picture is then written
// in two formats, and a fresh view reading each file back must see the same number of non-white
// pixels.
TEST_F(AnnotationControlTest, BurnedInAnnotationsStayInTheSavedPicture) {
  intptr_t layer = 0;
  img::ImagingControl* ix = ShownWithOneRectangle(&layer);
  ASSERT_EQ(nx->LayerObjectCount(layer), 1);
  ASSERT_EQ(nonWhitePixels(pictureOf(ix)), 0);
  nx->SetBurnInDepth(ix->ImageBitsPerPixel());
  ASSERT_EQ(nx->BurnIn(layer), 0);
  const int drawn = nonWhitePixels(pictureOf(ix));
  EXPECT_GT(drawn, 100);

  testsupport::TempDir dir;
  for (auto [format, name] : {std::pair<int16_t, const char*>{5, "page.bmp"}, {2, "page.pcx"}}) {
    const QString path = dir.file(QString::fromLatin1(name));
    img::SaveOptions o;
    o.format = format;
    img::writeFile(path, ix->bitmap(), o);
    img::ImagingControl reader(&window);
    reader.setSourceFile(path);
    ASSERT_TRUE(reader.hasImage()) << name;
    EXPECT_EQ(nonWhitePixels(pictureOf(&reader)), drawn) << name;
  }
}

// Ink burned into a black-and-white page is black, whatever its colour, unless it is white: a light
// colour drawn into the page's two colours came out as paper and wiped the black under it.
TEST_F(AnnotationControlTest, InkBurnedIntoABlackAndWhitePageIsBlackUnlessItIsWhite) {
  struct Case {
    const char* what;
    uint32_t ink;    // 0x00BBGGRR
    bool paperBlack;  // the page under the rectangle
    QRgb expected;   // the rectangle's edge
  } cases[] = {
      {"green on white", 0x0000FF00, false, qRgb(0, 0, 0)},
      {"yellow on black", 0x0000FFFF, true, qRgb(0, 0, 0)},
      {"white on black", 0x00FFFFFF, true, qRgb(255, 255, 255)},
  };
  // Each case starts from a cleared control and sets the ink and a 4-pixel pen before drawing, so
  // the saved layer holds one rectangle in that ink.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nx->ClearAll();
    ASSERT_EQ(nx->SetToolAttribute(TOOL_RECTANGLE, PROP_PEN_COLOR, static_cast<int32_t>(c.ink)), 0);
    ASSERT_EQ(nx->SetToolAttribute(TOOL_RECTANGLE, PROP_PEN_WIDTH, 4), 0);
    intptr_t layer = 0;
    img::ImagingControl* ix = ShownWithOneRectangle(&layer);
    rt::Variant data;
    int32_t bytes = 0;
    ASSERT_EQ(nx->SaveLayerToVariant(data, layer, bytes), 0);
    // A fax page the size of the view's picture, white-is-zero as faxes are.
    img::Bitmap page(ix->ImageWidth(), ix->ImageHeight(), 1);
    // Index 0 is white and index 1 is black, so filling with 1 gives a black page.
    page.palette() = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
    for (int32_t y = 0; y < page.height(); ++y)
      for (int32_t x = 0; x < page.width(); ++x) page.setIndex(x, y, c.paperBlack ? 1 : 0);
    // A copy of the page, kept so that the test can count the pixels the burn changed.
    const img::Bitmap before = page;
    ASSERT_EQ(nx->BurnLayerInto(data, page), 0);
    EXPECT_EQ(page.bitsPerPixel(), 1);
    // Where the same layer burned into a grey colour page leaves its ink, the fax page has it too,
    // in black or white.
    const QRgb grey = qRgb(128, 128, 128);
    // The same layer burned into a plain grey 24-bit picture marks every pixel the layer touches,
    // since no ink in the cases is grey.
    img::Bitmap drawn = img::blankBitmap(page.width(), page.height(), 24, grey);
    ASSERT_EQ(nx->BurnLayerInto(data, drawn), 0);
    int edge = 0, changed = 0;
    for (int32_t y = 0; y < page.height(); ++y)
      for (int32_t x = 0; x < page.width(); ++x) {
        if (page.pixel(x, y) != before.pixel(x, y)) ++changed;
        if (drawn.pixel(x, y) == grey) continue;
        ++edge;
        // Softened edges are blends of ink and page; the ink itself is the test.
        if (drawn.pixel(x, y) != qRgb(c.ink & 0xFF, (c.ink >> 8) & 0xFF, (c.ink >> 16) & 0xFF)) continue;
        EXPECT_EQ(page.pixel(x, y), c.expected) << x << "," << y;
      }
    // More than 100 touched pixels shows that the rectangle was drawn at all.
    EXPECT_GT(edge, 100);
    // Nothing but the ink changed.
    EXPECT_LE(changed, edge);
    nx->ClearAll();
  }
}

// Copying with nothing selected gives ERR_NO_SELECTION. Once two rectangles are selected and
// copied, a second control in another window pastes both. A cut then empties the source layer, and
// the cut rectangles are what the next paste adds, making four.
TEST_F(AnnotationControlTest, CopiedAnnotationsPasteIntoAnotherWindow) {
  nx->setAttachControlName(QStringLiteral("ixMain"));
  img::ImagingControl* ix = view("ixMain");
  window.show();
  intptr_t layer = nx->NewLayer();
  EXPECT_EQ(nx->CopySelected(), ERR_NO_SELECTION);
  dragRectangle(nx, ix, {20, 20}, {80, 60});
  dragRectangle(nx, ix, {100, 30}, {150, 90});
  ASSERT_EQ(nx->LayerObjectCount(layer), 2);
  nx->SelectAll(layer, true);
  ASSERT_EQ(nx->CopySelected(), 0);
  EXPECT_TRUE(nx->CanPaste());

  // A second window with its own control and engine.
  QWidget other;
  // page and nx2 are parented to other, and are deleted with it when the test returns.
  auto* page = new img::ImagingControl(&other);
  page->setName(QStringLiteral("ixMain"));
  page->CreateBlankImage(200, 100, 24, 0xFFFFFF);
  page->resize(300, 200);
  // This lookup returns its one view whatever name it is asked for.
  auto* nx2 = new AnnotationControl(&other, [page](const QString&) { return page; });
  nx2->setAttachControlName(QStringLiteral("ixMain"));
  intptr_t target = nx2->NewLayer();
  EXPECT_TRUE(nx2->CanPaste());
  EXPECT_EQ(nx2->PasteAnnotations(), 0);
  EXPECT_EQ(nx2->LayerObjectCount(target), 2);

  ASSERT_EQ(nx->CutSelected(), 0);
  EXPECT_EQ(nx->LayerObjectCount(layer), 0);
  EXPECT_EQ(nx2->PasteAnnotations(), 0);
  EXPECT_EQ(nx2->LayerObjectCount(target), 4);
}

// The engine's attribute menu opens on a right click, and its colour entry asks the program's
// dialog service.
TEST_F(AnnotationControlTest, AttributeMenuColourGoesThroughTheDialogService) {
  intptr_t layer = 0;
  img::ImagingControl* ix = ShownWithOneRectangle(&layer);
  ASSERT_EQ(nx->LayerObjectCount(layer), 1);

  // The scripted dialog answers the colour request with a fixed colour; verify and pending() check
  // that the request was made and the answer was used.
  testsupport::ScriptedDialogs script;
  script.answerDialog(rt::DialogKind::Color, [](rt::DialogRequest& r) {
    r.color = 0x00336699;
    return true;
  });
  // A zero-delay timer runs when events are next processed and looks for the active popup menu. It
  // triggers the pen-colour entry and closes the menu; with no popup active it does nothing, and
  // the dialog is never asked.
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("Pen color...")) a->trigger();
    menu->close();
  });
  mouse(ix, QEvent::MouseButtonPress, 50, 40, Qt::RightButton, Qt::RightButton);
  mouse(ix, QEvent::MouseButtonRelease, 50, 40, Qt::NoButton, Qt::RightButton);
  QCoreApplication::processEvents();
  script.verify();
  EXPECT_EQ(script.pending(), 0u);
}

namespace {

// The text may be stored as 8-bit characters or as UTF-16 little-endian, with each letter followed
// by a zero byte; the explicit length of 10 keeps the embedded zeros.
bool holdsHello(const QByteArray& bytes) {
  return bytes.contains("Hello") || bytes.contains(QByteArray("H\0e\0l\0l\0o\0", 10));
}

}  // namespace

// A text typed with the text tool and never clicked away from is in the layer whenever the
// program takes the page's annotations or leaves the page, as after a click elsewhere: the
// layer holds it, the program hears that it was added (and so marks the page modified), and
// what is handed out carries it.
TEST_F(AnnotationControlTest, TypedTextIsKeptByEveryCommandThatTakesOrLeavesThePage) {
  nx->setAttachControlName(QStringLiteral("ixMain"));
  img::ImagingControl* ix = view("ixMain");
  // A line edit below the view, inside the enlarged window, gives the focus somewhere else to go.
  // The window is made active so that focus changes take effect.
  auto* elsewhere = new QLineEdit(&window);
  elsewhere->move(0, 250);
  window.resize(400, 300);
  window.show();
  QApplication::setActiveWindow(&window);
  intptr_t layer = 0;

  // Each action returns the bytes it handed out, to be checked for the text, or an empty array
  // when it only forces the text in. The lambdas capture layer by reference, so they see the
  // handle made in each round.
  struct HandOver {
    const char* what;
    std::function<QByteArray()> act;  // what it handed out, if anything
  } const cases[] = {
      {"storing the layer in the page",
       [&] {
         EXPECT_EQ(nx->StoreCurrentLayerInAttached(), 0);
         const std::vector<uint8_t> b = ix->AnnotationData();
         return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
       }},
      {"saving the layer",
       [&] {
         rt::Variant data;
         int32_t bytes = 0;
         EXPECT_EQ(nx->SaveLayerToVariant(data, layer, bytes), 0);
         return data.Bytes();
       }},
      {"taking the current layer",
       [&] {
         EXPECT_EQ(nx->CurrentLayer(), layer);
         return QByteArray();
       }},
      {"burning in",
       [&] {
         nx->SetBurnInDepth(24);
         intptr_t l = layer;
         EXPECT_EQ(nx->BurnIn(l), 0);
         EXPECT_GT(nonWhitePixels(pictureOf(ix)), 0);
         return QByteArray();
       }},
      {"another layer made current",
       [&] {
         nx->NewLayer();
         return QByteArray();
       }},
      {"attaching another view",
       [&] {
         nx->setAttachControlName(QStringLiteral("ixTemp"));
         return QByteArray();
       }},
      {"a press on another page's thumbnail",
       [&] {
         testsupport::sendMouse(view("ixTemp"), QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
         return QByteArray();
       }},
      {"the keys going elsewhere",
       [&] {
         elsewhere->setFocus(Qt::TabFocusReason);
         return QByteArray();
       }},
  };
  // Each round rebuilds the same state. ixMain is attached again because some actions attach
  // ixTemp, and the picture is blanked because burning in painted the last one. Then come no
  // layers, a new layer with the text tool, a click at 30,30 and "Hello" typed.
  for (const HandOver& c : cases) {
    SCOPED_TRACE(c.what);
    nx->setAttachControlName(QStringLiteral("ixMain"));
    ix->CreateBlankImage(200, 100, 24, 0xFFFFFF);
    nx->ClearAll();
    layer = nx->NewLayer();
    ASSERT_EQ(nx->setCurrentTool(TOOL_TEXT), 0);
    ix->setFocus(Qt::MouseFocusReason);
    testsupport::clickAt(ix, {30, 30});
    testsupport::typeText(ix, QStringLiteral("Hello"));
    ASSERT_EQ(nx->LayerObjectCount(layer), 0) << "the text is still being typed";
    // Events are cleared so that the EVT_ELEMENT_ADDED found below can only come from the action.
    events.clear();

    const QByteArray handed = c.act();

    EXPECT_EQ(nx->LayerObjectCount(layer), 1);
    EXPECT_NE(std::find_if(events.begin(), events.end(), [](auto e) { return e.first == EVT_ELEMENT_ADDED; }),
              events.end());
    // Actions that hand nothing out skip this check; the saved layer is checked for the text in
    // every round.
    if (!handed.isEmpty()) {
      EXPECT_TRUE(holdsHello(handed));
    }
    rt::Variant saved;
    int32_t bytes = 0;
    ASSERT_EQ(nx->SaveLayerToVariant(saved, layer, bytes), 0);
    EXPECT_TRUE(holdsHello(saved.Bytes()));
    nx->setCurrentTool(TOOL_POINTER);
  }
}
