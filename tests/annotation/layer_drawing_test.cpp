// What a layer's draw does and what it leaves out: a point kind draws its points as the view shows
// them, mapped once per zoom with those that fall on one pixel drawn once, the layer passes over
// the elements that lie outside the part of the window being painted, and the handles of a large
// selection cost what the window shows.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "annotation/elements/poly_element.h"
#include "annotation/view.h"
#include "host_view.h"
#include "layer_fixture.h"

namespace {

// A closed wobbly outline about (cx, cy) in page pixels, given in logical units a fraction of a
// pixel apart, so that at small zooms many points in a row fall on one pixel; it crosses itself.
std::vector<plat::POINT> wobbly(int count, double cx, double cy, double radius) {
  std::vector<plat::POINT> points;
  for (int i = 0; i < count; ++i) {
    const double a = 2 * 3.14159265358979 * i / count;
    const double r = radius * (0.6 + 0.4 * std::sin(7 * a));
    points.push_back({annLx(int32_t(std::lround((cx + r * std::cos(3 * a)) * 16))) / 16,
                      annLy(int32_t(std::lround((cy + r * std::sin(2 * a)) * 16))) / 16});
  }
  return points;
}

class LayerDrawingTest : public LayerFixture {
 protected:
  // Shows the 800 x 600 page at the zoom, scrolled by (sx, sy) zoomed pixels, in a window the size
  // of the zoomed page.
  void Show(double zoom, int32_t sx = 0, int32_t sy = 0) {
    auto next = std::make_unique<TestHostView>();
    next->width = 800;
    next->height = 600;
    w_ = int32_t(std::lround(800 * zoom));
    h_ = int32_t(std::lround(600 * zoom));
    next->view = {0, 0, w_, h_};
    next->image = {sx, sy, w_, h_};
    // The engine lets go of the old view when it takes the new one.
    engine.AttachImaging(next.get());
    host_ = std::move(next);
  }
  void TearDown() override {
    engine.AttachImaging(nullptr);
    LayerFixture::TearDown();
  }

  int32_t PlacePoints(int32_t kind, const std::vector<plat::POINT>& logical,
                      std::initializer_list<std::pair<int32_t, AnnValue>> properties) {
    layer->SetCurrentTool(kind);
    AnnElement* e = layer->CurrentElement();
    bool changed = false;
    for (const auto& [id, value] : properties) e->SetProperty(id, value, &changed);
    e->SetPoints(intptr_t(logical.size()), reinterpret_cast<intptr_t>(logical.data()));
    const int32_t id = layer->PlaceElement(nullptr, false, false);
    layer->SetCurrentTool(TOOL_POINTER);
    return id;
  }

  QImage Draw(const std::function<void(plat::HDC)>& before = {}) {
    plat::HDC dc = plat::CreateMemoryDC(w_, h_);
    if (before) before(dc);
    engine.Draw(dc, nullptr, nullptr, 0, 0, 0, 0);
    QImage image = plat::ImageOf(dc)->copy();
    plat::DeleteDC(dc);
    return image;
  }

  AnnPolyElement* Poly(int32_t id) { return dynamic_cast<AnnPolyElement*>(layer->FindElement(id)); }

