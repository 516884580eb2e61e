/*
 * Emulates a GDI-style drawing interface on top of Qt. Pens, brushes, fonts and regions are
 * GdiObject instances whose addresses are the handles: created ones sit in a live set and stock
 * ones in a separate set, and every call checks a handle against these sets before reading through
 * it. A device context wraps a QPainter, which it either owns together with a QImage (memory DCs)
 * or borrows. Its current DcState and every state saved by SaveDC hold references counted in each
 * object's `selected` field, so DeleteObject refuses anything still in use. Some rectangles are
 * gathered into batches instead of painted at once, so each drawing call, pixel access and image
 * read first flushes them (FlushGathered); BeginDrawing then sets the raster operation and clip.
 * Packed DIB pictures are decoded and kept in a per-thread cache keyed by handle and checked
 * against their bytes.
 */
#include "platform/graphics/gdi.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygon>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/graphics/gdi_objects.h"

namespace plat {

// ---------------------------------------------------------------------------------------------
// Arithmetic

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
  // A zero denominator and a result outside the 32-bit range both give -1.
  if (denominator == 0) return -1;
  // The product of two 32-bit values always fits in 64 bits, so it is formed before any division.
  int64_t product = int64_t(number) * numerator;
  int64_t d = denominator;
  // Round half away from zero.
  bool negative = (product < 0) != (d < 0);
  int64_t ap = product < 0 ? -product : product;
  int64_t ad = d < 0 ? -d : d;
  // Rounding is done on magnitudes and the sign is applied afterwards. Example: 7*1/2 gives
  // (7+1)/2 = 4, and -7*1/2 gives -4, so halves move away from zero.
  int64_t q = (ap + ad / 2) / ad;
  int64_t r = negative ? -q : q;
  if (r > INT32_MAX || r < INT32_MIN) return -1;
  return int32_t(r);
}

// ---------------------------------------------------------------------------------------------
// Objects

namespace {

// Holds every handle made by a Create function until DeleteObject removes it. The function-local
// static exists before its first use, whatever order statics are initialised in.
std::unordered_set<GdiObject*>& liveObjects() {
  static std::unordered_set<GdiObject*> s;
  return s;
}

GdiObject* track(GdiObject* o) {
  liveObjects().insert(o);
  return o;
}

std::unordered_set<GdiObject*>& stockObjects() {
  static std::unordered_set<GdiObject*> s;
  return s;
}

// Stock objects go only into their own set, so LiveGdiObjects does not count them and
// DeleteObject, which looks only in the live set, refuses them.
GdiObject* makeStock(GdiObject::Kind kind) {
  auto* o = new GdiObject(kind);
  o->stock = true;
  stockObjects().insert(o);
  return o;
}

// Only the three colour channels are packed; the alpha of the Qt colour is dropped.
COLORREF fromQColour(QRgb c) { return RGB(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))); }

}  // namespace

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Handles are checked by address before anything is read through them: a dead handle is refused.
bool IsLiveObject(HGDIOBJ object) { return object && (liveObjects().count(object) || stockObjects().count(object)); }

// Indices outside 0..8 give null. Each stock object is made on its first request, cached in the
// array and kept for the life of the program.
HGDIOBJ GetStockObject(int index) {
  static GdiObject* stock[9] = {};
  if (index < 0 || index > 8) return nullptr;
  if (!stock[index]) {
    GdiObject* o = nullptr;
    switch (index) {
      // Brush fields are {style, colour, hatch}; solid stock brushes carry no hatch.
      case WHITE_BRUSH: o = makeStock(GdiObject::Kind::Brush); o->brush = {BS_SOLID, 0xFFFFFF, 0}; break;
      case 1: o = makeStock(GdiObject::Kind::Brush); o->brush = {BS_SOLID, 0xC0C0C0, 0}; break;
      case 2: o = makeStock(GdiObject::Kind::Brush); o->brush = {BS_SOLID, 0x808080, 0}; break;
      case 3: o = makeStock(GdiObject::Kind::Brush); o->brush = {BS_SOLID, 0x404040, 0}; break;
      case BLACK_BRUSH: o = makeStock(GdiObject::Kind::Brush); o->brush = {BS_SOLID, 0, 0}; break;
      case NULL_BRUSH: o = makeStock(GdiObject::Kind::Brush); o->brush = {BS_HOLLOW, 0, 0}; break;
      case WHITE_PEN: o = makeStock(GdiObject::Kind::Pen); o->penColour = 0xFFFFFF; break;
      case BLACK_PEN: o = makeStock(GdiObject::Kind::Pen); o->penColour = 0; break;
      case NULL_PEN: o = makeStock(GdiObject::Kind::Pen); o->penStyle = PS_NULL; break;
      default: return nullptr;
    }
    stock[index] = o;
  }
  return stock[index];
}

