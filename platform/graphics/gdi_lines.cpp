// Lines and polylines with the selected pen: one-pixel lines stepped pixel by pixel as the
// platform steps them, wide ones as round-ended strokes (kept as masks where a shape is drawn
// again and again), and either drawn through their coverage when they have very many points.
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/graphics/gdi_objects.h"
#include "platform/graphics/gdi_raster.h"
#include "platform/graphics/gdi_steps.h"

namespace plat {

namespace {

// Pixel-exact one-pixel line with the dash patterns of the platform's cosmetic pens. Only the
// steps whose pixels lie in `area` (the part of the device the call can change) are visited, so a
// line costs what shows of it however far its ends lie; the dash pattern still advances by every
// step, shown or not.
void thinLine(DeviceContext* dc, QColor colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1, DashState& dash,
              const QRect& area, QImage* direct) {
  const LineSteps line(x0, y0, x1, y1);
  const int64_t steps = line.Steps();
  if (steps == 0) return;
  int64_t first = steps, last = steps - 1;
  if (!area.isEmpty()) stepsWithin(line, area, &first, &last);
  if (first > last) {
    dash.skip(steps);
    return;
  }
  dash.skip(first);
  if (direct) {
    const QRgb pixel = colour.rgba();
    uchar* bits = direct->bits();
    const qsizetype stride = direct->bytesPerLine();
    for (StepWalk at(line, first); at.along <= last; at.Next()) {
      if (dash.on()) reinterpret_cast<QRgb*>(bits + at.Y() * stride)[at.X()] = pixel;
      dash.step();
    }
    dash.skip(steps - 1 - last);
    return;
  }
  std::vector<QPoint> pts;
  pts.reserve(size_t(last - first + 1));
  for (StepWalk at(line, first); at.along <= last; at.Next()) {
    if (dash.on()) pts.emplace_back(int(at.X()), int(at.Y()));
    dash.step();
  }
  dash.skip(steps - 1 - last);
  if (pts.empty()) return;
  QPainter& p = *dc->painter;
  p.setPen(QPen(colour, 0));
  p.drawPoints(pts.data(), int(pts.size()));
}

// The picture a one-pixel line's pixels can be written into directly, as the painter would
// paint them (an opaque colour laid over a picture of 32-bit pixels, within a rectangle or no
// clip); null when they must go through the painter.
QImage* directPixels(DeviceContext* dc, const QColor& colour) {
  QPainter& p = *dc->painter;
  QPaintDevice* device = p.device();
  if (colour.alpha() != 255 || !device || device->devType() != QInternal::Image || !DrawsDevicePixels(p) ||
      p.compositionMode() != QPainter::CompositionMode_SourceOver || (dc->state.clip && dc->state.clip->rectCount() > 1))
    return nullptr;
  if (const QPaintEngine* engine = p.paintEngine(); !engine || !engine->systemClip().isEmpty()) return nullptr;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format f = image->format();
  // Writing into a picture that shares its pixels would part it from the one the painter paints.
  if (!image->isDetached() ||
      (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied))
    return nullptr;
  return image;
}

}  // namespace

// Strokes an open or closed polyline with the selected pen.
namespace {

// A wide stroke as the painter's own stroker makes it.
void strokeWide(QPainter& p, const QPolygon& poly, const QColor& colour, int32_t width, bool closed) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  if (closed) p.drawPolygon(poly);
  else p.drawPolyline(poly);
}

// Round caps and joins make the stroker slow, curved outlines make the filler slow, and the same
// shape is drawn at the same place on every repaint. So the pixels of such a shape are made once
// by the painter itself into a mask (opaque where the shape lies, clear elsewhere) and later
// blitted; a plain source-over blit of an all-or-nothing mask puts exactly the pixels the shape
// would. The cache is bounded and per thread; shapes under raster operations or transforms are
// drawn directly.
struct ShapeMask {
  std::vector<int32_t> shape;
  QRgb colour = 0;
  QRect box;  // the part of the device the mask covers
  QImage mask;
  size_t bytes() const { return size_t(mask.sizeInBytes()) + shape.size() * sizeof(int32_t) + 64; }
};

struct ShapeCache {
  std::unordered_map<uint64_t, ShapeMask> masks;
  size_t bytes = 0;
};

constexpr size_t kShapeCacheBytes = size_t(48) << 20;
constexpr int64_t kShapeMaskMaxPixels = int64_t(1) << 20;
constexpr int64_t kShapeMaskBasePixels = 4096;
constexpr int64_t kShapeMaskPixelsPerPoint = 512;

uint64_t shapeKey(const std::vector<int32_t>& shape, QRgb colour) {
  uint64_t h = 1469598103934665603ull ^ colour;
  for (int32_t v : shape) {
    h ^= uint32_t(v);
    h *= 1099511628211ull;
    h ^= h >> 29;
  }
  return h;
}

// Draws the shape that `render` paints (with its coordinates moved by the offset it is given) in
// one opaque colour, from the cache when it was drawn before. `shape` describes the shape fully;
// `bounds` holds every pixel it can touch; `points` is the number of points of its outline. False: the caller draws it directly.
bool drawCachedShape(QPainter& p, std::vector<int32_t> shape, const QRect& bounds, int points, const QColor& colour,
                     const std::function<void(QPainter&, const QPoint&)>& render) {
  QPaintDevice* device = p.device();
  // A scaled device (a high-density screen) would stretch a mask made at one pixel per unit.
  if (!device || device->devicePixelRatio() != 1 || colour.alpha() != 255 ||
      p.compositionMode() != QPainter::CompositionMode_SourceOver || p.transform().type() != QTransform::TxNone)
    return false;
  // Only the part of the shape on the device can show, so the mask covers no more than that; a
  // mask made on another device size (a grown window, a thumbnail) may miss pixels of this one.
  const QRect box = bounds & QRect(0, 0, device->width(), device->height());
  thread_local ShapeCache cache;
  const QRgb rgb = colour.rgba();
  const uint64_t key = shapeKey(shape, rgb);
  auto it = cache.masks.find(key);
  if (it != cache.masks.end() && it->second.colour == rgb && it->second.box == box && it->second.shape == shape) {
    if (!it->second.mask.isNull()) p.drawImage(box.topLeft(), it->second.mask);
    return true;
  }
  // A blit costs by the box's pixels and the painter by the outline's points, so a mask is kept
  // only where the box is small for the points it saves (a page of large simple shapes, as a
  // burn-in draws once, is faster drawn directly and would only churn the cache).
  const int64_t pixels = int64_t(box.width()) * box.height();
  if (pixels > kShapeMaskMaxPixels || pixels > kShapeMaskBasePixels + kShapeMaskPixelsPerPoint * int64_t(points))
    return false;
  ShapeMask entry{std::move(shape), rgb, box, {}};
  if (!box.isEmpty()) {
    entry.mask = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
    entry.mask.fill(Qt::transparent);
    QPainter mp(&entry.mask);
    render(mp, -box.topLeft());
    mp.end();
    p.drawImage(box.topLeft(), entry.mask);
  }
  if (cache.bytes + entry.bytes() > kShapeCacheBytes) {
    cache.masks.clear();
    cache.bytes = 0;
    it = cache.masks.end();
  }
  if (it != cache.masks.end()) {  // a different shape with the same key: the newer one stays
    cache.bytes -= it->second.bytes();
    cache.masks.erase(it);
  }
  cache.bytes += entry.bytes();
  cache.masks.emplace(key, std::move(entry));
  return true;
}

bool drawCachedStroke(QPainter& p, const QPolygon& poly, const QColor& colour, int32_t width, bool closed) {
  std::vector<int32_t> shape{closed ? 1 : 0, width};
  shape.reserve(2 + 2 * size_t(poly.size()));
  for (const QPoint& q : poly) {
    shape.push_back(q.x());
    shape.push_back(q.y());
  }
  // Points may lie anywhere in the int range: the box is grown in 64 bits and held well inside
  // that range (far past any device, so its part on the device is the same).
  const int64_t grow = int64_t(width) + 2;
  const QRect b = poly.boundingRect();
  auto held = [](int64_t v) { return int(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); };
  const QRect bounds(QPoint(held(b.left() - grow), held(b.top() - grow)),
                     QPoint(held(b.right() + grow), held(b.bottom() + grow)));
  return drawCachedShape(p, std::move(shape), bounds, int(poly.size()),
                         colour,
                         [&](QPainter& mp, const QPoint& shift) {
                           strokeWide(mp, poly.translated(shift), colour, width, closed);
                         });
}


}  // namespace

