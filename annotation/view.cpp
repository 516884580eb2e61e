/*
 * Maps points and rects between logical units, image pixels, the zoomed page and the device, using
 * the geometry stored by SetGeometry. Each public mapping first calls EnsureFresh, so a stale view
 * pulls new geometry through its sync callback before any number is read. The rect and handle
 * methods are built on the point mappings: HandleSquares places the eight squares around a device
 * rect, HitTestHandles finds which of them holds a point, and DrawHandles draws them. All
 * arithmetic saturates through the rect_util helpers instead of wrapping.
 */
#include "annotation/view.h"

#include "annotation/rect_util.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "annotation/ann_codes.h"
#include "platform/graphics/gdi.h"

namespace {

// The comparison is exact: only a zoom of exactly 1 takes the unrounded paths.
bool isUnit(float zoom) { return zoom == 1.0f; }

// NaN, infinite, zero and negative zooms all become 1, which keeps the divisions in toLogical
// finite.
float saneZoom(float z) { return std::isfinite(z) && z > 0.0f ? z : 1.0f; }

// Every mapping saturates: a coordinate far off the page maps to the end of the device range
// rather than wrapping around or turning into the -1 of a failed division. A logical coordinate
// maps first to the zoomed page (page pixels times the zoom), which the scroll and the window do
// not change, and then to the device.
int32_t toZoomed(int32_t logical, int32_t extent, float zoom) {
  // Example: with an extent of 1000, a logical value of half ANN_LOGICAL_SPAN gives 500; at zoom
  // 1.5 the result is 750.
  int32_t a = annMulDiv(logical, extent, ANN_LOGICAL_SPAN);
  return isUnit(zoom) ? a : annTruncSaturated(double(a) * zoom);
}

int32_t zoomedToDevice(int32_t zoomed, float zoom, int32_t destOrigin, int32_t scrollOrigin) {
  // At unit zoom the value is already whole, and adding 0.5 before truncating would move
  // negatives, since -3 would become -2. Continuing the example, 750 with a destination left of 10
  // and a scroll left of 100 gives 660.
  if (isUnit(zoom)) return annLimitDevice(double(zoomed) + destOrigin - scrollOrigin);
  return annLimitDevice(std::trunc(double(zoomed) + 0.5 - scrollOrigin + destOrigin));
}

int32_t toDevice(int32_t logical, int32_t extent, float zoom, int32_t destOrigin, int32_t scrollOrigin) {
  return zoomedToDevice(toZoomed(logical, extent, zoom), zoom, destOrigin, scrollOrigin);
}

int32_t toLogical(int32_t device, int32_t extent, float zoom, int32_t destOrigin, int32_t scrollOrigin) {
  // This reverses toDevice: 660 - 10 + 100 = 750, and 750 / 1.5 + 0.5 truncates to 500, which maps
  // back to half the span.
  int32_t p = annSaturate(int64_t(device) - destOrigin + scrollOrigin);
  if (!isUnit(zoom)) p = annTruncSaturated(double(p) / zoom + 0.5);
  return annMulDiv(p, ANN_LOGICAL_SPAN, extent);
}

}  // namespace

bool AnnView::Refresh() {
  if (!stale_) return true;
  // When the sync callback is missing or fails, the view stays stale and will try again on the
  // next mapping.
  if (!sync_) return false;
  if (!sync_(cookie_)) return false;
  stale_ = false;
  return true;
}

void AnnView::EnsureFresh() {
  // The result is ignored here: if the refresh fails, mappings run on the previous geometry.
  if (stale_) Refresh();
}

void AnnView::SetGeometry(const plat::RECT& destination, const plat::RECT& source, int32_t width, int32_t height,
                          float zoomX, float zoomY, int32_t hostScaleMode) {
  dest_ = destination;
  src_ = source;
  width_ = width;
  height_ = height;
  zoomX_ = saneZoom(zoomX);
  zoomY_ = saneZoom(zoomY);
  zoomed_ = !isUnit(zoomX_) || !isUnit(zoomY_);
  scaleMode_ = hostScaleMode;
  // The displayed size is rounded half up: 1000 pixels at zoom 1.5 gives 1500.
  displayedWidth_ = annTruncSaturated(double(width) * zoomX_ + 0.5);
  displayedHeight_ = annTruncSaturated(double(height) * zoomY_ + 0.5);
}

void AnnView::LogicalToDevice(const plat::POINT* in, plat::POINT* out, int count) {
  EnsureFresh();
  for (int i = 0; i < count; ++i)
    out[i] = {toDevice(in[i].x, width_, zoomX_, dest_.left, src_.left),
              toDevice(in[i].y, height_, zoomY_, dest_.top, src_.top)};
}