namespace {

// The LOGFONTA, the Qt font and the derived text font with its two scale factors are always set
// together, so these fields cannot disagree.
void setFont(GdiObject* o, const LOGFONTA& lf) {
  o->logFont = lf;
  o->font = FontFromLogFont(lf);
  TextFont text = TextFontOf(o->font);
  o->textFont = text.font;
  o->textScaleX = text.scaleX;
  o->textScaleY = text.scaleY;
}

}  // namespace

// The lambda runs once to initialise the static, so every caller gets the same font object.
HGDIOBJ StockFont() {
  static GdiObject* f = [] {
    auto* o = makeStock(GdiObject::Kind::Font);
    LOGFONTA lf{};
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    lf.lfHeight = -13;
    setFont(o, lf);
    return o;
  }();
  return f;
}

// Styles outside PS_SOLID..PS_INSIDEFRAME are refused, negative widths become 0, and the colour is
// masked to its low 24 bits.
HPEN CreatePen(int style, int32_t width, COLORREF colour) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  auto* o = new GdiObject(GdiObject::Kind::Pen);
  o->penStyle = style;
  o->penWidth = std::max(width, 0);
  o->penColour = colour & 0xFFFFFF;
  return track(o);
}

// The hatch is validated only for hatched brushes; for every other style it is cleared to 0, so
// GetBrushInfo reports 0 for them.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush || brush->lbStyle > BS_HATCHED) return nullptr;
  if (brush->lbStyle == BS_HATCHED && (brush->lbHatch < HS_HORIZONTAL || brush->lbHatch > HS_DIAGCROSS)) return nullptr;
  auto* o = new GdiObject(GdiObject::Kind::Brush);
  o->brush = *brush;
  o->brush.lbColor &= 0xFFFFFF;
  if (o->brush.lbStyle != BS_HATCHED) o->brush.lbHatch = 0;
  return track(o);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  LOGBRUSH b{BS_SOLID, colour, 0};
  return CreateBrushIndirect(&b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
  LOGBRUSH b{BS_HATCHED, colour, hatch};
  return CreateBrushIndirect(&b);
}

// Stock brushes pass IsLiveObject too, so their settings can be read here.
bool GetBrushInfo(HBRUSH brush, LOGBRUSH* info) {
  if (!IsLiveObject(brush) || brush->kind != GdiObject::Kind::Brush || !info) return false;
  *info = brush->brush;
  return true;
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  auto* o = new GdiObject(GdiObject::Kind::Font);
  setFont(o, *font);
  return track(o);
}

// Edges are put in order first and right/bottom are exclusive, so the inclusive QRect ends one
// pixel short. Example: (0,0,10,5) covers 10 by 5 pixels. A zero width or height leaves the region
// empty.
HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  auto* o = new GdiObject(GdiObject::Kind::Region);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  o->region = QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
  if (right == left || bottom == top) o->region = QRegion();
  return track(o);
}

// Fewer than three points are refused. Region polygons always use odd-even filling, whatever fill
// mode a DC has.
HRGN CreatePolygonRgn(const POINT* points, int count) {
  if (!points || count < 3) return nullptr;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  auto* o = new GdiObject(GdiObject::Kind::Region);
  o->region = QRegion(poly, Qt::OddEvenFill);
  return track(o);
}

// Gives NULLREGION for an empty region, SIMPLEREGION when it is a single rectangle and
// COMPLEXREGION otherwise.
int RegionKind(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
bool IsRegion(HGDIOBJ o) { return IsLiveObject(o) && o->kind == GdiObject::Kind::Region; }

int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode) {
  // Only RGN_COPY ignores b, so b may be null there. The result is computed before it is stored,
  // so the destination may also be a or b.
  if (!IsRegion(destination) || !IsRegion(a) || (mode != RGN_COPY && !IsRegion(b))) return ERROR_REGION;
  QRegion r;
  switch (mode) {
    case RGN_AND: r = a->region.intersected(b->region); break;
    case RGN_OR: r = a->region.united(b->region); break;
    case RGN_XOR: r = a->region.xored(b->region); break;
    case RGN_DIFF: r = a->region.subtracted(b->region); break;
    case RGN_COPY: r = a->region; break;
    default: return ERROR_REGION;
  }
  destination->region = r;
  return RegionKind(r);
}

bool PtInRegion(HRGN region, int32_t x, int32_t y) { return IsRegion(region) && region->region.contains(QPoint(x, y)); }

// The inclusive Qt bounding rectangle becomes exclusive RECT edges by adding 1 on the right and
// bottom. An empty region gives an all-zero RECT.
int GetRgnBox(HRGN region, RECT* box) {
  if (!IsRegion(region) || !box) return ERROR_REGION;
  QRect b = region->region.boundingRect();
  *box = b.isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  return RegionKind(region->region);
}