// Fills a path in one opaque colour through the shape cache; `shape` describes the path fully.
// Curved outlines count as no points: only small ones are worth a mask.
bool fillCachedPath(QPainter& p, std::vector<int32_t> shape, const QPainterPath& path, const QColor& colour) {
  return drawCachedShape(p, std::move(shape), path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1),
                         0, colour,
                         [&](QPainter& mp, const QPoint& shift) {
                           mp.setPen(Qt::NoPen);
                           mp.setBrush(colour);
                           mp.drawPath(path.translated(shift));
                         });
}


// Shapes of many points on a raster device are drawn through their coverage (gdi_raster.h): the
// painter would take time in their edges times their length.
bool throughCoverage(const DeviceContext* dc, int count) {
  return count >= kCoveragePoints && DrawsDevicePixels(*dc->painter);
}

namespace {

// Whether a second pass of the raster operation over a pixel leaves what the first left.
bool passesOnce(int rop) {
  switch (rop) {
    case R2_BLACK:
    case R2_WHITE:
    case R2_NOP:
    case R2_COPYPEN:
    case R2_NOTCOPYPEN:
    case R2_MASKPEN:
    case R2_MERGEPEN:
    case R2_MASKNOTPEN:
    case R2_MERGENOTPEN:
      return true;
    default:
      return false;
  }
}

// Whether the pixels a raster operation lays are the same whatever lay under them.
bool paintsOver(int rop) {
  return rop == R2_COPYPEN || rop == R2_NOTCOPYPEN || rop == R2_BLACK || rop == R2_WHITE;
}

// The coverage a stroke of many points with the selected pen is drawn through; false when the pen
// draws nothing.
bool strokeRequest(const DeviceContext* dc, const POINT* pts, int count, bool closed, CoverageRequest* request) {
  HGDIOBJ pen = dc->state.pen;
  if (!pen || pen->penStyle == PS_NULL || count < 2) return false;
  const int32_t width = std::max<int32_t>(pen->penWidth, 1);
  request->shape = width == 1 ? CoverageShape::ThinLine : CoverageShape::WideLine;
  request->points = pts;
  request->count = count;
  request->closed = closed;
  request->penStyle = pen->penStyle;
  // A one-pixel line lays the pen once a step, so a pixel passed twice takes the operation twice.
  request->counted = width == 1 && !passesOnce(dc->state.rop);
  request->width = width;
  request->area = reachableArea(dc);
  return true;
}

void paintStroke(DeviceContext* dc, const CoverageRequest& request, const Coverage& coverage) {
  const QColor colour = ropColour(dc, dc->state.pen->penColour);
  QPainter& p = *dc->painter;
  paintThrough(dc, coverage.covered, [&] { p.fillRect(request.area, colour); });
  paintThrough(dc, coverage.even, [&] { p.fillRect(request.area, colour); });
}

}  // namespace

