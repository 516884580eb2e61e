/*
 * The base element, which the drawing kinds build on. It keeps a property map, plus fields kept in
 * step with it: visibility, id and group id. It also holds a rect and a list of points in logical
 * page units, and converts them to and from pixels through the view that Wire hands it. Geometric
 * edits work on that rect or on those points and end by limiting and normalizing the rect. Scaling
 * reads a snapshot taken beforehand. Geometry rebased or taken in pixels stays in pixels until
 * RunPendingConversion runs. Save and Load write and read one tagged record per element.
 */
#include "annotation/elements/element.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "annotation/layer.h"
#include "annotation/persist/stream_io.h"
#include "annotation/rect_util.h"
#include "annotation/view.h"
#include "platform/graphics/gdi.h"
#include "platform/ole/ole.h"
#include "platform/windows/window.h"

namespace {

// Record tags: the begin and end tags bracket one element's entries, and the flags tag is followed
// by one 32-bit word of flag bits.
constexpr int32_t kElementBegin = 36756;
constexpr int32_t kElementEnd = 36757;
constexpr int32_t kElementFlags = 36765;
constexpr int64_t kFileTimeEpochOffset = 11644473600LL;  // seconds from 1601 to 1970

// The boolean properties that travel as bits of the flags entry, in bit order.
constexpr int32_t kFlagIds[8] = {PROP_VISIBLE,     PROP_MOVEABLE, PROP_SIZEABLE,       PROP_LOCKED,
                                 PROP_SHOW_HANDLES, PROP_SELECTED, PROP_HIGHLIGHT_FILL, PROP_HIGHLIGHT_BACK};

// A linear search over the eight flag ids; every other id is an ordinary valued property.
bool isFlagId(int32_t id) {
  for (int32_t f : kFlagIds)
    if (f == id) return true;
  return false;
}

}  // namespace

AnnElement::AnnElement(int32_t kind, const AnnPropertyMap& initial) : kind_(kind), properties_(initial) {
  auto it = properties_.find(PROP_VISIBLE);
  // An initial map without PROP_VISIBLE leaves the element visible; only a stored nonzero or a
  // missing entry shows it.
  visible_ = it == properties_.end() || it->second != 0;
  // Tool defaults come from the host and from saved engine settings alike.
  for (auto& [id, value] : properties_)
    if (id == PROP_PEN_WIDTH || isFlagId(id)) value = LimitedValue(id, int32_t(value));
  // The second user string starts out allocated and empty.
  userString2_ = plat::SysAllocString(u"");
}

AnnElement::~AnnElement() {
  plat::SysFreeString(userString_);
  plat::SysFreeString(userString2_);
}

// The stored font goes through SetProperty, so each kind applies it as it would a host's font;
// whether it changed is not used.
void AnnElement::TakeStoredFont(const plat::LOGFONTA& font) {
  bool changed = false;
  SetProperty(PROP_FONT, reinterpret_cast<AnnValue>(&font), &changed);
}

void AnnElement::Wire(AnnLayer* layer, const AnnEngineServices* services) {
  layer_ = layer;
  services_ = services;
  // With no services the point grab size is 0.
  pointGrab_ = services ? services->handleSize : 0;
}

// The map entry is updated only when the element already has one; SetId never adds
// PROP_ELEMENT_ID.
void AnnElement::SetId(int32_t id) {
  id_ = id;
  auto it = properties_.find(PROP_ELEMENT_ID);
  if (it != properties_.end()) it->second = id;
}

// As with SetId, the map mirrors the group id only for elements created with PROP_GROUP_ID.
void AnnElement::SetGroupId(int32_t id) {
  groupId_ = id;
  auto it = properties_.find(PROP_GROUP_ID);
  if (it != properties_.end()) it->second = id;
}

// The stored value is narrowed to 32 bits; an absent id gives the fallback.
int32_t AnnElement::Value(int32_t id, int32_t fallback) const {
  auto it = properties_.find(id);
  return it == properties_.end() ? fallback : int32_t(it->second);
}

// Only an existing PROP_SELECTED entry is written; the element's place in a selection is not
// touched.
void AnnElement::SetSelectedFlag(bool selected) {
  auto it = properties_.find(PROP_SELECTED);
  if (it != properties_.end()) it->second = selected ? 1 : 0;
}