// Only live, non-stock objects that no DC state references can be deleted. The pointer leaves the
// live set before it is freed, so any later call with it is refused by IsLiveObject.
bool DeleteObject(HGDIOBJ object) {
  auto& live = liveObjects();
  if (!object || !live.count(object) || object->selected > 0) return false;
  live.erase(object);
  delete object;
  return true;
}

int32_t LiveGdiObjects() { return int32_t(liveObjects().size()); }

// ---------------------------------------------------------------------------------------------
// Device contexts



std::unordered_set<DeviceContext*>& liveDcs() {
  // Every DC made by CreateMemoryDC or CreatePainterDC stays in this set until DeleteDC removes
  // it.
  static std::unordered_set<DeviceContext*> s;
  return s;
}

bool IsDc(HDC dc) { return dc && liveDcs().count(dc); }

// `selected` counts the DC states, current and saved, that reference an object. Releasing never
// takes it below zero.
void retain(HGDIOBJ o) {
  if (o) ++o->selected;
}
void releaseObj(HGDIOBJ o) {
  if (o && o->selected > 0) --o->selected;
}

void retainState(const DcState& s) {
  retain(s.pen);
  retain(s.brush);
  retain(s.font);
}
void releaseState(const DcState& s) {
  releaseObj(s.pen);
  releaseObj(s.brush);
  releaseObj(s.font);
}

// A new DC starts with the stock black pen, white brush and stock font, each retained once, before
// the handle becomes usable.
HDC registerDc(DeviceContext* dc) {
  dc->state.pen = GetStockObject(BLACK_PEN);
  dc->state.brush = GetStockObject(WHITE_BRUSH);
  dc->state.font = StockFont();
  retainState(dc->state);
  liveDcs().insert(dc);
  return dc;
}

