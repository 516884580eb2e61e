// Lines and polygons of many points, rectangles filled under the mask operation and rectangles
// painted in opaque colours one over another, drawn the way that bounds their work by the device:
// the pixels are those the painter's own path gives.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/gdi.h"

namespace {

constexpr int kWidth = 300, kHeight = 200;

std::vector<plat::POINT> strewn(int count, int seed, int left, int top, int right, int bottom) {
  std::mt19937 rng{uint32_t(seed)};
  std::vector<plat::POINT> points;
  for (int i = 0; i < count; ++i)
    points.push_back({left + int32_t(rng() % uint32_t(right - left)), top + int32_t(rng() % uint32_t(bottom - top))});
  return points;
}

// The same drawing twice on a picture: through a painter as it is, and through a painter moved by
// one pixel with the drawing moved back. A moved painter is not drawn on through coverage or
// gathered fills, so the second is what the painter's own stroker and filler make of the calls.
struct TwoWays {
  using Draw = std::function<void(plat::HDC, int shift)>;
  explicit TwoWays(const Draw& draw, QImage::Format format = QImage::Format_RGB32) {
    QImage start(kWidth, kHeight, format);
    start.fill(QColor(250, 240, 230));
    for (int shift : {0, -1}) {
      QImage picture = start;
      const int64_t fills = plat::DrawingWorkSoFar().rectangleFills;
      {
        QPainter p(&picture);
        p.translate(-shift, -shift);
        plat::HDC dc = plat::CreatePainterDC(&p);
        draw(dc, shift);
        plat::DeleteDC(dc);
      }
      (shift == 0 ? directFills : painterFills) = plat::DrawingWorkSoFar().rectangleFills - fills;
      (shift == 0 ? direct : painter) = picture.convertToFormat(QImage::Format_RGB32);
    }
  }
  int Differing() const {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += direct.pixel(x, y) != painter.pixel(x, y);
    return n;
  }
  int Changed() const {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += painter.pixel(x, y) != qRgb(250, 240, 230);
    return n;
  }
  QImage direct, painter;
  int64_t directFills = 0, painterFills = 0;  // the painter's fills rectangles took each way
};

std::vector<plat::POINT> moved(std::vector<plat::POINT> points, int by) {
  for (auto& p : points) p = {p.x + by, p.y + by};
  return points;
}

void select(plat::HDC dc, int penStyle, int32_t penWidth, plat::COLORREF pen, plat::HBRUSH brush) {
  plat::DeleteObject(plat::SelectObject(dc, plat::CreatePen(penStyle, penWidth, pen)));
  plat::DeleteObject(plat::SelectObject(dc, brush ? brush : plat::GetStockObject(plat::NULL_BRUSH)));
}

void release(plat::HDC dc) {
  plat::DeleteObject(plat::SelectObject(dc, plat::GetStockObject(plat::BLACK_PEN)));
  plat::DeleteObject(plat::SelectObject(dc, plat::GetStockObject(plat::WHITE_BRUSH)));
}

}  // namespace