// Unix seconds become 100-nanosecond ticks since 1601: a timeT of 0 gives 11644473600 × 10^7. The
// 32-bit copy keeps the low bits of larger times.
void AnnElement::SetCreationTime(int64_t timeT) {
  timeT_ = int32_t(timeT);
  fileTime_ = (timeT + kFileTimeEpochOffset) * 10000000LL;
}

// ---------------------------------------------------------------------------------------------
// Services

plat::RECT AnnElement::Grown(const plat::RECT& r, int times) const {
  // Without a view the rect comes back unchanged.
  return annInflateRect(r, services_ && services_->view ? services_->view->HandleMargin() * times : 0);
}

// Without an invalidate callback nothing is repainted.
void AnnElement::Invalidate(const plat::RECT* logical) {
  if (services_ && services_->invalidate) services_->invalidate(services_->engine, logical);
}

void AnnElement::InvalidateUnion(const plat::RECT& a, const plat::RECT& b) {
  plat::RECT u = annUnionRect(a, b);
  Invalidate(&u);
}

// Only the two corners convert; without a view the rect is returned still in logical units.
plat::RECT AnnElement::ToPixels(const plat::RECT& r) const {
  plat::POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  if (services_ && services_->view) services_->view->LogicalToPixels(p, p, 2);
  return {p[0].x, p[0].y, p[1].x, p[1].y};
}

plat::RECT AnnElement::ToLogical(const plat::RECT& r) const {
  plat::POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  if (services_ && services_->view) services_->view->PixelsToLogical(p, p, 2);
  return {p[0].x, p[0].y, p[1].x, p[1].y};
}

// The engine builds and selects the brush; without the callback the device context keeps whatever
// brush it had.
void AnnElement::SelectBrush(plat::COLORREF colour, bool hollow, int32_t hatch, plat::COLORREF hatchColour) {
  if (services_ && services_->makeBrush) services_->makeBrush(services_->engine, 0, colour, hollow, hatch, hatchColour);
}

void AnnElement::SelectPen(int32_t width, plat::COLORREF colour, int32_t style) {
  if (services_ && services_->makePen) services_->makePen(services_->engine, width, colour, 0, style);
}

// An unplaced or tracking element, or one whose geometry is still in pixels, cannot be judged from
// rect_, so it is drawn anyway. Otherwise the edges touch inclusively: (10,10,20,20) meets an area
// starting at x 20, but not one whose bottom is 5.
bool AnnElement::MayShowIn(const plat::RECT& area) const {
  if (!placed_ || tracking_ || pendingConversion_) return true;
  const int32_t left = std::min(rect_.left, rect_.right), right = std::max(rect_.left, rect_.right);
  const int32_t top = std::min(rect_.top, rect_.bottom), bottom = std::max(rect_.top, rect_.bottom);
  return left <= area.right && right >= area.left && top <= area.bottom && bottom >= area.top;
}

// Converts the client area's bottom-right corner to logical units; the point fits when it lies at
// or before that corner on both axes.
bool AnnElement::FitsClient(plat::HWND window, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || !window || !services_ || !services_->view) return false;
  plat::RECT client{};
  if (!plat::GetClientRect(window, &client)) return false;
  plat::POINT corner{client.right, client.bottom};
  services_->view->DeviceToLogical(&corner, &corner, 1);
  return corner.x >= x && corner.y >= y;
}

// ---------------------------------------------------------------------------------------------
// Virtual operations with a base behaviour

int32_t AnnElement::OnKeyMessage(plat::HWND, uint32_t, plat::WPARAM, plat::LPARAM) { return ANN_NOT_HANDLED; }
void AnnElement::ResetTracking() {}
void AnnElement::CancelTracking(plat::HWND) {}
void AnnElement::ResetTextState(intptr_t, intptr_t) {}
int32_t AnnElement::GetTextLayoutState() { return 0; }
// The base kind only marks itself live; from then on property changes such as visibility repaint
// its rect.
void AnnElement::MarkDirty() { live_ = true; }
void AnnElement::SetPoints(intptr_t, intptr_t) {}

// A selected element's bounds reach one handle margin further on each side.
void AnnElement::GetBoundsWithHandles(plat::RECT* out) {
  if (!out) return;
  // The handles stand outside the rect by the handle size, which is the margin in logical units.
  *out = Selected() ? Grown(rect_) : rect_;
}