// Maps the binary raster operations onto Qt's raster composition modes. R2_COPYPEN, R2_BLACK,
// R2_WHITE and R2_NOP fall back to plain source-over: black and white are handled by ropColour,
// and R2_NOP by BeginDrawing.
QPainter::CompositionMode compositionFor(int rop) {
  switch (rop) {
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

// Masked batches are flushed before opaque ones. This must run before any direct painting or pixel
// access, or gathered rectangles would land after later drawing.
void FlushGathered(DeviceContext* dc) {
  if (!dc->masks.items.empty()) FlushMasks(dc);
  if (!dc->opaque.items.empty()) FlushOpaque(dc);
}

// Antialiasing is turned off so fills cover whole pixels only. An absent clip turns clipping off,
// clearing any clip left by an earlier call on the same painter.
void PrepareFills(QPainter& p, QPainter::CompositionMode mode, const std::optional<QRegion>& clip) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setCompositionMode(mode);
  if (clip) p.setClipRegion(*clip);
  else p.setClipping(false);
}

// Prepares the painter for one drawing call: raster operation and clipping. Returns false when
// nothing must be drawn (R2_NOP).
bool BeginDrawing(DeviceContext* dc) {
  // Flushing happens even when R2_NOP then skips this call, so earlier gathered work is still
  // drawn in order.
  FlushGathered(dc);
  if (!dc->painter || dc->state.rop == R2_NOP) return false;
  PrepareFills(*dc->painter, compositionFor(dc->state.rop), dc->state.clip);
  return true;
}

// The colour a raster operation paints with when it ignores the pen colour.
QColor ropColour(const DeviceContext* dc, COLORREF colour) {
  if (dc->state.rop == R2_BLACK) return Qt::black;
  if (dc->state.rop == R2_WHITE) return Qt::white;
  return ToQColor(colour);
}

Qt::BrushStyle hatchStyle(intptr_t hatch) {
  switch (hatch) {
    case HS_HORIZONTAL: return Qt::HorPattern;
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::BDiagPattern;  // top-left to bottom-right in y-down space
    case HS_BDIAGONAL: return Qt::FDiagPattern;
    case HS_CROSS: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
  }
}

// Fills a region with the selected brush; hatches get the background colour behind them when
// the background mode is opaque.
void fillWithBrush(DeviceContext* dc, const QPainterPath& path, HGDIOBJ brushObj) {
  // Anything other than a brush, or a hollow brush, fills nothing. With an opaque background a
  // hatched brush paints the path twice: first in the background colour, then the hatch over it.
  if (!brushObj || brushObj->kind != GdiObject::Kind::Brush) return;
  const LOGBRUSH& b = brushObj->brush;
  if (b.lbStyle == BS_HOLLOW) return;
  QPainter& p = *dc->painter;
  p.setPen(Qt::NoPen);
  if (b.lbStyle == BS_SOLID) {
    p.setBrush(ropColour(dc, b.lbColor));
  } else {
    if (dc->state.bkMode == OPAQUE) {
      p.setBrush(ropColour(dc, dc->state.bkColour));
      p.drawPath(path);
    }
    QBrush hatch(ropColour(dc, b.lbColor), hatchStyle(b.lbHatch));
    p.setBrush(hatch);
  }
  p.drawPath(path);
}

// The part of the device a drawing call can change, in device pixels (inclusive edges): the
// painter's device seen through its transform, narrowed by the clip region. Never smaller than
// what can show, so drawing only inside it changes no pixel.
namespace {

// With no device, or a transform that cannot be inverted, the result is effectively unbounded.
QRect reachableUnder(const DeviceContext* dc, const std::optional<QRegion>& clip) {
  const QPainter& p = *dc->painter;
  const QPaintDevice* device = p.device();
  constexpr int kHuge = 1 << 30;
  const QRect everywhere(QPoint(-kHuge, -kHuge), QPoint(kHuge, kHuge));
  QRect area = device ? QRect(0, 0, device->width(), device->height()) : everywhere;
  // A high-density device is drawn at a scale: its pixel size is the larger, safe, bound.
  const QTransform t = p.combinedTransform();
  if (device && t.type() != QTransform::TxNone) {
    bool invertible = false;
    const QTransform inverse = t.inverted(&invertible);
    // The device rectangle is mapped back into logical coordinates and grown by one pixel on each
    // side to cover rounding.
    area = invertible ? inverse.mapRect(QRectF(area)).toAlignedRect().adjusted(-1, -1, 1, 1)
                      : everywhere;
  }
  if (clip) area &= clip->boundingRect();
  return area;
}

}  // namespace

QRect reachableArea(const DeviceContext* dc) { return reachableUnder(dc, dc->state.clip); }

// Logical coordinates equal device pixels only for the raster engine, a device pixel ratio of 1
// and an identity transform.
bool DrawsDevicePixels(const QPainter& p) {
  const QPaintEngine* engine = p.paintEngine();
  const QPaintDevice* device = p.device();
  return engine && engine->type() == QPaintEngine::Raster && device && device->devicePixelRatio() == 1 &&
         p.combinedTransform().type() == QTransform::TxNone;
}

QRect paintableArea(const DeviceContext* dc) { return paintableArea(dc, dc->state.clip); }

// Narrows the reachable area further by the paint engine's system clip, when one is set.
QRect paintableArea(const DeviceContext* dc, const std::optional<QRegion>& clip) {
  QRect area = reachableUnder(dc, clip);
  const QPaintEngine* engine = dc->painter->paintEngine();
  const QRegion system = engine ? engine->systemClip() : QRegion();
  if (system.isEmpty()) return area;
  // The system clip is in the pixels of the device painted in the end (a window's backing store),
  // where a widget inside the window lies moved by its place in it: its device transform, not its
  // own, maps them.
  const QTransform t = dc->painter->deviceTransform();
  bool invertible = true;
  const QTransform inverse = t.inverted(&invertible);
  if (invertible) area &= inverse.mapRect(QRectF(system.boundingRect())).toAlignedRect().adjusted(-1, -1, 1, 1);
  return area;
}

// Builds an exclusive QRect whatever order the edges come in. Example: (10,5,2,1) gives
// QRect(2,1,8,4).
QRect ExclusiveRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return QRect(l, t, r - l, b - t);
}


// Sizes must be 1..32767. On failure the unique_ptr frees the partly built DC. The image is filled
// before the owned painter begins on it.
HDC CreateMemoryDC(int32_t width, int32_t height, COLORREF fill) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  auto dc = std::make_unique<DeviceContext>();
  dc->image = std::make_unique<QImage>(width, height, QImage::Format_RGB32);
  if (dc->image->isNull()) return nullptr;
  dc->image->fill(ToQColor(fill));
  dc->owned = std::make_unique<QPainter>(dc->image.get());
  dc->painter = dc->owned.get();
  return registerDc(dc.release());
}

// The painter is borrowed and `owned` stays empty. With no image, SetPixel paints through the
// painter and GetPixel and ImageOf refuse the DC.
HDC CreatePainterDC(QPainter* painter, int32_t logPixelsX, int32_t logPixelsY) {
  if (!painter) return nullptr;
  auto* dc = new DeviceContext;
  dc->painter = painter;
  dc->dpiX = logPixelsX;
  dc->dpiY = logPixelsY;
  return registerDc(dc);
}

// A 1x1 memory DC made once; DeleteDC refuses to delete it.
HDC GetScreenDC() {
  static HDC screen = CreateMemoryDC(1, 1);
  return screen;
}

