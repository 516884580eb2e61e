#pragma once
// Internal: what the drawing handles and device contexts hold. Shared by the files of this folder
// only.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/gdi.h"

namespace plat {

struct GdiObject {
  enum class Kind { Pen, Brush, Font, Region } kind;
  bool stock = false;
  int selected = 0;  // how many device contexts hold it selected
  // Pen
  int penStyle = PS_SOLID;
  int32_t penWidth = 1;
  COLORREF penColour = 0;
  // Brush
  LOGBRUSH brush;
  // Font: the QFont it stands for, and the font its text is drawn and measured with (TextFontOf).
  LOGFONTA logFont{};
  QFont font;
  QFont textFont;
  double textScaleX = 1.0;
  double textScaleY = 1.0;
  // Region
  QRegion region;

  explicit GdiObject(Kind k) : kind(k) {}
};

bool IsLiveObject(HGDIOBJ object);
bool IsRegion(HGDIOBJ object);
int RegionKind(const QRegion& region);
HGDIOBJ StockFont();
QColor ToQColor(COLORREF colour);
// Pixels from left/top up to, not including, right/bottom; reversed corners are swapped.
QRect ExclusiveRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

struct DcState {
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  COLORREF textColour = 0;
  COLORREF bkColour = 0xFFFFFF;
  int bkMode = OPAQUE;
  uint32_t textAlign = TA_LEFT | TA_TOP;
  int rop = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  std::optional<QRegion> clip;
  POINT position;
};

// Rectangles a device context gathers instead of drawing them, laid together when anything else
// is drawn (FlushGathered).
template <typename Item>
struct Gathered {
  std::vector<Item> items;
  std::optional<QRegion> clip;  // the clipping they were drawn under
  QRect bounds;                 // the area they span
  void Add(const Item& item, const QRect& area) {
    items.push_back(item);
    bounds |= area;
  }
  // What was gathered; none is left.
  Gathered Take() {
    Gathered taken = std::move(*this);
    *this = {};
    return taken;
  }
};

// Rectangles filled under the mask operation (each pixel and-ed with a colour), gathered while
// nothing else is drawn: such fills commute, so that any number of them one over another is one
// and-ing of each pixel with the colours that cover it (gdi_masks.cpp).
struct MaskedFill {
  QRect rect;
  QRgb colour;
};
using PendingMasks = Gathered<MaskedFill>;

// Rectangles painted in opaque colours (a frame, a fill or both) by an operation that ignores what
// lies under them, gathered while nothing else is drawn: each pixel then shows the colour of the
// last of them over it, so any number of them one over another are laid as one fill per colour
// through the pixels that show it (gdi_opaque.cpp). Grab handles by the thousand, and the shapes
// under them, cost what the window shows rather than what was drawn.
struct OpaqueRectangle {
  QRect outer;       // every pixel it covers
  QRect inner;       // inside its border; the same as outer when it has none, empty when the
                     // border fills it
  QRgb border = 0;   // the colour of outer around inner
  QRgb fill = 0;     // the colour of inner
  bool filled = false;  // false: inner is left as it was (a hollow brush)
};
using PendingOpaque = Gathered<OpaqueRectangle>;

struct DeviceContext {
  std::unique_ptr<QImage> image;     // memory DC
  std::unique_ptr<QPainter> owned;   // the painter on image
  QPainter* painter = nullptr;
  int32_t dpiX = 96;
  int32_t dpiY = 96;
  DcState state;
  std::vector<DcState> saved;
  PendingMasks masks;
  PendingOpaque opaque;
};

bool IsDc(HDC dc);
// The counters DrawingWorkSoFar reports.
DrawingWork& CurrentDrawingWork();
inline void CountPointsDrawn(int count) { CurrentDrawingWork().points += count > 0 ? count : 0; }
// Gathers the fills of a rectangle drawn under the mask operation (its interior, when the brush
// is solid, and its border band, when the pen is solid) instead of drawing them; false when they
// cannot be gathered (another operation, a hatch or dashes, a device that is not a raster
// image), and the caller draws them.
bool GatherMaskedRectangle(DeviceContext* dc, const QRect& outer, const QRect& inner, int32_t border);
// Draws the gathered fills, each pixel and-ed once with what covers it.
void FlushMasks(DeviceContext* dc);
// Gathers a rectangle whose border (`border` pixels wide, none when 0) and interior are painted in
// opaque colours over whatever lies under them, instead of drawing it; false when it cannot be
// gathered (an operation that reads the device, a hatch, dashes), and the caller draws it.
bool GatherOpaqueRectangle(DeviceContext* dc, const QRect& outer, const QRect& inner, int32_t border);
// Lays the gathered opaque rectangles, each pixel once in the colour of the last over it (on a
// device painted pixel for pixel; on any other they are filled one by one, in order).
void FlushOpaque(DeviceContext* dc);
// Draws whatever the device context gathered. Every drawing call and anything that reads or hands
// over the device's pixels does this first.
void FlushGathered(DeviceContext* dc);
// Readies the device context to gather one more rectangle into `into` (its masks or its opaque
// rectangles) under the clipping it holds now. What it gathered of the other kind, or under
// another clipping, or `most` rectangles already, is drawn first: every pixel takes the
// rectangles in the order they were drawn, and the memory they wait in stays bounded.
template <typename Item>
void ReadyToGather(DeviceContext* dc, Gathered<Item>& into, size_t most = SIZE_MAX) {
  // One kind waits at a time, so anything gathered that is not `into` is of the other kind.
  const bool otherWaiting = dc->masks.items.size() + dc->opaque.items.size() != into.items.size();
  if (otherWaiting || (!into.items.empty() && (into.clip != dc->state.clip || into.items.size() >= most)))
    FlushGathered(dc);
  into.clip = dc->state.clip;
}
// Sets the painter for fills of whole pixels in a composition mode under a clipping (none: the
// painter's own clipping is switched off).
void PrepareFills(QPainter& p, QPainter::CompositionMode mode, const std::optional<QRegion>& clip);
// The band of `outer` around a non-empty `inner` as four rectangles: top, bottom, left, right.
inline std::array<QRect, 4> BorderSides(const QRect& outer, const QRect& inner) {
  return {QRect(outer.left(), outer.top(), outer.width(), inner.top() - outer.top()),
          QRect(outer.left(), inner.bottom() + 1, outer.width(), outer.bottom() - inner.bottom()),
          QRect(outer.left(), inner.top(), inner.left() - outer.left(), inner.height()),
          QRect(inner.right() + 1, inner.top(), outer.right() - inner.right(), inner.height())};
}
// Fills a rectangle's border band, the pixels of `outer` around `inner` (when `border` is given),
// and its interior `inner` (when `fill` is given) with the painter as it is set, in whole pixels;
// `inner` empty: the border covers all of `outer` (gdi_opaque.cpp).
void FillFramedRectangle(QPainter& p, const QRect& outer, const QRect& inner, const QColor* border,
                         const QColor* fill);
// Prepares the painter for one drawing call (raster operation, clipping); false for R2_NOP.
bool BeginDrawing(DeviceContext* dc);
// The colour a raster operation paints with when it ignores the pen colour.
QColor ropColour(const DeviceContext* dc, COLORREF colour);
// Fills a path with the brush; hatches get the background colour behind them when the background
// mode is opaque.
void fillWithBrush(DeviceContext* dc, const QPainterPath& path, HGDIOBJ brush);
// Strokes an open or closed polyline with the selected pen (gdi_lines.cpp).
void strokePolyline(DeviceContext* dc, const POINT* pts, int count, bool closed);
// Fills a polygon of many points with the brush and strokes it with the pen, through their
// coverage (gdi_lines.cpp); for calls throughCoverage() takes.
void polygonThroughCoverage(DeviceContext* dc, const POINT* points, int count);
// Fills a path in one opaque colour through the masks kept of shapes drawn again and again;
// `shape` describes the path fully. False: the caller fills it directly (gdi_lines.cpp).
bool fillCachedPath(QPainter& p, std::vector<int32_t> shape, const QPainterPath& path, const QColor& colour);
// Whether a line or polygon call of this many points is drawn through its coverage
// (gdi_raster.h): the painter would take time in its edges times their length.
bool throughCoverage(const DeviceContext* dc, int count);
// Lays what `paint` paints over the area through the pixels given only. (The painter's state is
// saved around it: a painter whose clipping was switched off does not take a clip region of many
// rectangles set afterwards.)
template <typename Paint>
void paintThrough(DeviceContext* dc, const QRegion& pixels, Paint paint) {
  if (pixels.isEmpty()) return;
  QPainter& p = *dc->painter;
  p.save();
  p.setClipRegion(dc->state.clip ? dc->state.clip->intersected(pixels) : pixels);
  paint();
  p.restore();
}

// The part of the device a drawing call can change, in device pixels (inclusive edges): the
// painter's device seen through its transform, narrowed by the clip region.
QRect reachableArea(const DeviceContext* dc);
// The same narrowed by what the painter itself may paint now (a widget's update region).
QRect paintableArea(const DeviceContext* dc);
// The same under a clip region other than the one the device context holds now.
QRect paintableArea(const DeviceContext* dc, const std::optional<QRegion>& clip);
// Whether the painter paints a raster image pixel for pixel (no transform, no scaled device), so
// that work can be done on its pixels and their coverage laid through a clip.
bool DrawsDevicePixels(const QPainter& p);
// The largest pixel size a font is made at; a LOGFONTA asking for more gets this size.
inline constexpr int32_t kLargestFontPixels = 16384;
// The QFont a LOGFONTA stands for.
QFont FontFromLogFont(const LOGFONTA& lf);

// Text is drawn and measured at its own size only up to kExactFontPixels, where hinting shapes
// the glyphs and their advances; a larger font is drawn and measured through the same face at
// kReferenceFontPixels, unhinted, scaled by the painter and its metrics scaled alike. A font made
// wider or narrower than its face (a LOGFONTA width) is drawn unstretched and scaled across the
// same way. Above the exact sizes glyphs are drawn as scaled outlines in any case, so a font looks
// as it would at its own size and width, while the text library makes and keeps one font per face
// and exact size, instead of one per size and width: metrics cost the same at any height, and a
// page of many sizes and widths costs what one of few does.
inline constexpr int kExactFontPixels = 64;
inline constexpr int kReferenceFontPixels = 1024;
struct TextFont {
  QFont font;
  double scaleX = 1.0, scaleY = 1.0;  // device pixels per pixel of the font, across and down
};
TextFont TextFontOf(const QFont& font);
// The LOGFONTA of a font given in points (9.75 when it has none), at 96 dots per inch.
LOGFONTA LogFontFromFont(const QFont& font);

}  // namespace plat