void AnnElement::GrowBy(int32_t dx, int32_t dy) {
  // For point kinds the first point stays put and every other point moves by the offset, so the
  // shape grows away from its first point.
  if (annIsPointKind(kind_)) {
    for (size_t i = 1; i < points_.size(); ++i)
      points_[i] = annLimitPoint({annSaturate(int64_t(points_[i].x) + dx), annSaturate(int64_t(points_[i].y) + dy)});
    RecalcBounds();
  } else {
    // The sums are taken in 64 bits and limited, so that a large offset cannot wrap.
    rect_.right = annLimitCoordinate(int64_t(rect_.right) + dx);
    rect_.bottom = annLimitCoordinate(int64_t(rect_.bottom) + dy);
  }
  // A shrink past the opposite edge leaves the rect inverted until it is normalized here.
  AnnView::NormalizeRect(&rect_);
}

void AnnElement::ScaleToRect(double, double, const plat::RECT& o, const plat::RECT& n, int32_t handle, int32_t) {
  double ow = double(o.right) - o.left, oh = double(o.bottom) - o.top;
  // The old and new rects are in pixels. From 0..100 to 0..200, sx is 2, and a point at x 30 lands
  // at trunc(60.5) = 60.
  double sx = (double(n.right) - n.left) / ow, sy = (double(n.bottom) - n.top) / oh;
  // A rect without width or height cannot be scaled from: the element keeps its geometry.
  if (!std::isfinite(sx) || !std::isfinite(sy)) return;
  // When the new rect ends at or before the old one's start, the geometry is first mirrored within
  // the old rect.
  bool flipX = o.left >= n.right, flipY = o.top >= n.bottom;
  if (annIsPointKind(kind_)) {
    // Point kinds scale only from a snapshot; without BeginScaleSnapshot the call changes nothing.
    if (!hasSnapshot_) return;
    points_.clear();
    for (plat::POINT p : snapshotPoints_) {
      if (services_ && services_->view) services_->view->LogicalToPixels(&p, &p, 1);
      // Mirrors within the old rect: within 0..100, x 10 becomes 89.
      if (flipX) p.x = o.left + o.right - p.x - 1;
      if (flipY) p.y = o.top + o.bottom - p.y - 1;
      // Handles 0 to 5 scale the x axis, and handles 0 to 3, 6 and 7 scale y; on any other axis a
      // point keeps its coordinate.
      bool scaleX = handle >= 0 && handle <= 5, scaleY = (handle >= 0 && handle <= 3) || handle == 6 || handle == 7;
      // A host's rect can be far larger than the one scaled from: the sums saturate, and the
      // points stay within the sound range of the page.
      if (scaleX) p.x = annTruncSaturated((double(p.x) - o.left) * sx + 0.5 + n.left);
      if (scaleY) p.y = annTruncSaturated((double(p.y) - o.top) * sy + 0.5 + n.top);
      if (services_ && services_->view) services_->view->PixelsToLogical(&p, &p, 1);
      points_.push_back(annLimitPoint(p));
    }
    RecalcBounds();
  } else {
    // The width and height are measured before any flip, and the new size is set from them
    // separately from the new position.
    plat::RECT r = ToPixels(hasSnapshot_ ? snapshotRect_ : rect_);
    double w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    if (flipX) {
      int32_t l = annSaturate(int64_t(o.left) + o.right - r.left - 1);
      int32_t rr = annSaturate(int64_t(o.left) + o.right - r.right - 1);
      r.left = l;
      r.right = rr;
    }
    if (flipY) {
      int32_t t = annSaturate(int64_t(o.top) + o.bottom - r.top - 1);
      int32_t b = annSaturate(int64_t(o.top) + o.bottom - r.bottom - 1);
      r.top = t;
      r.bottom = b;
    }
    AnnView::NormalizeRect(&r);
    plat::RECT s;
    // With r.left at 30, width 40, o.left 0, sx 1.5 and n.left 10, s.left is 55 and s.right is 55
    // + 60 = 115.
    s.left = annTruncSaturated(std::trunc((double(r.left) - o.left) * sx) + n.left);
    s.top = annTruncSaturated(std::trunc((double(r.top) - o.top) * sy) + n.top);
    s.right = annTruncSaturated(double(s.left) + std::trunc(w * sx));
    s.bottom = annTruncSaturated(double(s.top) + std::trunc(h * sy));
    rect_ = annLimitRect(ToLogical(s));
  }
  AnnView::NormalizeRect(&rect_);
}