// Strewn points make outlines that cross themselves everywhere: one-pixel lines (solid, dashed,
// and under exclusive-or, where a pixel passed twice is restored) and fills by either rule come
// out pixel for pixel as the painter draws them; wide round-ended lines differ at most at pixels
// whose centre the outline passes within a hair.
TEST(GdiLargeShapeTest, ShapesOfManyPointsDrawThePaintersPixels) {
  struct Case {
    const char* name;
    bool polygon;
    int penStyle;
    int32_t penWidth;
    int rop;
    int fill;  // 0 none, ALTERNATE or WINDING
    int allowed;  // differing pixels per thousand changed
  };
  const Case cases[] = {
      {"thin solid", false, plat::PS_SOLID, 1, plat::R2_COPYPEN, 0, 0},
      {"thin dashed", false, plat::PS_DASHDOT, 1, plat::R2_COPYPEN, 0, 0},
      {"thin exclusive-or", false, plat::PS_SOLID, 1, plat::R2_XORPEN, 0, 0},
      {"thin merged with the page inverted", false, plat::PS_SOLID, 1, plat::R2_MERGEPENNOT, 0, 0},
      {"filled by winding, thin pen", true, plat::PS_SOLID, 1, plat::R2_COPYPEN, plat::WINDING, 0},
      {"filled alternately, no pen", true, plat::PS_NULL, 1, plat::R2_COPYPEN, plat::ALTERNATE, 0},
      {"filled under the mask", true, plat::PS_NULL, 1, plat::R2_MASKPEN, plat::WINDING, 0},
      {"filled alternately, dashed outline in black", true, plat::PS_DASH, 1, plat::R2_BLACK, plat::ALTERNATE, 0},
      {"wide pen of 2", false, plat::PS_SOLID, 2, plat::R2_COPYPEN, 0, 1},
      {"wide pen of 3 round a filled polygon", true, plat::PS_SOLID, 3, plat::R2_COPYPEN, plat::WINDING, 1},
      {"wide pen of 8", false, plat::PS_SOLID, 8, plat::R2_COPYPEN, 0, 1},
  };
  const plat::DrawingWork before = plat::DrawingWorkSoFar();
  for (const Case& c : cases) {
    for (int seed : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      // Seed 1 strews over the page and past its edges, seed 2 into a small corner of it.
      const auto points = seed == 1 ? strewn(4000, seed, -40, -30, kWidth + 40, kHeight + 30)
                                    : strewn(4000, seed, 10, 10, 70, 60);
      const TwoWays drawn([&](plat::HDC dc, int shift) {
        select(dc, c.penStyle, c.penWidth, 0x2080C0, c.fill ? plat::CreateSolidBrush(0x40A000) : nullptr);
        plat::SetROP2(dc, c.rop);
        const auto at = moved(points, shift);
        if (c.polygon) {
          plat::SetPolyFillMode(dc, c.fill);
          plat::Polygon(dc, at.data(), int(at.size()));
        } else {
          plat::Polyline(dc, at.data(), int(at.size()));
        }
        release(dc);
      });
      ASSERT_GT(drawn.Changed(), 500);
      EXPECT_LE(drawn.Differing(), drawn.Changed() * c.allowed / 1000);
    }
  }
  EXPECT_GT(plat::DrawingWorkSoFar().coveragesMade, before.coveragesMade);
}

// One-pixel lines over a picture the painter paints as it is go straight into its pixels: the
// same pixels the painter's points give, dashed or solid, clipped or not, in either 32-bit form.
TEST(GdiLargeShapeTest, OnePixelLinesWrittenIntoAPictureAreThePaintersPixels) {
  const auto points = strewn(300, 5, -30, -30, kWidth + 30, kHeight + 30);
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
    for (int style : {plat::PS_SOLID, plat::PS_DASHDOTDOT})
      for (bool clip : {false, true}) {
        SCOPED_TRACE(testing::Message() << "format " << format << " style " << style << " clip " << clip);
        const TwoWays drawn(
            [&](plat::HDC dc, int shift) {
              if (clip) plat::IntersectClipRect(dc, 40 + shift, 30 + shift, 220 + shift, 170 + shift);
              select(dc, style, 1, 0x3050F0, nullptr);
              const auto at = moved(points, shift);
              plat::Polyline(dc, at.data(), int(at.size()));
              release(dc);
            },
            format);
        ASSERT_GT(drawn.Changed(), 1000);
        EXPECT_EQ(drawn.Differing(), 0);
      }
}