  std::unique_ptr<TestHostView> host_;
  int32_t w_ = 800, h_ = 600;
};

int differing(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// The points are drawn as the view shows them, whichever fall on one pixel: every point mapped
// and handed over draws exactly the pixels of the points drawn once per pixel, for every kind, pen
// and fill rule, at zooms that merge many points and at zooms that merge none.
TEST_F(LayerDrawingTest, PointsFallingOnOnePixelAreDrawnOnceWithTheSamePixels) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t pen;
    int32_t style;
    bool fill;
  };
  const Case cases[] = {{"polygon, one-pixel pen", TOOL_POLYGON, 1, 0, true},
                        {"polygon, wide pen", TOOL_POLYGON, 4, 0, true},
                        {"polyline, wide pen", TOOL_POLYLINE, 2, 0, false},
                        {"freehand, dashed pen", TOOL_FREEHAND, 1, plat::PS_DASH, false}};
  const std::vector<plat::POINT> logical = wobbly(1500, 200, 150, 120);
  for (double zoom : {0.25, 1.0, 3.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at zoom " + std::to_string(zoom));
      Show(zoom);
      layer->DeleteAllElements();
      const plat::COLORREF pen = 0x2060A0, fill = 0x30C060;
      const int32_t id = PlacePoints(c.kind, logical, {{PROP_PEN_WIDTH, c.pen}, {PROP_PEN_COLOR, pen}});
      if (c.kind == TOOL_POLYGON) engine.SetElementProperty(handle, id, PROP_FILL_COLOR, fill);
      else engine.SetElementProperty(handle, id, PROP_PEN_STYLE, c.style);
      const int64_t handed = plat::DrawingWorkSoFar().points;
      const QImage drawn = Draw();
      const int64_t drawnPoints = plat::DrawingWorkSoFar().points - handed;

      // Every point mapped and handed over as it is.
      std::vector<plat::POINT> device(logical.size());
      engine.View().LogicalToDevice(logical.data(), device.data(), int(device.size()));
      plat::HDC dc = plat::CreateMemoryDC(w_, h_);
      int32_t width = 0;
      engine.View().ZoomLength(c.pen, &width, nullptr);
      plat::HPEN p = plat::CreatePen(c.style, width, pen);
      plat::HBRUSH b = plat::CreateSolidBrush(fill);
      plat::SelectObject(dc, p);
      plat::SelectObject(dc, b);
      plat::SetPolyFillMode(dc, plat::WINDING);
      if (c.fill) plat::Polygon(dc, device.data(), int(device.size()));
      else plat::Polyline(dc, device.data(), int(device.size()));
      const QImage expected = plat::ImageOf(dc)->copy();
      plat::DeleteDC(dc);
      plat::DeleteObject(p);
      plat::DeleteObject(b);

      EXPECT_EQ(differing(drawn, expected), 0);
      if (zoom < 1) {
        EXPECT_LT(drawnPoints, int64_t(logical.size()) / 2);
      }
    }
  }
}

// The points are mapped once per zoom and kept: a repaint or a scroll maps none again, another
// zoom maps them anew, and so does any change of the points, after which the drawing follows.
TEST_F(LayerDrawingTest, PointsAreMappedOncePerZoomAndAgainWhenTheyChange) {
  Show(1);
  const int32_t id = PlacePoints(TOOL_FREEHAND, wobbly(600, 200, 150, 80), {{PROP_PEN_WIDTH, 3}});
  AnnPolyElement* e = Poly(id);
  ASSERT_NE(e, nullptr);
  Draw();
  EXPECT_EQ(e->ZoomedPathsMade(), 1);
  const QImage before = Draw();
  EXPECT_EQ(e->ZoomedPathsMade(), 1);
  Show(1, 40, 30);  // scrolled
  const QImage scrolled = Draw();
  EXPECT_EQ(e->ZoomedPathsMade(), 1);
  EXPECT_EQ(scrolled.copy(0, 0, 700, 500), before.copy(40, 30, 700, 500));
  Show(2);
  Draw();
  EXPECT_EQ(e->ZoomedPathsMade(), 2);
  Show(1);
  Draw();
  EXPECT_EQ(e->ZoomedPathsMade(), 3);

  // Moved by the host, moved by a point, and given new points: drawn where they now are.
  const std::vector<std::function<void()>> changes = {
      [&] { engine.MoveElementTo(handle, id, 300, 200); },
      [&] { engine.SetElementPoint(handle, id, 0, {700, 500}); },
      [&] { layer->MirrorAllLeftRight(800, 600); },
      [&] {
        const auto fresh = wobbly(600, 500, 400, 60);
        e->SetPoints(intptr_t(fresh.size()), reinterpret_cast<intptr_t>(fresh.data()));
      }};
  for (size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    const int32_t made = e->ZoomedPathsMade();
    const QImage old = Draw();
    changes[i]();
    const QImage now = Draw();
    EXPECT_EQ(e->ZoomedPathsMade(), made + 1);
    EXPECT_GT(differing(old, now), 100);
    // What a fresh layer read from the saved one draws.
    const std::vector<uint8_t> bytes = Saved(layer);
    AnnLayer* copy = NewLayer();
    ASSERT_EQ(LoadBytes(copy, bytes), ANN_OK);
    engine.SetLayerProperty(handle, LPROP_VISIBLE, 0);
    EXPECT_EQ(differing(Draw(), now), 0);
    engine.SetLayerProperty(handle, LPROP_VISIBLE, 1);
    engine.DeleteLayer(reinterpret_cast<AnnLayerHandle>(copy));
  }
}