namespace {

// Mirrors two page edges within the displayed extent (device pixels) of their axis.
void mirrorEdges(int32_t* a, int32_t* b, int32_t extent) {
  // With no view the extent is 0 and the edges stay where they are.
  if (extent <= 0) return;
  for (int32_t* edge : {a, b}) {
    // Logical to pixel, mirrored as extent − 1 − px, then back: with an extent of 1000, pixel 100
    // becomes 899.
    int32_t px = annMulDiv(*edge, extent, ANN_LOGICAL_SPAN);
    *edge = annLimitCoordinate(annMulDiv(annSaturate(int64_t(extent) - 1 - px), ANN_LOGICAL_SPAN, extent));
  }
}

}  // namespace

// Mirroring swaps the order of the edges, so the rect is normalized afterwards.
void AnnElement::MirrorLeftRight(int32_t, int32_t) {
  mirrorEdges(&rect_.left, &rect_.right, services_ && services_->view ? services_->view->DisplayedWidth() : 0);
  AnnView::NormalizeRect(&rect_);
}

void AnnElement::MirrorTopBottom(int32_t, int32_t) {
  mirrorEdges(&rect_.top, &rect_.bottom, services_ && services_->view ? services_->view->DisplayedHeight() : 0);
  AnnView::NormalizeRect(&rect_);
}

// The degrees are truncated to an integer, and only quarter turns move the rect: 89.9 leaves it in
// place. A 90° turn takes (10,20,30,40) to (20, S−30, 40, S−10). Every angle still ends with the
// rect limited and normalized.
void AnnElement::Rotate(int32_t, int32_t, float degrees) {
  constexpr int32_t S = ANN_LOGICAL_SPAN;
  int32_t angle = int32_t(degrees);
  plat::RECT r = rect_;
  if (angle == 90 || angle == -270)
    r = {rect_.top, S - rect_.right, rect_.bottom, S - rect_.left};
  else if (angle == 180 || angle == -180)
    r = {S - rect_.left - 1, S - rect_.top - 1, S - rect_.right - 1, S - rect_.bottom - 1};
  else if (angle == 270 || angle == -90)
    r = {S - rect_.bottom, rect_.left, S - rect_.top, rect_.right};
  // An element off the page may turn to just past the sound range: it stops at its edge.
  rect_ = annLimitRect(r);
  AnnView::NormalizeRect(&rect_);
}

// Within a pixel box, x becomes box.left + box.right − x − 1; the sum is taken in 64 bits and
// saturated.
void AnnElement::FlipLeftRightInRect(const plat::RECT& box) {
  plat::RECT r = ToPixels(rect_);
  r.left = annSaturate(int64_t(box.left) + box.right - r.left - 1);
  r.right = annSaturate(int64_t(box.left) + box.right - r.right - 1);
  AnnView::NormalizeRect(&r);
  rect_ = annLimitRect(ToLogical(r));
}

// Normalizes rect_ first, then mirrors the top and bottom within the box, as its left-right
// counterpart does for x.
void AnnElement::FlipTopBottomInRect(const plat::RECT& box) {
  AnnView::NormalizeRect(&rect_);
  plat::RECT r = ToPixels(rect_);
  r.top = annSaturate(int64_t(box.top) + box.bottom - r.top - 1);
  r.bottom = annSaturate(int64_t(box.top) + box.bottom - r.bottom - 1);
  AnnView::NormalizeRect(&r);
  rect_ = annLimitRect(ToLogical(r));
}

// ---------------------------------------------------------------------------------------------
// Properties

AnnValue AnnElement::GetProperty(int32_t id, bool* found) {
  if (found) *found = true;
  // The user string is answered with a new allocated copy, which the caller then owns.
  if (id == PROP_USER_STRING) return reinterpret_cast<AnnValue>(plat::SysAllocFromU16(plat::SysToU16(userString_)));
  if (id == PROP_GROUP_ID) return groupId_;
  auto it = properties_.find(id);
  // An id the element lacks answers 0, with found set to false.
  if (it == properties_.end()) {
    if (found) *found = false;
    return 0;
  }
  return it->second;
}