bool DeleteDC(HDC dc) {
  // Gathered rectangles are flushed while the painter still exists. Then the references of the
  // current state and of every saved state are released.
  if (!IsDc(dc) || dc == GetScreenDC()) return false;
  FlushGathered(dc);
  releaseState(dc->state);
  for (auto& s : dc->saved) releaseState(s);
  liveDcs().erase(dc);
  delete dc;
  return true;
}

bool GdiFlush(HDC dc) {
  if (!IsDc(dc)) return false;
  FlushGathered(dc);
  return true;
}

QImage* ImageOf(HDC dc) {
  if (!IsDc(dc) || !dc->image) return nullptr;
  // Flushing first makes the returned image hold all drawing issued so far.
  FlushGathered(dc);
  return dc->image.get();
}

int SaveDC(HDC dc) {
  if (!IsDc(dc)) return 0;
  // The saved copy takes its own references, so its objects cannot be deleted while it is kept.
  // The return is the new depth: 1 for the first save.
  dc->saved.push_back(dc->state);
  retainState(dc->state);
  return int(dc->saved.size());
}

bool RestoreDC(HDC dc, int saved) {
  if (!IsDc(dc)) return false;
  int depth = int(dc->saved.size());
  // Negative values count back from the latest save. Example: at depth 3, -1 targets 3 and -3
  // targets 1.
  int target = saved < 0 ? depth + saved + 1 : saved;
  if (target < 1 || target > depth) return false;
  // States above the target are dropped with their references. The target state then replaces the
  // current one, whose references are released, and its own references pass to it with no extra
  // retain.
  while (int(dc->saved.size()) > target) {
    releaseState(dc->saved.back());
    dc->saved.pop_back();
  }
  releaseState(dc->state);
  dc->state = dc->saved.back();  // its references move into the live state
  dc->saved.pop_back();
  return true;
}

int32_t GetDeviceCaps(HDC dc, int index) {
  if (!IsDc(dc)) return 0;
  switch (index) {
    case LOGPIXELSX: return dc->dpiX;
    case LOGPIXELSY: return dc->dpiY;
    // Without an image, the size of the painter's device is reported.
    case HORZRES: return dc->image ? dc->image->width() : (dc->painter && dc->painter->device() ? dc->painter->device()->width() : 0);
    case VERTRES: return dc->image ? dc->image->height() : (dc->painter && dc->painter->device() ? dc->painter->device()->height() : 0);
    default: return 0;
  }
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!IsDc(dc) || !IsLiveObject(object)) return nullptr;
  HGDIOBJ* slot = nullptr;
  switch (object->kind) {
    case GdiObject::Kind::Pen: slot = &dc->state.pen; break;
    case GdiObject::Kind::Brush: slot = &dc->state.brush; break;
    case GdiObject::Kind::Font: slot = &dc->state.font; break;
    // A region fills no slot: the clip is set and the region's kind comes back cast to a handle.
    case GdiObject::Kind::Region:
      // Selecting a region sets the clipping to a copy of it.
      SelectClipRgn(dc, object);
      return reinterpret_cast<HGDIOBJ>(intptr_t(RegionKind(object->region)));
  }
  HGDIOBJ old = *slot;
  // The new object is retained before the old one is released, so selecting the current object
  // again leaves its count unchanged.
  retain(object);
  releaseObj(old);
  *slot = object;
  return old;
}

HGDIOBJ GetCurrentObject(HDC dc, int kind) {
  if (!IsDc(dc)) return nullptr;
  switch (kind) {
    case OBJ_PEN: return dc->state.pen;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_FONT: return dc->state.font;
    default: return nullptr;
  }
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  if (!IsDc(dc)) return CLR_INVALID;
  // Each setter swaps the new value in and returns the previous one through the parameter.
  std::swap(dc->state.textColour, colour);
  return colour;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  if (!IsDc(dc)) return CLR_INVALID;
  std::swap(dc->state.bkColour, colour);
  return colour;
}