// Only the elements whose rect, with its pen, handles and grips, meets the part of the window
// being painted are drawn, and the part painted looks as a draw of everything leaves it.
TEST_F(LayerDrawingTest, ElementsOutsideThePaintedPartAreNotDrawn) {
  for (int row = 0; row < 10; ++row)
    for (int column = 0; column < 10; ++column)
      Place(TOOL_RECTANGLE, 10 + 80 * column, 10 + 60 * row, 30 + 80 * column, 30 + 60 * row);
  // A selected one just outside the part, whose handles reach into it.
  const int32_t selected = Place(TOOL_RECTANGLE, 438, 432, 470, 448);
  engine.SetElementProperty(handle, selected, PROP_SELECTED, 1);
  const QImage everything = Draw();

  const plat::RECT painted{405, 425, 435, 455};  // about the rectangle of row 7, column 5
  const int64_t before = layer->ElementsDrawn();
  const QImage part = Draw([&](plat::HDC dc) {
    plat::IntersectClipRect(dc, painted.left, painted.top, painted.right, painted.bottom);
  });
  EXPECT_EQ(layer->ElementsDrawn() - before, 2);
  const QRect inside(painted.left, painted.top, painted.right - painted.left, painted.bottom - painted.top);
  EXPECT_EQ(part.copy(inside), everything.copy(inside));
}

// A draw on the screen gives the window back when its time is up: a polygon of many points it has
// not finished working out is left out, the window is asked for another paint, and the next
// paints finish it; a printed draw draws it whole at once.
TEST_F(LayerDrawingTest, APaintThatRunsOutOfTimeAsksForTheNextOne) {
  std::vector<plat::POINT> strewn;
  for (int64_t i = 0; i < 30000; ++i) strewn.push_back({annLx(int32_t(i * 7919 % 800)), annLy(int32_t(i * 104729 % 600))});
  PlacePoints(TOOL_POLYGON, strewn, {{PROP_PEN_WIDTH, 2}});
  engine.SetDrawBudget(0);
  plat::HDC dc = plat::CreateMemoryDC(800, 600);
  const int32_t asked = plat::InvalidateCount(window);
  engine.Draw(dc, nullptr, nullptr, 0, 0, 0, 0);
  EXPECT_GT(plat::InvalidateCount(window), asked);
  int paints = 1;
  while (plat::InvalidateCount(window) > asked + paints - 1 && paints < 1000) {
    engine.Draw(dc, nullptr, nullptr, 0, 0, 0, 0);
    ++paints;
  }
  EXPECT_GT(paints, 2);
  engine.SetDrawBudget(-1);
  EXPECT_EQ(*plat::ImageOf(dc), Draw());
  plat::DeleteDC(dc);
}

// A window that draws the engine's layers on every paint, as the annotation control does.
struct EngineWindow : QWidget {
  explicit EngineWindow(AnnEngine* e) : engine(e) {}
  AnnEngine* engine;
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    plat::HDC dc = plat::CreatePainterDC(&p);
    engine->Draw(dc, nullptr, nullptr, 0, 0, 0, 0);
    plat::DeleteDC(dc);
  }
};