// Only the paths that succeed report changed, and they do so even when the value is the same. An
// id the element was not created with is refused with ERR_NO_PROPERTY.
int32_t AnnElement::SetProperty(int32_t id, AnnValue value, bool* changed) {
  if (changed) *changed = false;
  auto mark = [&] {
    if (changed) *changed = true;
    return ANN_OK;
  };
  switch (id) {
    case PROP_RECT: {
      auto* r = reinterpret_cast<const plat::RECT*>(value);
      if (!r) return ERR_BAD_VALUE;
      rect_ = annLimitRect(*r);
      return mark();
    }
    case PROP_HIGHLIGHT_BACK:
    // Switching either highlight on sets the back style to 3. Switching it off turns a 3 back to
    // 2, and any other style is kept.
    case PROP_HIGHLIGHT_FILL: {
      auto it = properties_.find(id);
      if (it == properties_.end()) return ERR_NO_PROPERTY;
      it->second = int32_t(value) != 0 ? 1 : 0;
      auto style = properties_.find(PROP_BACK_STYLE);
      if (style != properties_.end()) {
        if (int32_t(value) != 0 && style->second != 3) style->second = 3;
        else if (int32_t(value) == 0 && style->second == 3) style->second = 2;
      }
      return mark();
    }
    // Visibility is accepted even without a map entry, since visible_ is kept apart from the map.
    case PROP_VISIBLE:
      visible_ = int32_t(value) != 0;
      if (properties_.count(PROP_VISIBLE)) properties_[PROP_VISIBLE] = visible_ ? 1 : 0;
      if (live_) Invalidate(&rect_);
      return mark();
    case PROP_HATCH_STYLE: {
      auto it = properties_.find(id);
      if (it == properties_.end()) return ERR_NO_PROPERTY;
      int32_t v = int32_t(value);
      // Besides HATCH_NONE, only 0 to 5 pass: a negative value casts to a huge unsigned number and
      // is refused.
      if (v != HATCH_NONE && uint32_t(v) > 5) return ERR_BAD_VALUE;
      it->second = v;
      return mark();
    }
    case PROP_USER_STRING:
    case PROP_USER_STRING2: {
      plat::BSTR& target = id == PROP_USER_STRING ? userString_ : userString2_;
      auto* text = reinterpret_cast<const char16_t*>(value);
      // A null text is stored as an empty string.
      if (!plat::SysReAllocString(&target, text ? text : u"")) return ERR_NO_MEMORY;
      return mark();
    }
    default: {
      auto it = properties_.find(id);
      if (it == properties_.end()) return ERR_NO_PROPERTY;
      it->second = LimitedValue(id, int32_t(value));
      // The field takes the group id as well, so GetProperty, which reads groupId_, answers the
      // new value.
      if (id == PROP_GROUP_ID) groupId_ = int32_t(value);
      return mark();
    }
  }
}

int32_t AnnElement::LimitedValue(int32_t id, int32_t value) {
  // Clamps pen widths to ±kAnnPenWidthLimit. Flags become 0 or 1, so 7 is stored as 1; other
  // values pass unchanged.
  if (id == PROP_PEN_WIDTH) return std::clamp(value, -kAnnPenWidthLimit, kAnnPenWidthLimit);
  // A flag is stored as one bit of the record: it holds 0 or 1 from the start, as it reads back.
  return isFlagId(id) ? (value != 0 ? 1 : 0) : value;
}