// Once a pen has covered every pixel of the part of the device a shape can reach, or a band of it,
// the rest of the shape is passed over there: a scattered stroke of thousands of page-long
// segments costs a few passes over the device, not its length.
TEST(GdiLargeShapeTest, AStrokeStopsWhereItHasCoveredEverything) {
  const auto points = strewn(100000, 3, 0, 0, kWidth, kHeight);
  int64_t length = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i)
    length += std::max(std::abs(points[i + 1].x - points[i].x), std::abs(points[i + 1].y - points[i].y));
  for (int32_t width : {1, 2}) {
    SCOPED_TRACE(width);
    plat::HDC dc = plat::CreateMemoryDC(kWidth, kHeight);
    select(dc, plat::PS_SOLID, width, 0, nullptr);
    const plat::DrawingWork before = plat::DrawingWorkSoFar();
    plat::Polyline(dc, points.data(), int(points.size()));
    const plat::DrawingWork after = plat::DrawingWorkSoFar();
    EXPECT_EQ(after.points - before.points, int64_t(points.size()));
    EXPECT_LT(after.coverageVisits - before.coverageVisits, length / 3);
    EXPECT_EQ(plat::GetPixel(dc, kWidth / 2, kHeight / 2), 0u);
    release(dc);
    plat::DeleteDC(dc);
  }
}