// A widget repainting a part of itself gives its painter only that part: the layer draws the
// elements there.
TEST_F(LayerDrawingTest, AWindowRepaintingAPartDrawsTheElementsThere) {
  for (int i = 0; i < 13; ++i) Place(TOOL_ELLIPSE, 60 * i, 40 * i, 60 * i + 30, 40 * i + 15);
  EngineWindow window(&engine);
  window.resize(800, 600);
  window.show();
  for (int i = 0; i < 200 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
  const int64_t before = layer->ElementsDrawn();
  window.repaint(QRect(360, 240, 30, 15));  // the seventh one's rect
  EXPECT_EQ(layer->ElementsDrawn() - before, 1);
}

// Every selected element shows its handles over what lies below and under what lies above, as
// drawing each rectangle one by one leaves them, while the fills taken are a small part of those.
TEST_F(LayerDrawingTest, ALargeSelectionDrawsItsHandlesAsOneByOne) {
  std::mt19937 rng(9);
  for (int i = 0; i < 3000; ++i) {
    const int32_t l = int32_t(rng() % 820) - 20, t = int32_t(rng() % 620) - 20;
    const int32_t id = Place(i % 400 == 4 ? TOOL_ELLIPSE : TOOL_RECTANGLE, l, t, l + 2 + int32_t(rng() % 90),
                             t + 2 + int32_t(rng() % 70));
    engine.SetElementProperty(handle, id, PROP_PEN_WIDTH, 1 + int32_t(rng() % 5));
    engine.SetElementProperty(handle, id, PROP_PEN_COLOR, AnnValue(rng() & 0xFFFFFF));
    engine.SetElementProperty(handle, id, PROP_FILL_COLOR, AnnValue(rng() & 0xFFFFFF));
    if (i % 5 == 1) engine.SetElementProperty(handle, id, PROP_BACK_STYLE, 1);
    if (i % 300 == 3) engine.SetElementProperty(handle, id, PROP_HIGHLIGHT_FILL, 1);
  }
  const QImage unselected = Draw();
  layer->SelectAll(1);

  int64_t fills = plat::DrawingWorkSoFar().rectangleFills;
  const QImage drawn = Draw();
  const int64_t laid = plat::DrawingWorkSoFar().rectangleFills - fills;
  // A painter moved by a pixel is not drawn on through gathered fills: each rectangle is filled
  // as it comes.
  QImage moved(801, 601, QImage::Format_RGB32);
  moved.fill(Qt::white);
  fills = plat::DrawingWorkSoFar().rectangleFills;
  {
    QPainter p(&moved);
    p.translate(1, 1);
    plat::HDC dc = plat::CreatePainterDC(&p);
    engine.Draw(dc, nullptr, nullptr, 0, 0, 0, 0);
    plat::DeleteDC(dc);
  }
  const int64_t oneByOne = plat::DrawingWorkSoFar().rectangleFills - fills;
  EXPECT_GT(differing(drawn, unselected), 50000);  // the handles show
  EXPECT_EQ(differing(drawn, moved.copy(1, 1, 800, 600)), 0);
  EXPECT_LT(laid * 4, oneByOne);
}

// A window painting a part of itself into a picture where it lies elsewhere (as a widget inside a
// window paints into the window's picture) shows that part as a whole draw does: the elements
// there are drawn, handles and all, and nothing lands outside it.
TEST_F(LayerDrawingTest, AWindowPaintingAPartElsewhereShowsTheSelectionThere) {
  std::mt19937 rng(4);
  for (int i = 0; i < 400; ++i) {
    const int32_t l = int32_t(rng() % 800), t = int32_t(rng() % 600);
    Place(TOOL_RECTANGLE, l, t, l + 30, t + 30);
  }
  layer->SelectAll(1);
  const QImage everything = Draw();
  EngineWindow window(&engine);
  window.resize(800, 600);
  const QRect part(310, 205, 170, 120), there(QPoint(40, 30), part.size());
  QImage picture(900, 700, QImage::Format_RGB32);
  picture.fill(Qt::gray);
  QPainter(&picture).fillRect(there, Qt::white);
  const int64_t before = layer->ElementsDrawn();
  window.render(&picture, there.topLeft(), QRegion(part), QWidget::RenderFlags());
  EXPECT_GT(layer->ElementsDrawn() - before, 10);
  EXPECT_LT(layer->ElementsDrawn() - before, 100);
  EXPECT_EQ(picture.copy(there), everything.copy(part));
  QImage gray(900, 700, QImage::Format_RGB32);
  gray.fill(Qt::gray);
  QPainter(&gray).fillRect(there, Qt::white);
  QPainter(&picture).fillRect(there, Qt::white);
  EXPECT_EQ(picture, gray);
}

}  // namespace