int32_t AnnElement::GetPropertyEx(int32_t id, AnnValue* out) {
  switch (id) {
    case PROP_RECT: {
      RunPendingConversion();
      // For the rect, *out carries the address of a RECT to fill; the geometry is made logical
      // first.
      auto* r = out ? reinterpret_cast<plat::RECT*>(*out) : nullptr;
      if (r) *r = rect_;
      return ANN_OK;
    }
    case PROP_POINT_COUNT:
      // Kinds that are not element kinds answer ANN_OK without writing out.
      if (!annIsElementKind(kind_)) return ANN_OK;
      if (out)
        *out = (kind_ == TOOL_POLYGON || kind_ == TOOL_POLYLINE || kind_ == TOOL_FREEHAND) ? AnnValue(points_.size())
                                                                                           : 2;
      return ANN_OK;
    case PROP_VISIBLE:
      if (out) *out = visible_ ? 1 : 0;
      return ANN_OK;
    case PROP_CREATION_TIME: {
      auto* v = out ? reinterpret_cast<plat::VARIANT*>(*out) : nullptr;
      if (v) {
        // Days since 30 December 1899, to the millisecond as a system time holds it.
        int64_t ms = fileTime_ / 10000 - kFileTimeEpochOffset * 1000;
        v->vt = plat::VT_DATE;
        v->date = double(ms) / 86400000.0 + 25569.0;
      }
      return ANN_OK;
    }
    case PROP_TYPE:
      if (out) *out = kind_;
      return ANN_OK;
    case PROP_GROUP_ID:
      if (out) *out = groupId_;
      return ANN_OK;
    case PROP_CREATION_TIME_T:
      if (out) *out = timeT_;
      return ANN_OK;
    case PROP_USER_STRING:
    case PROP_USER_STRING2: {
      plat::BSTR copy = plat::SysAllocFromU16(plat::SysToU16(id == PROP_USER_STRING ? userString_ : userString2_));
      if (!copy) return ERR_NO_MEMORY;
      if (out) *out = reinterpret_cast<AnnValue>(copy);
      else plat::SysFreeString(copy);
      return ANN_OK;
    }
    default: {
      auto it = properties_.find(id);
      if (it == properties_.end()) return ERR_NO_PROPERTY;
      if (out) *out = it->second;
      return ANN_OK;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Points, snapshots, pending conversion

int32_t AnnElement::GetPoint(int32_t index, plat::POINT* out) {
  // Points are answered in pixels; kinds that are not element kinds answer ANN_OK without writing
  // out.
  if (!annIsElementKind(kind_)) return ANN_OK;
  plat::POINT p;
  // The line's two points are its ends, not the corners of its bounds: a line running up to the
  // right would otherwise read back as one running down.
  if (annIsPointKind(kind_)) {
    if (index < 0 || size_t(index) >= points_.size()) return ERR_BAD_POINT_INDEX;
    p = points_[size_t(index)];
  } else {
    if (index < 0 || index > 1) return ERR_BAD_POINT_INDEX;
    RunPendingConversion();
    p = index == 0 ? plat::POINT{rect_.left, rect_.top} : plat::POINT{rect_.right, rect_.bottom};
  }
  if (services_ && services_->view) services_->view->LogicalToPixels(&p, &p, 1);
  if (out) *out = p;
  return ANN_OK;
}

int32_t AnnElement::SetPoint(int32_t index, plat::POINT in) {
  if (!annIsElementKind(kind_)) return ANN_OK;
  plat::POINT p = in;
  if (services_ && services_->view) services_->view->PixelsToLogical(&p, &p, 1);
  // The point is converted and limited before its index is checked.
  p = annLimitPoint(p);
  if (annIsPointKind(kind_)) {
    if (index < 0 || size_t(index) >= points_.size()) return ERR_BAD_POINT_INDEX;
    points_[size_t(index)] = p;
    RecalcBounds();
  } else {
    if (index < 0 || index > 1) return ERR_BAD_POINT_INDEX;
    RunPendingConversion();
    if (index == 0) {
      rect_.left = p.x;
      rect_.top = p.y;
    } else {
      rect_.right = p.x;
      rect_.bottom = p.y;
    }
    AnnView::NormalizeRect(&rect_);
  }
  // Only the new rect is invalidated.
  Invalidate(&rect_);
  return ANN_OK;
}

// ScaleToRect starts every call from this saved geometry, so repeated scaling steps during one
// drag all start from the same geometry.
void AnnElement::BeginScaleSnapshot() {
  snapshotRect_ = rect_;
  snapshotPoints_ = points_;
  hasSnapshot_ = true;
}

// The points' memory is released; the saved rect stays but goes unread once the flag is cleared.
void AnnElement::EndScaleSnapshot() {
  snapshotPoints_.clear();
  snapshotPoints_.shrink_to_fit();
  hasSnapshot_ = false;
}

// Geometry is moved into pixels relative to the offset (a pixel left of 150 less an offset of 100
// becomes 50) and left pending, so the next RunPendingConversion turns it back into logical units.
void AnnElement::RebaseToPixels(int32_t offsetX, int32_t offsetY) {
  RunPendingConversion();
  plat::RECT r = ToPixels(rect_);
  auto less = [](int32_t v, int32_t offset) { return annSaturate(int64_t(v) - offset); };
  rect_ = {less(r.left, offsetX), less(r.top, offsetY), less(r.right, offsetX), less(r.bottom, offsetY)};
  for (plat::POINT& p : points_) {
    if (services_ && services_->view) services_->view->LogicalToPixels(&p, &p, 1);
    p = {less(p.x, offsetX), less(p.y, offsetY)};
  }
  pendingConversion_ = true;
}

// The rect and points are taken as pixels, unlimited; the conversion to logical units waits for
// RunPendingConversion.
void AnnElement::TakeGeometryInPixels(const plat::RECT& rect, const std::vector<plat::POINT>* points) {
  rect_ = rect;
  if (points) points_ = *points;
  pendingConversion_ = true;
}

void AnnElement::RunPendingConversion() {
  if (!pendingConversion_) return;
  // The flag is cleared before converting, so a nested call converts nothing a second time.
  pendingConversion_ = false;
  rect_ = annLimitRect(ToLogical(rect_));
  if (services_ && services_->view && !points_.empty())
    services_->view->PixelsToLogical(points_.data(), points_.data(), int(points_.size()));
  for (plat::POINT& p : points_) p = annLimitPoint(p);
  // Point kinds take their bounds from the converted points rather than from the converted rect.
  if (annIsPointKind(kind_)) RecalcBounds();
}

// ---------------------------------------------------------------------------------------------
// The element record

void AnnElement::WriteProperty(AnnStreamWriter& out, int32_t id) {
  // Each entry is its id and then its data. Empty user strings and a group id of 0 write nothing
  // at all.
  switch (id) {
    case PROP_RECT:
      out.I32(id);
      // The rect goes out as the raw bytes of a RECT.
      out.Bytes(&rect_, sizeof rect_);
      break;
    case PROP_USER_STRING:
    case PROP_USER_STRING2: {
      plat::BSTR s = id == PROP_USER_STRING ? userString_ : userString2_;
      if (s && plat::SysStringLen(s) > 0) {
        out.I32(id);
        out.String(s);
      }
      break;
    }
    case PROP_TEXT:
    case PROP_FONT:
    case PROP_IMAGE:
      break;  // held by the kinds that have them; they write these themselves
    case PROP_CREATION_TIME:
      out.I32(id);
      out.Bytes(&fileTime_, 8);
      break;
    case PROP_CREATION_FILETIME:
      out.I32(id);
      out.Bytes(&fileTime2_, 8);
      break;
    case PROP_POINTS:
      out.I32(id);
      out.U32(uint32_t(points_.size()));
      // A count precedes the raw points, so an empty list is just the count 0.
      if (!points_.empty()) out.Bytes(points_.data(), uint32_t(points_.size() * sizeof(plat::POINT)));
      break;
    case PROP_GROUP_ID:
      if (groupId_ != 0) {
        out.I32(id);
        out.I32(groupId_);
      }
      break;
    case PROP_ELEMENT_ID:
      out.I32(id);
      out.I32(id_);
      break;
    case PROP_CREATION_TIME_T:
      out.I32(id);
      out.I32(timeT_);
      break;
    default:
      out.I32(id);
      out.I32(Value(id));
      break;
  }
}

int32_t AnnElement::Save(AnnStreamWriter& out) {
  // The layer has converted and settled every element before its records are written.
  if (!out.I32(kElementBegin)) return ERR_STREAM;
  // Visibility needs both the map entry and visible_. The other bits copy the map, so that visible
  // with locked on writes 1 | 8 = 9.
  uint32_t bits = 0;
  for (int i = 0; i < 8; ++i) {
    int32_t id = kFlagIds[i];
    bool on = id == PROP_VISIBLE ? (Has(id) && visible_) : Value(id) != 0;
    if (on) bits |= 1u << i;
  }
  out.I32(kElementFlags);
  out.U32(bits);
  for (const auto& entry : properties_)
    if (!isFlagId(entry.first)) WriteProperty(out, entry.first);
  out.I32(kElementEnd);
  // The individual writes go unchecked; the result comes from out.Good() after the end tag.
  return out.Good() ? ANN_OK : ERR_STREAM;
}

// Entries are read until the end tag. A short read returns ERR_STREAM and keeps whatever was read
// up to then. AfterRead runs only once the record is complete.
int32_t AnnElement::Load(AnnStreamReader& in) {
  int32_t tag = 0;
  if (!in.I32(&tag) || tag != kElementBegin) return ERR_STREAM;
  for (;;) {
    if (!in.I32(&tag)) return ERR_STREAM;
    if (tag == kElementEnd) {
      AfterRead();
      return ANN_OK;
    }
    bool changed = false;
    switch (tag) {
      case kElementFlags: {
        uint32_t bits = 0;
        if (!in.U32(&bits)) return ERR_STREAM;
        // Bit 0 always sets visible_; the other bits reach only the properties the element has.
        visible_ = (bits & 1) != 0;
        if (Has(PROP_VISIBLE)) properties_[PROP_VISIBLE] = visible_ ? 1 : 0;
        for (int i = 1; i < 8; ++i)
          if (Has(kFlagIds[i])) properties_[kFlagIds[i]] = (bits >> i) & 1;
        break;
      }
      case PROP_RECT: {
        plat::RECT r;
        if (!in.Rect(&r)) return ERR_STREAM;
        SetProperty(PROP_RECT, reinterpret_cast<AnnValue>(&r), &changed);
        break;
      }
      case PROP_TEXT:
      case PROP_USER_STRING:
      case PROP_USER_STRING2: {
        plat::BSTR s = nullptr;
        if (!in.String(&s)) return ERR_STREAM;
        // The read string itself becomes the user string, while the text and the second string are
        // copied by SetProperty and then freed here.
        if (tag == PROP_USER_STRING) {
          plat::SysFreeString(userString_);
          userString_ = s;
        } else {
          SetProperty(tag, reinterpret_cast<AnnValue>(s), &changed);
          plat::SysFreeString(s);
        }
        break;
      }
      case PROP_FONT: {
        plat::LOGFONTA font;
        if (!in.Font(&font)) return ERR_STREAM;
        TakeStoredFont(font);
        break;
      }
      case PROP_IMAGE: {
        uint32_t bytes = 0;
        if (!in.Count(&bytes, 1)) return ERR_STREAM;
        if (bytes == 0) break;
        plat::HGLOBAL block = plat::GlobalAlloc(plat::GHND, bytes);
        if (!block) return ERR_STREAM;
        void* data = plat::GlobalLock(block);
        bool ok = data && in.Bytes(data, bytes);
        plat::GlobalUnlock(block);
        // A picture the kind refuses (one that claims more than it holds) refuses the record.
        const int32_t taken = ok ? SetProperty(PROP_IMAGE, reinterpret_cast<AnnValue>(block), &changed) : ERR_STREAM;
        plat::GlobalFree(block);
        if (taken == ERR_BAD_VALUE || taken == ERR_STREAM) return taken;
        break;
      }
      case PROP_TEXT_ORIENTATION: {
        // Through the kind: its font turns with the orientation.
        int32_t v = 0;
        if (!in.I32(&v)) return ERR_STREAM;
        // Read even when the element lacks it, so that the stream stays in step.
        if (Has(tag)) SetProperty(tag, v, &changed);
        break;
      }
      case PROP_SELECTED: {
        int32_t v = 0;
        if (!in.I32(&v)) return ERR_STREAM;
        // A stored 0 leaves the selected flag as it is.
        if (v != 0) SetProperty(PROP_SELECTED, v, &changed);
        break;
      }
      case PROP_CREATION_TIME:
        if (!in.Bytes(&fileTime_, 8)) return ERR_STREAM;
        break;
      case PROP_CREATION_FILETIME:
        if (!in.Bytes(&fileTime2_, 8)) return ERR_STREAM;
        break;
      case PROP_CREATION_TIME_T:
        if (!in.I32(&timeT_)) return ERR_STREAM;
        break;
      case PROP_GROUP_ID:
        if (!in.I32(&groupId_)) return ERR_STREAM;
        // Mirrors the read group id into the map entry.
        SetGroupId(groupId_);
        break;
      case PROP_ELEMENT_ID: {
        int32_t id = 0;
        if (!in.I32(&id)) return ERR_STREAM;
        SetId(id);
        break;
      }
      case PROP_POINTS: {
        std::vector<plat::POINT> points;
        if (!in.Points(&points)) return ERR_STREAM;
        points_ = std::move(points);
        // Bounds come from the points that were read.
        RecalcBounds();
        break;
      }
      default: {
        int32_t v = 0;
        if (!in.I32(&v)) return ERR_STREAM;
        auto it = properties_.find(tag);
        // An unknown tag costs four bytes; it is kept, limited, only if the element has that
        // property.
        if (it != properties_.end()) it->second = LimitedValue(tag, v);
        break;
      }
    }
  }
}
