/*
 * The stamp element. At the first left press it calls the host's placing callback, takes the stamp
 * tool's text from the layer, grows its rect from the click to fit that text, and places itself on
 * the layer. After that, presses and drags go to the rectangle base. Text, font and auto-size
 * changes set sizePending_. SizeToTextIfPending, run from SetProperty, Draw and Settle, resizes
 * only a placed stamp whose auto-size value is exactly 1. Draw paints the frame and background
 * through the base, lays the text out again when the layout is stale or the zoom moved, and draws
 * the lines inside the pen.
 */
#include "annotation/elements/stamp_element.h"

#include <algorithm>

#include "annotation/font_cache.h"
#include "annotation/layer.h"
#include "annotation/rect_util.h"
#include "annotation/view.h"
#include "platform/graphics/gdi.h"
#include "platform/ole/ole.h"

AnnStampElement::AnnStampElement(int32_t kind, const AnnPropertyMap& initial) : AnnTextKind(kind, initial, true) {}

// A pen of width w keeps the text w + 1 in from the frame, so a pen of 3 gives a margin of 4; with
// no pen there is no margin.
int32_t AnnStampElement::Margin() const {
  const int32_t w = Value(PROP_PEN_WIDTH);
  return w > 0 ? w + 1 : 0;
}

void AnnStampElement::Layout(bool sizeToText) {
  if (!services_ || !services_->view || !services_->fontCache) return;
  AnnView& view = *services_->view;
  const int32_t margin = Margin(), pen = Value(PROP_PEN_WIDTH);
  const bool sideways = Sideways();
  int32_t maxWidth = -1;
  if (!sizeToText) {
    plat::RECT d = view.RectLogicalToDevice(rect_);
    // The room is measured along the text: the device height for a sideways stamp, else the width,
    // less the pen and the margin on both sides, and never below zero. For a rect 200 wide with
    // pen 3 and margin 4: 200 - 6 - 8 = 186.
    maxWidth = std::max((sideways ? d.bottom - d.top : d.right - d.left) - 2 * pen - 2 * margin, 0);
  }
  LayoutLines(margin, maxWidth, false);
  if (!sizeToText || lines_.empty()) return;
  int32_t along = 0, across = 0;
  LinesExtent(&along, &across);
  // The margins on both sides keep the text clear of the frame.
  int32_t w = along + 2 * margin, h = across + 2 * margin;
  // w and h are measured along and across the text; for a sideways stamp they swap so that w stays
  // the rect's device width.
  if (sideways) std::swap(w, h);
  if (!ResizeToDevice(w, h)) return;
  // The lines of the turned orientations are placed from the far edges: place them again.
  LayoutLines(margin, -1, false);
}

int32_t AnnStampElement::SetProperty(int32_t id, AnnValue value, bool* changed) {
  if (changed) *changed = false;
  int32_t result = ANN_OK;
  switch (id) {
    case PROP_PEN_WIDTH:
      layoutValid_ = false;
      return AnnRectElement::SetProperty(id, value, changed);
    case PROP_TEXT:
    case PROP_FONT:
      // A null font value is accepted and changes nothing.
      if (id == PROP_FONT && !value) return ANN_OK;
      SetTextProperty(id, value, changed, &result);
      // Any nonzero auto-size marks the resize as pending, but SizeToTextIfPending acts only when
      // the value is 1.
      if (Value(PROP_AUTO_SIZE) != 0) sizePending_ = true;
      if (live_) Invalidate(&rect_);
      SizeToTextIfPending();
      return result;
    case PROP_AUTO_SIZE:
      result = AnnRectElement::SetProperty(id, value, changed);
      SizeToTextIfPending();
      return result;
    default:
      if (SetTextProperty(id, value, changed, &result)) return result;
      return AnnRectElement::SetProperty(id, value, changed);
  }
}

void AnnStampElement::BeginTracking(plat::HWND window, int32_t x, int32_t y) {
  if (placed_) {
    AnnRectElement::BeginTracking(window, x, y);
    return;
  }
  if (!services_ || !services_->fontCache) return;
  // The callback runs before the text is read, so a text the host sets inside it is the one
  // stamped.
  if (services_->stampPlacing) services_->stampPlacing(services_->engine);
  // The host may have changed the stamp tool's text inside the callback: that text is the one
  // placed.
  if (layer_) {
    AnnValue v = 0;
    if (layer_->GetToolDefault(TOOL_STAMP, PROP_TEXT, &v) == ANN_OK && v) {
      auto s = reinterpret_cast<plat::BSTR>(v);
      text_ = plat::SysToU16(s);
      plat::SysFreeString(s);
    }
  }
  if (text_.empty()) return;
  // The rect starts as a single point at the click, limited to the sound range; Layout(true) then
  // grows it from that corner to the text.
  rect_ = annLimitRect({x, y, x, y});
  SyncTrackingToRect();
  Layout(true);
  // Layout(true) has just sized the stamp, so no resize is left pending.
  sizePending_ = false;
  if (layer_) annPlaceElement(layer_, this);
}

int32_t AnnStampElement::OnMouseMessage(plat::HWND window, uint32_t message, plat::WPARAM wParam, int32_t x, int32_t y,
                                        int32_t* eventCode) {
  switch (message) {
    case plat::WM_SETCURSOR:
      return ANN_NOT_HANDLED;
    case plat::WM_MOUSEMOVE:
      AnnRectElement::OnMouseMessage(window, message, wParam, x, y, eventCode);
      // A handle drag reshapes the rect, so the text is laid out again at the next draw.
      if (DragHandle() != -1) layoutValid_ = false;
      else if (services_ && services_->chooseCursor) services_->chooseCursor(services_->engine, kind_, 0);
      return ANN_NOT_HANDLED;
    case plat::WM_LBUTTONDOWN:
      if (!tracking_) BeginTracking(window, x, y);
      return ANN_NOT_HANDLED;
    case plat::WM_LBUTTONUP:
      if (tracking_) EndTracking(window, x, y);
      return ANN_NOT_HANDLED;
    default:
      return ANN_NOT_HANDLED;
  }
}

void AnnStampElement::SizeToTextIfPending() {
  if (!placed_ || text_.empty() || !sizePending_ || Value(PROP_AUTO_SIZE) != 1) return;
  RunPendingConversion();
  Layout(true);
  sizePending_ = false;
}

int32_t AnnStampElement::Draw(plat::HDC dc, intptr_t v1, intptr_t v2, intptr_t v3, intptr_t v4, intptr_t v5,
                              intptr_t v6) {
  if (!dc || !services_ || !services_->view) return ANN_NOT_HANDLED;
  AnnView& view = *services_->view;
  SizeToTextIfPending();
  AnnRectElement::Draw(dc, v1, v2, v3, v4, v5, v6);
  if (text_.empty()) return 1;
  // The layout is redone when it was invalidated or was made at a different horizontal zoom.
  if (!layoutValid_ || layoutZoom_ != view.ZoomX()) Layout(false);
  if (!placed_ || lines_.empty()) return 1;
  plat::RECT d = view.RectLogicalToDevice(rect_);
  int32_t pen = 0;
  // The pen width is turned into device pixels at the current zoom for the text's inset.
  view.ZoomLength(Value(PROP_PEN_WIDTH), &pen, nullptr);
  int32_t room = 0;
  int saved = BeginText(dc, d, pen, &room);
  DrawLines(dc, d, Margin(), room, 0);
  plat::RestoreDC(dc, saved);
  return 1;
}