void AnnView::LogicalToZoomed(const plat::POINT* in, plat::POINT* out, size_t count) {
  EnsureFresh();
  for (size_t i = 0; i < count; ++i) out[i] = {toZoomed(in[i].x, width_, zoomX_), toZoomed(in[i].y, height_, zoomY_)};
}

void AnnView::ZoomedToDevice(const plat::POINT* in, plat::POINT* out, size_t count) {
  EnsureFresh();
  for (size_t i = 0; i < count; ++i)
    out[i] = {zoomedToDevice(in[i].x, zoomX_, dest_.left, src_.left), zoomedToDevice(in[i].y, zoomY_, dest_.top, src_.top)};
}

AnnView::Zoom AnnView::CurrentZoom() {
  EnsureFresh();
  return {width_, height_, zoomX_, zoomY_};
}

void AnnView::DeviceToLogical(const plat::POINT* in, plat::POINT* out, int count) {
  EnsureFresh();
  for (int i = 0; i < count; ++i)
    out[i] = {toLogical(in[i].x, width_, zoomX_, dest_.left, src_.left),
              toLogical(in[i].y, height_, zoomY_, dest_.top, src_.top)};
}

// This mapping ignores zoom, scroll and destination, so the result is in image pixels only;
// PixelsToLogical is its inverse.
void AnnView::LogicalToPixels(const plat::POINT* in, plat::POINT* out, int count) {
  EnsureFresh();
  for (int i = 0; i < count; ++i)
    out[i] = {annMulDiv(in[i].x, width_, ANN_LOGICAL_SPAN), annMulDiv(in[i].y, height_, ANN_LOGICAL_SPAN)};
}

void AnnView::PixelsToLogical(const plat::POINT* in, plat::POINT* out, int count) {
  EnsureFresh();
  for (int i = 0; i < count; ++i)
    out[i] = {annMulDiv(in[i].x, ANN_LOGICAL_SPAN, width_), annMulDiv(in[i].y, ANN_LOGICAL_SPAN, height_)};
}

plat::RECT AnnView::RectLogicalToDevice(const plat::RECT& r) {
  plat::POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  LogicalToDevice(p, p, 2);
  return {p[0].x, p[0].y, p[1].x, p[1].y};
}

plat::RECT AnnView::RectDeviceToLogical(const plat::RECT& r) {
  plat::POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  DeviceToLogical(p, p, 2);
  return {p[0].x, p[0].y, p[1].x, p[1].y};
}

void AnnView::ZoomLength(int32_t length, int32_t* x, int32_t* y) {
  EnsureFresh();
  int32_t zx = 0, zy = 0;
  // A zero length stays exactly zero on both axes.
  if (length != 0) {
    zx = isUnit(zoomX_) ? length : annLimitDevice(std::trunc(double(length) * zoomX_ + 0.5));
    zy = isUnit(zoomY_) ? length : annLimitDevice(std::trunc(double(length) * zoomY_ + 0.5));
  }
  if (x) *x = zx;
  if (y) *y = zy;
}

void AnnView::LengthToLogical(int32_t length, int32_t* x, int32_t* y) {
  int32_t lx = 0, ly = 0;
  if (length != 0) {
    ZoomLength(length, &lx, &ly);
    // The length is zoomed and then divided by the displayed size. For length 10 at zoom 1.5 on a
    // 1000-pixel width, 15 over 1500 gives one hundredth of the span.
    lx = annMulDiv(lx, ANN_LOGICAL_SPAN, displayedWidth_);
    ly = annMulDiv(ly, ANN_LOGICAL_SPAN, displayedHeight_);
  }
  if (x) *x = lx;
  if (y) *y = ly;
}

void AnnView::HandleSquares(const plat::RECT& d, int32_t size, plat::RECT squares[8]) {
  // Rounds toward negative infinity: size 7 gives 3, and -3 gives -2.
  const int64_t half = size >= 0 ? size / 2 : -((-int64_t(size) + 1) / 2);  // rounded down
  // The difference is taken in 64 bits so that edges far apart cannot overflow. For left 10 and
  // right 21 the middle is 15.
  const int32_t midX = annSaturate(d.left + ((int64_t(d.right) - d.left) >> 1));
  const int32_t midY = annSaturate(d.top + ((int64_t(d.bottom) - d.top) >> 1));
  const plat::POINT centres[8] = {{d.left, d.top},  {d.right, d.top}, {d.left, d.bottom}, {d.right, d.bottom},
                                  {d.left, midY},   {d.right, midY},  {midX, d.top},      {midX, d.bottom}};
  for (int i = 0; i < 8; ++i)
    squares[i] = {annSaturate(centres[i].x - half), annSaturate(centres[i].y - half), annSaturate(centres[i].x + half),
                  annSaturate(centres[i].y + half)};
}