int SetBkMode(HDC dc, int mode) {
  // An invalid mode returns 0 and leaves the state unchanged.
  if (!IsDc(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  std::swap(dc->state.bkMode, mode);
  return mode;
}

uint32_t SetTextAlign(HDC dc, uint32_t align) {
  if (!IsDc(dc)) return 0xFFFFFFFFu;
  std::swap(dc->state.textAlign, align);
  return align;
}

uint32_t GetTextAlign(HDC dc) { return IsDc(dc) ? dc->state.textAlign : 0xFFFFFFFFu; }

int SetPolyFillMode(HDC dc, int mode) {
  if (!IsDc(dc) || (mode != ALTERNATE && mode != WINDING)) return 0;
  std::swap(dc->state.polyFillMode, mode);
  return mode;
}

int SetROP2(HDC dc, int rop) {
  // Only codes from R2_BLACK to R2_WHITE are accepted.
  if (!IsDc(dc) || rop < R2_BLACK || rop > R2_WHITE) return 0;
  std::swap(dc->state.rop, rop);
  return rop;
}

int GetROP2(HDC dc) { return IsDc(dc) ? dc->state.rop : 0; }

// ---------------------------------------------------------------------------------------------
// Drawing

bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* previous) {
  if (!IsDc(dc)) return false;
  if (previous) *previous = dc->state.position;
  dc->state.position = {x, y};
  return true;
}

bool LineTo(HDC dc, int32_t x, int32_t y) {
  if (!IsDc(dc)) return false;
  // Points are counted and the position moves even when R2_NOP draws nothing.
  CountPointsDrawn(2);
  POINT pts[2] = {dc->state.position, {x, y}};
  if (BeginDrawing(dc)) strokePolyline(dc, pts, 2, false);
  dc->state.position = {x, y};
  return true;
}

bool Polyline(HDC dc, const POINT* points, int count) {
  if (!IsDc(dc) || !points || count < 2) return false;
  CountPointsDrawn(count);
  if (BeginDrawing(dc)) strokePolyline(dc, points, count, false);
  return true;
}

bool Polygon(HDC dc, const POINT* points, int count) {
  // Two points are accepted here, unlike CreatePolygonRgn.
  if (!IsDc(dc) || !points || count < 2) return false;
  CountPointsDrawn(count);
  if (!BeginDrawing(dc)) return true;
  // When throughCoverage chooses it, the polygon is drawn by polygonThroughCoverage instead of the
  // path below.
  if (throughCoverage(dc, count)) {
    polygonThroughCoverage(dc, points, count);
    return true;
  }
  HGDIOBJ brush = dc->state.brush;
  QPainterPath path;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  path.addPolygon(poly);
  path.closeSubpath();
  // The fill rule follows the DC's polygon fill mode; the closed outline is then stroked over the
  // fill.
  path.setFillRule(dc->state.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  fillWithBrush(dc, path, brush);
  strokePolyline(dc, points, count, true);
  return true;
}

namespace {

// Border width and the pixel box the border lies in, for a rectangle or an ellipse.
struct Frame {
  int32_t width = 0;  // 0: no border
  QRect outer;        // pixels covered by border and interior together
};

// Computes a shape's border width and outer pixel box from the selected pen, without drawing
// anything.
Frame frameFor(DeviceContext* dc, const QRect& box) {
  HGDIOBJ pen = dc->state.pen;
  Frame f;
  if (!pen || pen->penStyle == PS_NULL) {
    // Without a pen the platform fills one pixel less on the right and bottom.
    f.outer = box.adjusted(0, 0, -1, -1);
    return f;
  }
  f.width = std::max<int32_t>(pen->penWidth, 1);
  // One-pixel and inside-frame pens keep the border within the given box.
  if (f.width == 1 || pen->penStyle == PS_INSIDEFRAME) {
    f.outer = box;
  } else {
    // A wide pen is centred on the outline, which runs through the outermost pixels.
    int32_t grow = f.width / 2;
    // Example: a 20x20 box at (10,10) with a 5-pixel pen: grow is 2, so outer runs from 8 to 31,
    // two pixels past each side.
    f.outer = QRect(box.left() - grow, box.top() - grow, box.width() + f.width - 1, box.height() + f.width - 1);
  }
  return f;
}

}  // namespace

bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!IsDc(dc)) return false;
  QRect box = ExclusiveRect(left, top, right, bottom);
  if (box.isEmpty()) return true;
  Frame f = frameFor(dc, box);
  // The interior is the outer box inset by the border width on every side. Example: outer 8..31
  // with width 5 gives interior 13..26.
  QRect inner = f.width ? f.outer.adjusted(f.width, f.width, -f.width, -f.width) : f.outer;
  // When either gather call accepts the rectangle, it is painted at a later flush and nothing more
  // happens here.
  if (GatherMaskedRectangle(dc, f.outer, inner, f.width)) return true;
  if (GatherOpaqueRectangle(dc, f.outer, inner, f.width)) return true;
  if (!BeginDrawing(dc)) return true;
  QPainter& p = *dc->painter;
  const bool hasInner = inner.isValid() && !inner.isEmpty();
  HGDIOBJ brush = dc->state.brush;
  HGDIOBJ pen = dc->state.pen;
  // Dash styles apply only to one-pixel pens; wider pens are filled solid as a band.
  const bool dashed = f.width == 1 && pen->penStyle >= PS_DASH && pen->penStyle <= PS_DASHDOTDOT;
  // Plain fills of whole pixels need no path: the painter fills integer rectangles directly.
  const bool plain = p.compositionMode() == QPainter::CompositionMode_SourceOver;
  const bool plainFill = plain && brush && brush->kind == GdiObject::Kind::Brush && brush->brush.lbStyle == BS_SOLID;
  const bool plainBorder = plain && f.width && !dashed;
  // Fills that are not plain solid ones go through fillWithBrush before the border is drawn.
  if (hasInner && !plainFill) {
    QPainterPath path;
    path.addRect(inner);
    fillWithBrush(dc, path, brush);
  }
  const QColor fill = plainFill ? ropColour(dc, brush->brush.lbColor) : QColor();
  const QColor border = plainBorder ? ropColour(dc, pen->penColour) : QColor();
  // A null colour pointer tells FillFramedRectangle to skip that part.
  FillFramedRectangle(p, f.outer, inner, plainBorder ? &border : nullptr, plainFill ? &fill : nullptr);
  // Nothing is left to draw when there is no border or the border was already filled as plain.
  if (!f.width || plainBorder) return true;
  if (dashed) {
    POINT pts[4] = {{f.outer.left(), f.outer.top()}, {f.outer.right(), f.outer.top()},
                    {f.outer.right(), f.outer.bottom()}, {f.outer.left(), f.outer.bottom()}};
    strokePolyline(dc, pts, 4, true);
    return true;
  }
  // The odd-even band of outer minus interior paints only the border ring.
  QPainterPath band;
  band.addRect(f.outer);
  if (hasInner) band.addRect(inner);
  band.setFillRule(Qt::OddEvenFill);
  p.setPen(Qt::NoPen);
  p.setBrush(ropColour(dc, pen->penColour));
  p.drawPath(band);
  return true;
}

bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!IsDc(dc)) return false;
  if (!BeginDrawing(dc)) return true;
  QRect box = ExclusiveRect(left, top, right, bottom);
  if (box.isEmpty()) return true;
  Frame f = frameFor(dc, box);
  QRectF outer(f.outer.left(), f.outer.top(), f.outer.width(), f.outer.height());
  QPainterPath fillPath;
  QRectF inner = f.width ? outer.adjusted(f.width, f.width, -f.width, -f.width) : outer;
  QPainter& p = *dc->painter;
  const bool hasInner = inner.width() > 0 && inner.height() > 0;
  if (hasInner) {
    fillPath.addEllipse(inner);
    HGDIOBJ brush = dc->state.brush;
    const bool solid = brush && brush->kind == GdiObject::Kind::Brush && brush->brush.lbStyle == BS_SOLID;
    // The brush colour is read only when the brush is solid. If fillCachedPath does not draw the
    // shape, the general brush fill is used.
    if (!solid || !fillCachedPath(p, {2, int32_t(inner.x()), int32_t(inner.y()), int32_t(inner.width()),
                                      int32_t(inner.height())},
                                  fillPath, ropColour(dc, brush->brush.lbColor)))
      fillWithBrush(dc, fillPath, brush);
  }
  if (f.width) {
    QPainterPath band;
    band.addEllipse(outer);
    if (hasInner) band.addEllipse(inner);
    band.setFillRule(Qt::OddEvenFill);
    const QColor colour = ropColour(dc, dc->state.pen->penColour);
    // The leading number and geometry passed with the band, including the width and whether there
    // is a hole, are given to fillCachedPath together with the path.
    if (!fillCachedPath(p, {3, f.outer.x(), f.outer.y(), f.outer.width(), f.outer.height(), f.width, hasInner ? 1 : 0},
                        band, colour)) {
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      p.drawPath(band);
    }
  }
  return true;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  // Stock brushes are accepted, as IsLiveObject admits them.
  if (!IsDc(dc) || !rect || !IsLiveObject(brush) || brush->kind != GdiObject::Kind::Brush) return 0;
  QRect box = ExclusiveRect(rect->left, rect->top, rect->right, rect->bottom);
  if (box.isEmpty()) return 1;
  if (!dc->painter) return 0;
  // FillRect ignores the raster operation.
  int rop = dc->state.rop;
  dc->state.rop = R2_COPYPEN;
  // With R2_COPYPEN set and the painter checked above, BeginDrawing always proceeds, so its result
  // is not needed.
  BeginDrawing(dc);
  QPainterPath path;
  path.addRect(box);
  fillWithBrush(dc, path, brush);
  // The DC's own raster operation is put back after the fill.
  dc->state.rop = rop;
  return 1;
}

COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF colour) {
  if (!IsDc(dc)) return CLR_INVALID;
  FlushGathered(dc);
  // On a memory DC the pixel is written straight into the image. The owned painter is ended and
  // begun again around the write, which resets its state; BeginDrawing sets the mode and clip
  // again for each later call.
  if (dc->image) {
    if (x < 0 || y < 0 || x >= dc->image->width() || y >= dc->image->height()) return CLR_INVALID;
    // Points outside the clip region are refused, with nothing written.
    if (dc->state.clip && !dc->state.clip->contains(QPoint(x, y))) return CLR_INVALID;
    dc->owned->end();
    dc->image->setPixel(x, y, ToQColor(colour).rgb());
    dc->owned->begin(dc->image.get());
    return colour & 0xFFFFFF;
  }
  if (!dc->painter) return CLR_INVALID;
  int rop = dc->state.rop;
  dc->state.rop = R2_COPYPEN;
  BeginDrawing(dc);
  // A zero-width pen paints a single pixel.
  dc->painter->setPen(QPen(ToQColor(colour), 0));
  dc->painter->drawPoint(x, y);
  dc->state.rop = rop;
  return colour & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int32_t x, int32_t y) {
  // Only memory DCs can be read back; pending gathered rectangles are flushed first.
  if (!IsDc(dc) || !dc->image) return CLR_INVALID;
  FlushGathered(dc);
  if (x < 0 || y < 0 || x >= dc->image->width() || y >= dc->image->height()) return CLR_INVALID;
  return fromQColour(dc->image->pixel(x, y));
}


bool DrawImageStretched(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, const QImage& image) {
  if (!IsDc(dc) || image.isNull()) return false;
  if (!BeginDrawing(dc)) return true;
  // The destination rectangle is normalised and the image is scaled to fill it.
  dc->painter->drawImage(ExclusiveRect(x, y, x + width, y + height), image);
  return true;
}

// Pictures are drawn far more often than they change, so the pictures last decoded are kept with
// a copy of the bytes they came from; one whose block still holds exactly those bytes is not
// decoded again. Comparing bytes costs far less than decoding them, and no write to the block
// can go unnoticed.
bool DecodedPackedDib(HGLOBAL dib, QImage* image, int32_t maxWidth, int32_t maxHeight) {
  // Keeps the exact bytes and size limits a picture was decoded from, together with the decoded
  // image.
  struct Entry {
    QByteArray bytes;
    QImage image;
    int32_t maxWidth, maxHeight;
  };
  constexpr size_t kMaxBytes = size_t(4) << 20;           // larger pictures are not kept
  constexpr size_t kMaxCacheBytes = size_t(48) << 20;
  // Each thread keeps its own cache and total, so no locking is needed.
  thread_local std::unordered_map<HGLOBAL, Entry> cache;
  thread_local size_t cacheBytes = 0;
  auto entryBytes = [](const Entry& e) { return size_t(e.bytes.size()) + size_t(e.image.sizeInBytes()); };
  const size_t size = GlobalSize(dib);
  // Blocks of zero size or over 4 MiB are always decoded afresh and never kept.
  if (!size || size > kMaxBytes) return ImageFromPackedDib(dib, image, maxWidth, maxHeight);
  auto* bytes = static_cast<const char*>(GlobalLock(dib));
  if (!bytes) return false;
  auto it = cache.find(dib);
  // A hit needs the same handle, size and limits, and byte-identical contents.
  if (it != cache.end() && size_t(it->second.bytes.size()) == size && it->second.maxWidth == maxWidth &&
      it->second.maxHeight == maxHeight && std::memcmp(it->second.bytes.constData(), bytes, size) == 0) {
    GlobalUnlock(dib);
    *image = it->second.image;
    return true;
  }
  const bool ok = ImageFromPackedDib(dib, image, maxWidth, maxHeight);
  // A stale entry for this handle is dropped even when decoding then fails.
  if (it != cache.end()) {
    cacheBytes -= entryBytes(it->second);
    cache.erase(it);
  }
  if (ok) {
    // The bytes are copied while the block is still locked.
    Entry entry{QByteArray(bytes, qsizetype(size)), *image, maxWidth, maxHeight};
    // If the new entry would push the total past 48 MiB, the whole cache is emptied rather than
    // evicting single entries.
    if (cacheBytes + entryBytes(entry) > kMaxCacheBytes) {
      cache.clear();
      cacheBytes = 0;
    }
    cacheBytes += entryBytes(entry);
    cache.emplace(dib, std::move(entry));
  }
  GlobalUnlock(dib);
  return ok;
}

bool StretchPackedDib(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HGLOBAL dib) {
  if (!IsDc(dc)) return false;
  // Decoded no larger than it is shown (at least one pixel each way); a larger picture is sampled.
  QImage img;
  if (!DecodedPackedDib(dib, &img, ShownPixels(width), ShownPixels(height))) return false;
  return DrawImageStretched(dc, x, y, width, height, img);
}

}  // namespace plat