// A pen strewn over the device covers all of it but a pixel or two, and a filled outline that
// paints over what lies under it hides nearly every row of its fill: the segments and edges that
// come after cost a look each, not a walk along them, whether the device reaches past the shape
// (a row the pen cannot reach must not keep its tiles open) or the pen's width is odd or even.
TEST(GdiLargeShapeTest, AStrewnShapeCostsAFewPassesOverTheDevice) {
  const auto points = strewn(100000, 3, 0, 0, kWidth, kHeight);
  struct Case {
    const char* name;
    bool polygon;
    int32_t width;
    int extraRows;  // the device reaches this far below the shape
    int passes;     // pixels visited, in passes over the device
  };
  // A one-pixel outline leaves more pixels open, in more rows, whose fill is then found.
  const Case cases[] = {
      {"wide line", false, 2, 0, 6},
      {"wide line, taller device", false, 2, 9, 6},
      {"odd width, taller device", false, 3, 9, 6},
      {"filled, wide outline", true, 2, 9, 6},
      {"filled, one-pixel outline", true, 1, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::HDC dc = plat::CreateMemoryDC(kWidth, kHeight + c.extraRows);
    select(dc, plat::PS_SOLID, c.width, 0x0000FF, c.polygon ? plat::CreateSolidBrush(0x00FF00) : nullptr);
    const plat::DrawingWork before = plat::DrawingWorkSoFar();
    if (c.polygon) plat::Polygon(dc, points.data(), int(points.size()));
    else plat::Polyline(dc, points.data(), int(points.size()));
    const plat::DrawingWork after = plat::DrawingWorkSoFar();
    EXPECT_LT(after.coverageVisits - before.coverageVisits, int64_t(c.passes) * kWidth * kHeight);
    EXPECT_EQ(plat::GetPixel(dc, kWidth / 2, kHeight / 2), 0x0000FFu);
    release(dc);
    plat::DeleteDC(dc);
  }
}

// A shape drawn again where it was is not worked out again; moved, it is.
TEST(GdiLargeShapeTest, TheCoverageOfAShapeIsKeptForItsNextDraw) {
  auto points = strewn(5000, 4, 0, 0, kWidth, kHeight);
  plat::HDC dc = plat::CreateMemoryDC(kWidth, kHeight);
  select(dc, plat::PS_SOLID, 2, 0xFF, nullptr);
  auto draw = [&] {
    plat::Polyline(dc, points.data(), int(points.size()));
    return plat::DrawingWorkSoFar().coveragesMade;
  };
  const int64_t first = draw();
  EXPECT_EQ(draw(), first);
  points.front().x += 1;
  EXPECT_EQ(draw(), first + 1);
  release(dc);
  plat::DeleteDC(dc);
}

// Under a drawing budget whose time is up, a shape of many points is left out, with the work done on
// it kept: each later draw of it goes on from there, until one draws it whole, as a draw without a
// budget does.
TEST(GdiLargeShapeTest, AShapeLeftOutWhenTheTimeIsUpIsDrawnByTheNextDraws) {
  const auto points = strewn(20000, 6, 0, 0, kWidth, kHeight);
  for (bool polygon : {false, true}) {
    SCOPED_TRACE(polygon);
    auto draw = [&](plat::HDC dc) {
      select(dc, plat::PS_SOLID, 3, 0x0000C0, polygon ? plat::CreateSolidBrush(0x00C000) : nullptr);
      if (polygon) plat::Polygon(dc, points.data(), int(points.size()));
      else plat::Polyline(dc, points.data(), int(points.size()));
      release(dc);
    };
    plat::HDC whole = plat::CreateMemoryDC(kWidth, kHeight);
    draw(whole);
    plat::HDC dc = plat::CreateMemoryDC(kWidth, kHeight + 1);  // not the shape drawn whole above
    int draws = 0;
    bool undone = true;
    while (undone && draws < 1000) {
      const plat::DrawingBudget none(0);
      draw(dc);
      undone = plat::DrawingLeftUndone();
      if (undone && draws == 0) {
        EXPECT_EQ(plat::GetPixel(dc, 150, 100), 0xFFFFFFu);  // nothing yet
      }
      ++draws;
    }
    EXPECT_GT(draws, 2);
    EXPECT_FALSE(undone);
    EXPECT_EQ(plat::ImageOf(dc)->copy(0, 0, kWidth, kHeight), *plat::ImageOf(whole));
    plat::DeleteDC(dc);
    plat::DeleteDC(whole);
  }
}

// Rectangles filled under the mask operation (translucent ones) wait until something else is drawn
// and are then drawn together: each pixel comes out as the painter leaves it after and-ing the
// rectangles one by one, borders, clipping and what was drawn between them included.
TEST(GdiMaskedRectangleTest, GatheredFillsLeaveThePixelsOfFillsOneByOne) {
  struct Case {
    const char* name;
    int32_t penWidth;
    bool clip;
    bool between;  // a line drawn in the middle of the rectangles
    QImage::Format format;
  };
  const Case cases[] = {
      {"no pen", 0, false, false, QImage::Format_RGB32},
      {"one-pixel border", 1, false, false, QImage::Format_RGB32},
      {"wide border, clipped", 5, true, false, QImage::Format_RGB32},
      {"a line between them", 1, false, true, QImage::Format_RGB32},
      {"premultiplied device", 2, false, false, QImage::Format_ARGB32_Premultiplied},
  };
  std::mt19937 rng(7);
  std::vector<plat::RECT> rects;
  std::vector<plat::COLORREF> colours;
  for (int i = 0; i < 300; ++i) {
    const int32_t l = int32_t(rng() % kWidth) - 20, t = int32_t(rng() % kHeight) - 20;
    rects.push_back({l, t, l + 10 + int32_t(rng() % 200), t + 10 + int32_t(rng() % 150)});
    colours.push_back(0xFFFFFF & ~(1u << (rng() % 24)) & ~(1u << (rng() % 24)));
  }
  rects.push_back({0, 0, kWidth, kHeight});  // one over everything
  colours.push_back(0xF0F0F0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TwoWays drawn(
        [&](plat::HDC dc, int shift) {
          if (c.clip) plat::IntersectClipRect(dc, 30 + shift, 20 + shift, 250 + shift, 180 + shift);
          plat::SetROP2(dc, plat::R2_MASKPEN);
          for (size_t i = 0; i < rects.size(); ++i) {
            if (c.between && i == rects.size() / 2) {
              plat::SetROP2(dc, plat::R2_COPYPEN);
              select(dc, plat::PS_SOLID, 3, 0xFF00FF, nullptr);
              plat::MoveToEx(dc, shift, 100 + shift, nullptr);
              plat::LineTo(dc, kWidth + shift, 100 + shift);
              plat::SetROP2(dc, plat::R2_MASKPEN);
            }
            select(dc, c.penWidth ? plat::PS_INSIDEFRAME : plat::PS_NULL, c.penWidth, colours[(i + 1) % colours.size()],
                   plat::CreateSolidBrush(colours[i]));
            const plat::RECT& r = rects[i];
            plat::Rectangle(dc, r.left + shift, r.top + shift, r.right + shift, r.bottom + shift);
          }
          release(dc);
        },
        c.format);
    ASSERT_GT(drawn.Changed(), kWidth * kHeight / 2);
    EXPECT_EQ(drawn.Differing(), 0);
  }
}

// Twenty thousand translucent rectangles over the whole device cost a sweep of it, not twenty
// thousand fills of it: the pixels the colours cover are found once, and each is drawn once.
TEST(GdiMaskedRectangleTest, ManyTranslucentRectanglesOverTheDeviceAreDrawnOnce) {
  plat::HDC dc = plat::CreateMemoryDC(kWidth, kHeight);
  plat::SetROP2(dc, plat::R2_MASKPEN);
  plat::SelectObject(dc, plat::GetStockObject(plat::NULL_PEN));
  const int64_t filled = plat::DrawingWorkSoFar().maskFills;
  for (int i = 0; i < 20000; ++i) {
    plat::DeleteObject(plat::SelectObject(dc, plat::CreateSolidBrush(plat::RGB(255, uint8_t(255 - i % 64), 255))));
    plat::Rectangle(dc, 0, 0, kWidth, kHeight);
  }
  // Nothing is drawn until the pixels are asked for; then the and of all the colours is there.
  EXPECT_EQ(plat::DrawingWorkSoFar().maskFills, filled);
  EXPECT_EQ(plat::GetPixel(dc, 5, 5), plat::RGB(255, 192, 255));
  EXPECT_EQ(plat::DrawingWorkSoFar().maskFills, filled + 1);
  EXPECT_EQ(plat::GetPixel(dc, kWidth - 2, kHeight - 2), plat::RGB(255, 192, 255));
  EXPECT_EQ(plat::GetPixel(dc, kWidth - 1, kHeight - 1), 0xFFFFFFu);  // without a pen one pixel less
  plat::DeleteObject(plat::SelectObject(dc, plat::GetStockObject(plat::WHITE_BRUSH)));
  plat::DeleteDC(dc);
}

namespace {

// Strewn framed rectangles, each followed by its eight grab handles (a white frame about black),
// as a page of selected shapes draws them: they lie over one another everywhere.
struct SelectedShape {
  plat::RECT rect;
  int32_t penWidth;
  plat::COLORREF pen, fill;
};

std::vector<SelectedShape> selectedShapes(int count, int seed) {
  std::mt19937 rng{uint32_t(seed)};
  std::vector<SelectedShape> shapes;
  for (int i = 0; i < count; ++i) {
    const int32_t l = int32_t(rng() % kWidth) - 20, t = int32_t(rng() % kHeight) - 20;
    shapes.push_back({{l, t, l + 4 + int32_t(rng() % 80), t + 4 + int32_t(rng() % 60)},
                      1 + int32_t(rng() % 6),
                      plat::COLORREF(rng() & 0xFFFFFF),
                      plat::COLORREF(rng() & 0xFFFFFF)});
  }
  return shapes;
}

void drawHandles(plat::HDC dc, const plat::RECT& r, int shift) {
  plat::DeleteObject(plat::SelectObject(dc, plat::GetStockObject(plat::WHITE_PEN)));
  plat::DeleteObject(plat::SelectObject(dc, plat::GetStockObject(plat::BLACK_BRUSH)));
  const int32_t xs[3] = {r.left, (r.left + r.right) / 2, r.right}, ys[3] = {r.top, (r.top + r.bottom) / 2, r.bottom};
  for (int32_t x : xs)
    for (int32_t y : ys)
      if (x != xs[1] || y != ys[1]) plat::Rectangle(dc, x - 3 + shift, y - 3 + shift, x + 4 + shift, y + 4 + shift);
}

}  // namespace

// Rectangles painted in opaque colours wait until something else is drawn and are then laid
// together, a colour at a time: each pixel comes out as filling them one by one leaves it, whatever
// their pens and brushes, the clipping and its changes, and the drawing of other kinds between them
// (exclusive-or, masks, hatches, dashes, lines, black and white operations).
TEST(GdiOpaqueRectangleTest, RectanglesLaidTogetherLeaveThePixelsOfFillsOneByOne) {
  struct Case {
    const char* name;
    int penStyle;
    bool hollow;     // every third shape has no brush: what lies under shows through
    bool clip;       // clipped, and clipped otherwise half-way
    int others;      // 0: none; 1: other drawing between the rectangles; 2: every other one translucent
    bool together;   // nothing between them: they cost far fewer fills
    QImage::Format format;
  };
  const Case cases[] = {
      {"borders inside the frame", plat::PS_INSIDEFRAME, false, false, 0, true, QImage::Format_RGB32},
      {"wide pens about the outline", plat::PS_SOLID, false, false, 0, true, QImage::Format_RGB32},
      {"no pen", plat::PS_NULL, false, false, 0, true, QImage::Format_RGB32},
      {"hollow ones among them", plat::PS_INSIDEFRAME, true, false, 0, true, QImage::Format_RGB32},
      {"clipped, then clipped otherwise", plat::PS_INSIDEFRAME, true, true, 0, true, QImage::Format_RGB32},
      {"other drawing between them", plat::PS_INSIDEFRAME, true, true, 1, false, QImage::Format_RGB32},
      {"translucent ones among them", plat::PS_INSIDEFRAME, false, false, 2, false, QImage::Format_RGB32},
      {"premultiplied device", plat::PS_SOLID, true, false, 1, false, QImage::Format_ARGB32_Premultiplied},
  };
  const std::vector<SelectedShape> shapes = selectedShapes(400, 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TwoWays drawn(
        [&](plat::HDC dc, int shift) {
          if (c.clip) plat::IntersectClipRect(dc, 30 + shift, 20 + shift, 260 + shift, 170 + shift);
          for (size_t i = 0; i < shapes.size(); ++i) {
            const SelectedShape& s = shapes[i];
            if (c.clip && i == shapes.size() / 2) {
              plat::HRGN a = plat::CreateRectRgn(10 + shift, 10 + shift, 120 + shift, 190 + shift);
              plat::HRGN b = plat::CreateRectRgn(150 + shift, 40 + shift, 290 + shift, 120 + shift);
              plat::CombineRgn(a, a, b, plat::RGN_OR);
              plat::SelectClipRgn(dc, a);
              plat::DeleteObject(a);
              plat::DeleteObject(b);
            }
            const int kind = c.others == 1 ? int(i % 12) : c.others == 2 && i % 2 ? 6 : 0;
            const int rops[12] = {plat::R2_COPYPEN, plat::R2_COPYPEN, plat::R2_XORPEN, plat::R2_COPYPEN,
                                  plat::R2_BLACK,   plat::R2_COPYPEN, plat::R2_MASKPEN, plat::R2_COPYPEN,
                                  plat::R2_WHITE,   plat::R2_COPYPEN, plat::R2_NOTCOPYPEN, plat::R2_COPYPEN};
            plat::HBRUSH brush = (c.hollow && i % 3 == 0) ? nullptr
                                 : kind == 3              ? plat::CreateHatchBrush(plat::HS_CROSS, s.fill)
                                                          : plat::CreateSolidBrush(s.fill);
            select(dc, kind == 5 ? plat::PS_DASH : c.penStyle, kind == 5 ? 1 : s.penWidth, s.pen, brush);
            plat::SetROP2(dc, rops[kind]);
            plat::Rectangle(dc, s.rect.left + shift, s.rect.top + shift, s.rect.right + shift, s.rect.bottom + shift);
            plat::SetROP2(dc, plat::R2_COPYPEN);
            if (kind == 7) {
              select(dc, plat::PS_SOLID, 3, 0xFF00FF, nullptr);
              plat::MoveToEx(dc, shift, s.rect.top + shift, nullptr);
              plat::LineTo(dc, kWidth + shift, s.rect.bottom + shift);
            }
            drawHandles(dc, s.rect, shift);
          }
          release(dc);
        },
        c.format);
    ASSERT_GT(drawn.Changed(), kWidth * kHeight / 2);
    EXPECT_EQ(drawn.Differing(), 0);
    if (c.together) {
      EXPECT_LT(drawn.directFills * 20, drawn.painterFills);
    }
  }
}

// Gathered rectangles are laid before the pixels are read or set: a read sees them, a pixel set
// after them stays over them, and what is gathered afterwards is laid over both.
TEST(GdiOpaqueRectangleTest, PixelsReadOrSetBetweenSeeWhatWasDrawnBefore) {
  std::vector<SelectedShape> shapes = selectedShapes(60, 5);
  shapes[19].rect = {40, 40, 90, 100};
  shapes[29].rect = {100, 80, 160, 130};
  const QPoint read(90, 100), set(160, 130);  // the middles of bottom right handles: black
  // No shape after the mark covers it, so that the mark must show at the end.
  for (size_t i = 30; i < shapes.size(); ++i)
    if (QRect(QPoint(shapes[i].rect.left - 3, shapes[i].rect.top - 3), QPoint(shapes[i].rect.right + 3, shapes[i].rect.bottom + 3)).contains(set))
      shapes[i].rect = {shapes[i].rect.left - 120, shapes[i].rect.top, shapes[i].rect.right - 120, shapes[i].rect.bottom};
  auto drawPart = [&](plat::HDC dc, int shift, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const SelectedShape& s = shapes[i];
      select(dc, plat::PS_INSIDEFRAME, s.penWidth, s.pen, plat::CreateSolidBrush(s.fill));
      plat::Rectangle(dc, s.rect.left + shift, s.rect.top + shift, s.rect.right + shift, s.rect.bottom + shift);
      drawHandles(dc, s.rect, shift);
    }
    release(dc);
  };
  const plat::COLORREF mark = 0x123456;
  const TwoWays expected([&](plat::HDC dc, int shift) {
    drawPart(dc, shift, 0, 30);
    plat::HBRUSH brush = plat::CreateSolidBrush(mark);
    const plat::RECT one{set.x() + shift, set.y() + shift, set.x() + 1 + shift, set.y() + 1 + shift};
    plat::FillRect(dc, &one, brush);
    plat::DeleteObject(brush);
    drawPart(dc, shift, 30, shapes.size());
  });
  ASSERT_EQ(expected.Differing(), 0);
  ASSERT_EQ(expected.painter.pixel(set), qRgb(0x56, 0x34, 0x12));

  plat::HDC dc = plat::CreateMemoryDC(kWidth, kHeight, plat::RGB(250, 240, 230));
  drawPart(dc, 0, 0, 20);
  EXPECT_EQ(plat::GetPixel(dc, read.x(), read.y()), 0u);
  drawPart(dc, 0, 20, 30);
  EXPECT_EQ(plat::SetPixel(dc, set.x(), set.y(), mark), mark);
  drawPart(dc, 0, 30, shapes.size());
  EXPECT_EQ(plat::ImageOf(dc)->convertToFormat(QImage::Format_RGB32), expected.painter);
  plat::DeleteDC(dc);
}

// Twenty thousand selected shapes over the device, each a framed rectangle and eight handles, take
// a fill for each colour that shows, as two thousand do, where one by one they took five fills a
// rectangle: the work is what the device shows.
TEST(GdiOpaqueRectangleTest, ManySelectedShapesTakeAFillForEachColourShown) {
  for (int count : {2000, 20000}) {
    SCOPED_TRACE(count);
    plat::HDC dc = plat::CreateMemoryDC(kWidth, kHeight);
    std::mt19937 rng{3};
    const int64_t before = plat::DrawingWorkSoFar().rectangleFills;
    for (int i = 0; i < count; ++i) {
      const int32_t l = int32_t(rng() % kWidth), t = int32_t(rng() % kHeight);
      const plat::RECT r{l, t, l + 30, t + 30};
      select(dc, plat::PS_INSIDEFRAME, 2, 0x0000FF, plat::CreateSolidBrush(0x00FF00));
      plat::Rectangle(dc, r.left, r.top, r.right, r.bottom);
      drawHandles(dc, r, 0);
    }
    release(dc);
    plat::GdiFlush(dc);
    EXPECT_LE(plat::DrawingWorkSoFar().rectangleFills - before, 4);  // red, green, white and black
    plat::DeleteDC(dc);
  }
}