int AnnView::HitTestHandles(const plat::RECT& logical, int32_t x, int32_t y) {
  plat::RECT device = RectLogicalToDevice(logical);
  plat::POINT p{x, y};
  LogicalToDevice(&p, &p, 1);
  plat::RECT squares[8];
  HandleSquares(device, handleSize_, squares);
  // Corners are tested first, then the top and bottom middles, then the left and right middles, so
  // where squares overlap on a small rect the first match in that order wins. The result is the
  // handle number, not the loop position.
  static constexpr int kOrder[8] = {0, 1, 2, 3, 6, 7, 4, 5};
  for (int i : kOrder) {
    const plat::RECT& s = squares[i];
    if (p.x >= s.left && p.x < s.right && p.y >= s.top && p.y < s.bottom) return i;
  }
  return -1;
}

namespace {

// The look of every grab square, handle or grip: the white stock pen around the black stock brush,
// selected for the life of the object and then given back.
class GripLook {
 public:
  // The pen and brush that were selected before are kept, so the destructor can put both back.
  explicit GripLook(plat::HDC dc)
      : dc_(dc), pen_(plat::SelectObject(dc, plat::GetStockObject(plat::WHITE_PEN))),
        brush_(plat::SelectObject(dc, plat::GetStockObject(plat::BLACK_BRUSH))) {}
  ~GripLook() {
    plat::SelectObject(dc_, pen_);
    plat::SelectObject(dc_, brush_);
  }
  // Copying is deleted so the saved pen and brush are selected back only once.
  GripLook(const GripLook&) = delete;
  GripLook& operator=(const GripLook&) = delete;

 private:
  plat::HDC dc_;
  plat::HGDIOBJ pen_, brush_;
};

}  // namespace

void AnnView::DrawHandles(const plat::RECT& logical, plat::HDC dc) {
  if (handlesHidden_) return;
  plat::RECT device = RectLogicalToDevice(logical);
  plat::RECT squares[8];
  HandleSquares(device, handleSize_, squares);
  const GripLook look(dc);
  for (const plat::RECT& s : squares) plat::Rectangle(dc, s.left, s.top, s.right, s.bottom);
}

void AnnView::DrawPointGrips(const plat::POINT* device, int count, int32_t size, plat::HDC dc) {
  if (handlesHidden_) return;
  const GripLook look(dc);
  // A grip spans from d - half to d - half + size, so it is always exactly size wide. For size 7
  // that is 3 pixels before d and 4 after.
  const int32_t half = size / 2;
  // Only the grips that meet the part being painted are drawn, and one grip over another just
  // like it once.
  plat::RECT painted{};
  // When the clip box cannot be read, every grip is drawn.
  const bool known = plat::GetClipBox(dc, &painted) != plat::ERROR_REGION;
  for (int i = 0; i < count; ++i) {
    const plat::POINT& d = device[i];
    // Only a point equal to the one just before it is skipped; a repeat further back is drawn
    // again.
    if (i > 0 && d == device[i - 1]) continue;
    const plat::RECT grip{d.x - half, d.y - half, d.x - half + size, d.y - half + size};
    if (known && (grip.right <= painted.left || grip.left >= painted.right || grip.bottom <= painted.top ||
                  grip.top >= painted.bottom))
      continue;
    plat::Rectangle(dc, grip.left, grip.top, grip.right, grip.bottom);
  }
}

std::optional<plat::RECT> AnnView::PaintedArea(plat::HDC dc) {
  plat::RECT box{};
  const int kind = plat::GetClipBox(dc, &box);
  if (kind == plat::ERROR_REGION) return std::nullopt;
  // {1,1,0,0} has left greater than right, which marks an area where nothing can be painted.
  if (kind == plat::NULLREGION) return plat::RECT{1, 1, 0, 0};
  // Handles and grips stand half their size outside the rect; pens end within a pixel of it.
  const int32_t grow = std::max(handleSize_, 0) + 4;
  plat::RECT logical = RectDeviceToLogical(annInflateRect(box, grow));
  // The rect is normalized so that left is at most right and top is at most bottom, whatever the
  // mapping did.
  NormalizeRect(&logical);
  return logical;
}

int AnnView::NormalizeRect(plat::RECT* r) {
  int flags = 0;
  if (r->left > r->right) {
    std::swap(r->left, r->right);
    flags |= 4;
  }
  if (r->top > r->bottom) {
    std::swap(r->top, r->bottom);
    flags |= 2;
  }
  // When both pairs are reversed, the result is 6.
  return flags;
}