void polygonThroughCoverage(DeviceContext* dc, const POINT* points, int count) {
  HGDIOBJ brush = dc->state.brush;
  CoverageRequest outline;
  const bool stroked = strokeRequest(dc, points, count, true, &outline);
  if (brush && brush->kind == GdiObject::Kind::Brush && brush->brush.lbStyle != BS_HOLLOW) {
    // The outline is laid over the fill. A pen that paints over what lies under it hides the fill
    // wherever it passes, so its coverage is made first and the fill is not found in the rows it
    // covers whole: an outline strewn over the page leaves next to none. Both are made before
    // either is drawn, so that a draw whose time is up leaves the polygon whole to a later one.
    std::optional<Coverage> over;  // a copy: making the fill may let the kept one go
    if (stroked && paintsOver(dc->state.rop)) {
      const Coverage* made = CoverageOf(outline);
      if (!made) return;
      over = *made;
    }
    CoverageRequest request;
    request.shape = CoverageShape::Fill;
    request.points = points;
    request.count = count;
    request.winding = dc->state.polyFillMode == WINDING;
    request.area = reachableArea(dc);
    request.hidden = over ? &over->covered : nullptr;
    const Coverage* fill = CoverageOf(request);
    if (!fill) return;
    QPainterPath area;
    area.addRect(QRectF(request.area));
    paintThrough(dc, fill->covered, [&] { fillWithBrush(dc, area, brush); });
    if (over) {
      paintStroke(dc, outline, *over);
      return;
    }
  }
  if (!stroked) return;
  const Coverage* coverage = CoverageOf(outline);
  if (coverage) paintStroke(dc, outline, *coverage);  // else drawn once made, by a later draw
}

void strokePolyline(DeviceContext* dc, const POINT* pts, int count, bool closed) {
  HGDIOBJ pen = dc->state.pen;
  if (!pen || pen->penStyle == PS_NULL || count < 2) return;
  QColor colour = ropColour(dc, pen->penColour);
  int32_t width = std::max<int32_t>(pen->penWidth, 1);
  if (throughCoverage(dc, count)) {
    CoverageRequest request;
    strokeRequest(dc, pts, count, closed, &request);
    const Coverage* coverage = CoverageOf(request);
    if (coverage) paintStroke(dc, request, *coverage);  // else drawn once made, by a later draw
    return;
  }
  if (width == 1) {
    DashState dash{&dashPattern(pen->penStyle)};
    const QRect area = reachableArea(dc);
    QImage* direct = directPixels(dc, colour);
    for (int i = 0; i + 1 < count; ++i)
      thinLine(dc, colour, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, dash, area, direct);
    if (closed) thinLine(dc, colour, pts[count - 1].x, pts[count - 1].y, pts[0].x, pts[0].y, dash, area, direct);
    return;
  }
  // Wide pens are geometric: always solid, round ends and joins.
  QPainter& p = *dc->painter;
  QPolygon poly;
  poly.reserve(count);
  for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
  if (drawCachedStroke(p, poly, colour, width, closed)) return;
  strokeWide(p, poly, colour, width, closed);
}

}  // namespace plat
