/*
 * Hosts the annotation layers, the view that maps between logical and device coordinates, and the
 * host's callbacks and cookie. Layers reach back into the engine only through the services table,
 * whose entries are the relay functions below. The constructor sets up fonts, handle sizes,
 * clipboard formats and the helper window. Initialise then binds the host window and tool
 * defaults. Message, key and draw calls from the host go through guarded wrappers to the current
 * layer or to every layer. Each call first refreshes the view geometry, and drawing objects are
 * created and freed between BeginDraw and EndDraw.
 */
#include "annotation/engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include "annotation/engine_guard.h"
#include "annotation/layer.h"
#include "annotation/palette_window.h"
#include "annotation/popup_menu.h"
#include "platform/graphics/gdi.h"
#include "platform/ole/ole.h"
#include "platform/windows/window.h"

using namespace ann_detail;

namespace {

// runMouse forwards only these codes to the host's run-mouse callback; any other code returns 0
// without calling it.
constexpr int32_t kRunModeCodes[] = {EVT_RUN_CLICK, EVT_RUN_BUTTON_DOWN, EVT_RUN_BUTTON_UP, EVT_RUN_DBLCLICK,
                                     EVT_RUN_MOUSE_MOVE};

// NotifyHost's filter: only these event codes reach the host's event callback, and every other
// code is answered with 0.
bool isReportedEvent(int32_t code) {
  switch (code) {
    case EVT_ELEMENT_ADDED:
    case EVT_ELEMENT_CHANGED:
    case EVT_ELEMENT_DELETED:
    case EVT_ELEMENT_SELECTED:
    case EVT_SELECTION_CHANGED:
    case EVT_ELEMENT_CLICKED:
    case EVT_TOOL_CHANGED:
    case EVT_TEXT_EDIT_BEGIN:
    case EVT_TEXT_EDIT_END:
    case EVT_TOOL_BUTTON_RCLICK:
    case EVT_GROUP_SELECTED:
      return true;
    default:
      return false;
  }
}

// The zero-initialised struct keeps the last face-name character as the terminator, since at most
// LF_FACESIZE-1 characters are copied; every tool font starts 15 units high.
plat::LOGFONTA makeToolFont(const char* face) {
  plat::LOGFONTA f{};
  f.lfHeight = 15;
  std::strncpy(f.lfFaceName, face, plat::LF_FACESIZE - 1);
  return f;
}

// Equal extents give exactly 1, which the view takes as "not zoomed".
float axisScale(int64_t numerator, int64_t denominator) { return float(numerator) / float(denominator); }

// The extent of a rect's side, which a host may give from one end of the int range to the other.
int64_t extent(int32_t from, int32_t to) { return int64_t(to) - from; }

}  // namespace

// The functions of the service table; each receives the engine as its first argument.
struct AnnEngineRelays {
  static AnnEngine* E(void* e) { return static_cast<AnnEngine*>(e); }
  template <typename Fn>
  static Fn cb(void* e, int32_t type) {
    // The type is used as an index into hostCallbacks_ and the stored pointer is reinterpreted as
    // Fn; an empty slot gives a null function, which each relay tests before calling.
    return reinterpret_cast<Fn>(E(e)->hostCallbacks_[type]);
  }

  static bool groupKeys(void* e) { return E(e)->groupKeysEnabled_; }
  static void groupCreated(void* e, AnnLayerHandle layer, int32_t group) {
    // Group notices go to the host with its cookie; with no callback installed they are dropped
    // silently.
    if (auto f = cb<AnnGroupCallback>(e, HOSTCB_GROUP_CREATED)) f(E(e)->hostCookie_, layer, group);
  }
  static void groupDeleted(void* e, AnnLayerHandle layer, int32_t group) {
    if (auto f = cb<AnnGroupCallback>(e, HOSTCB_GROUP_DELETED)) f(E(e)->hostCookie_, layer, group);
  }
  static int32_t invalidate(void* e, const plat::RECT* r) { return E(e)->InvalidateHost(r); }
  static int32_t raise(void* e, int32_t code, int32_t param) { return E(e)->NotifyHost(code, param); }
  static void propertyChanged(void* e, AnnLayerHandle layer, int32_t id, int32_t property) {
    E(e)->ReportPropertyChange(layer, id, property);
  }
  static int32_t customDraw(void* e, plat::HDC dc, int32_t x, int32_t y, int32_t w, int32_t h, AnnLayerHandle layer,
                            int32_t id, int32_t value) {
    // With no custom-draw callback, nothing is flushed and 0 is returned.
    auto f = cb<AnnCustomDrawCallback>(e, HOSTCB_CUSTOM_DRAW);
    if (f) plat::GdiFlush(dc);  // the host draws over what the elements below drew
    return f ? f(E(e)->hostCookie_, dc, x, y, w, h, layer, id, value) : 0;
  }
  static int32_t stampPlacing(void* e) {
    auto f = cb<AnnStampPlacingCallback>(e, HOSTCB_STAMP_PLACING);
    return f ? f(E(e)->hostCookie_) : 0;
  }
  static int32_t runMouse(void* e, int32_t code, AnnLayerHandle layer, int32_t id, int32_t button, int32_t keys,
                          int32_t x, int32_t y) {
    auto f = cb<AnnRunMouseCallback>(e, HOSTCB_RUN_MOUSE);
    if (!f) return 0;
    // The code is checked against kRunModeCodes only after the callback is known to exist, so a
    // missing callback or an unlisted code both give 0.
    for (int32_t c : kRunModeCodes)
      if (c == code) return f(E(e)->hostCookie_, code, layer, id, button, keys, x, y);
    return 0;
  }
  static void defaultViewSize(void* e, int32_t* w, int32_t* h) { E(e)->GetDefaultViewSize(w, h); }
  // The second argument is ignored, and the integer hollow flag becomes a bool before the brush is
  // chosen.
  static void makeBrush(void* e, int32_t, plat::COLORREF colour, int32_t hollow, int32_t hatch,
                        plat::COLORREF hatchColour) {
    E(e)->MakeBrush(colour, hollow != 0, hatch, hatchColour);
  }
  // The third argument is ignored; only width, colour and style reach MakePen.
  static void makePen(void* e, int32_t width, plat::COLORREF colour, int32_t, int32_t style) {
    E(e)->MakePen(width, colour, style);
  }
  static void paletteToolPress(void* e, AnnLayerHandle layer, int32_t tool) { E(e)->PaletteToolPress(layer, tool); }
  static void paletteToolEnable(void* e, int32_t tool, int32_t enabled) { E(e)->PaletteToolEnable(tool, enabled != 0); }
  static bool chooseCursor(void* e, int32_t tool, int32_t code) { return E(e)->ChooseCursor(tool, code); }
  static void openAttributeMenu(void* e, AnnLayerHandle layer, AnnElement* element) {
    E(e)->ShowAttributeMenu(layer, element);
  }
  static int32_t drawImage(void* e, plat::HDC dc, plat::HGLOBAL dib, int32_t transparent, plat::COLORREF colour,
                           int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t dw,
                           int32_t dh) {
    auto f = E(e)->drawImage_;
    if (f) plat::GdiFlush(dc);  // the host draws over what the elements below drew
    return f ? f(dc, dib, transparent, colour, x, y, w, h, sx, sy, dw, dh) : 0;
  }
  static plat::HGLOBAL transformImage(void* e, plat::HGLOBAL dib, int32_t op) {
    auto f = E(e)->transformImage_;
    // Without a transform callback the image handle is returned unchanged, so the caller always
    // gets a handle back.
    return f ? f(E(e)->auxCookie_, dib, op) : dib;
  }
  static int32_t requestPassword(void* e, plat::BSTR name, plat::BSTR* password) {
    return E(e)->AnswerPassword(name, password);
  }
  // Clearing the filter also clears its context, so HandleMessage skips the filter step and no
  // stale context is kept.
  static void installFilter(void* e, AnnMessageFilter filter, void* context) {
    E(e)->messageFilter_ = filter;
    E(e)->filterContext_ = filter ? context : nullptr;
  }
  // The view calls this to refresh itself; it always asks for screen geometry, never printing
  // geometry, and passes no device context.
  static bool syncView(void* e) { return E(e)->SyncViewGeometry(false, nullptr); }
};

// ---------------------------------------------------------------------------------------------
// Life cycle

AnnEngine::AnnEngine() : fontCache_(std::make_unique<AnnFontCache>()) {
  // Handle size is a fraction of screen width; for example, 1280 pixels gives 10. The margin set
  // here, handleSize_*ANN_LOGICAL_SPAN/640, is only a starting value, which SyncViewGeometry
  // recomputes from the displayed size.
  view_.SetSync(&AnnEngineRelays::syncView, this);
  layerFormat_ = plat::RegisterClipboardFormatA("SCV5_Layer");
  objectFormat_ = plat::RegisterClipboardFormatA("SCV5_Object");
  stampFont_ = makeToolFont("Courier New");
  textFont_ = makeToolFont("Times New Roman");
  buttonFont_ = textFont_;
  handleSize_ = plat::GetSystemMetrics(plat::SM_CXSCREEN) / 128;
  view_.SetHandleSize(handleSize_);
  view_.SetHandleMargin(plat::MulDiv(handleSize_, ANN_LOGICAL_SPAN, 640));
  // The document strings start as allocated empty strings rather than null, so SetStringProperty
  // always reallocates an existing string.
  comments_ = plat::SysAllocString(u"");
  author_ = plat::SysAllocString(u"");
  subject_ = plat::SysAllocString(u"");
  title_ = plat::SysAllocString(u"");
  // The hidden window that owns the engine's menus and its clipboard data.
  helperWindow_ = plat::CreateDetachedWindow(0, 0);
  // FillServices copies handleSize_ and helperWindow_ by value, so it must run after both are set;
  // hostWindow_ is still unset here and Initialise updates that copy.
  FillServices();
  SetUpMenus();
}

AnnEngine::~AnnEngine() {
  // Work touching layers and the host runs inside the guard so a throw cannot escape the
  // destructor. current_ is cleared first so nothing points at a layer while the unlinked list is
  // destroyed by clear().
  guardedVoid([&] {
    current_ = nullptr;
    UnlinkAllLayers().clear();
    ReleaseDrawingObjects();
    if (host_) host_->Release();
    host_ = nullptr;
    fontCache_->SetHost(nullptr);
  });
  // Window, cursor and string resources are freed after the guarded part, whether or not that part
  // failed.
  plat::GlobalFree(imageDefault_);
  ShowPalette(0);
  DestroyCursors();
  if (helperWindow_) plat::DestroyWindow(helperWindow_);
  for (plat::BSTR s : {comments_, author_, subject_, title_, stampText_, textText_, buttonText_}) plat::SysFreeString(s);
  for (plat::BSTR s : tooltips_) plat::SysFreeString(s);
  for (plat::BSTR s : userString2Defaults_) plat::SysFreeString(s);
}

// Every relay receives services_.engine, which is this, as its void* argument, so the table is
// tied to this engine object.
void AnnEngine::FillServices() {
  using R = AnnEngineRelays;
  services_.engine = this;
  services_.view = &view_;
  services_.groupKeysEnabled = &R::groupKeys;
  services_.groupCreated = &R::groupCreated;
  services_.groupDeleted = &R::groupDeleted;
  services_.invalidate = &R::invalidate;
  services_.raiseEvent = &R::raise;
  services_.propertyChanged = &R::propertyChanged;
  services_.customDraw = &R::customDraw;
  services_.stampPlacing = &R::stampPlacing;
  services_.runMouse = &R::runMouse;
  services_.defaultViewSize = &R::defaultViewSize;
  services_.makeBrush = &R::makeBrush;
  services_.makePen = &R::makePen;
  services_.paletteToolPress = &R::paletteToolPress;
  services_.drawImage = &R::drawImage;
  services_.transformImage = &R::transformImage;
  services_.chooseCursor = &R::chooseCursor;
  services_.paletteToolEnable = &R::paletteToolEnable;
  services_.openAttributeMenu = &R::openAttributeMenu;
  services_.requestPassword = nullptr;  // only the layers being read get it
  passwordService_ = &R::requestPassword;
  services_.installMessageFilter = &R::installFilter;
  // handleSize is copied, so later changes to handleSize_ do not reach the layers through this
  // table.
  services_.handleSize = handleSize_;
  services_.helperWindow = helperWindow_;
  services_.hostWindow = hostWindow_;
  // Given as a pointer, so layers read the current value of contextMenuEnabled_ rather than a
  // copy.
  services_.contextMenuEnabled = &contextMenuEnabled_;
  services_.fontCache = fontCache_.get();
  services_.attributeMenu = nullptr;
}

// Must follow construction. It sets the host identity used by every callback and the window that
// InvalidateHost and RepaintAfterLoad act on, and it turns redrawing on.
void AnnEngine::Initialise(intptr_t hostCookie, plat::HWND hostWindow) {
  hostCookie_ = hostCookie;
  hostWindow_ = hostWindow;
  services_.hostWindow = hostWindow;
  redraw_ = true;
  LoadDefaultMaps();
  // Each font default is passed as the address of the engine's own LOGFONTA member, cast to
  // AnnValue.
  SetToolDefault(TOOL_TEXT, PROP_FONT, reinterpret_cast<AnnValue>(&textFont_));
  SetToolDefault(TOOL_STAMP, PROP_FONT, reinterpret_cast<AnnValue>(&stampFont_));
  SetToolDefault(TOOL_BUTTON, PROP_FONT, reinterpret_cast<AnnValue>(&buttonFont_));
}


// ---------------------------------------------------------------------------------------------
// Engine-side helpers

AnnLayer* AnnEngine::FindLayer(AnnLayerHandle handle) const {
  // The map entry refers to the layer's owning pointer in layers_; an unknown handle gives null.
  auto it = layerByHandle_.find(handle);
  return it != layerByHandle_.end() ? it->second->get() : nullptr;
}

AnnEngine::LayerList AnnEngine::UnlinkAllLayers() {
  // A moved-from container is only valid but unspecified, so it is cleared explicitly. The handle
  // map is emptied too, so no handle refers to an entry that is gone.
  LayerList all = std::move(layers_);
  layers_.clear();
  layerByHandle_.clear();
  return all;
}

std::unique_ptr<AnnLayer> AnnEngine::UnlinkLayer(LayerList::iterator at) {
  // The handle is erased while the layer pointer is still valid and before its list entry goes;
  // ownership passes to the caller.
  std::unique_ptr<AnnLayer> layer = std::move(*at);
  layerByHandle_.erase(HandleOf(layer.get()));
  layers_.erase(at);
  return layer;
}

int32_t AnnEngine::NotifyHost(int32_t code, int32_t param) {
  // Codes outside isReportedEvent return 0, and selection-change events always carry a parameter
  // of 0.
  if (!isReportedEvent(code)) return 0;
  if (code == EVT_SELECTION_CHANGED) param = 0;
  auto f = reinterpret_cast<AnnEventCallback>(hostCallbacks_[HOSTCB_EVENT]);
  return f ? f(hostCookie_, code, param) : 0;
}

void AnnEngine::ReportPropertyChange(AnnLayerHandle layer, int32_t id, int32_t property) {
  auto f = reinterpret_cast<AnnPropertyChangedCallback>(hostCallbacks_[HOSTCB_PROPERTY_CHANGED]);
  if (!f) return;
  // Nothing is reported for a handle that names no layer, or when the host has no property
  // callback.
  AnnLayer* l = FindLayer(layer);
  // Nothing is reported for an element that is still being built.
  if (!l || !l->IsElementLive(id)) return;
  f(hostCookie_, layer, id, property);
}

int32_t AnnEngine::InvalidateHost(const plat::RECT* logical) {
  // Returns 0 when redrawing is off or there is no live host window. A null rectangle invalidates
  // the whole client area, and a logical one is converted and normalised before use.
  if (!redraw_ || !hostWindow_ || !plat::IsWindow(hostWindow_)) return 0;
  if (!logical) return plat::InvalidateRect(hostWindow_, nullptr, true) ? 1 : 0;
  plat::RECT device = view_.RectLogicalToDevice(*logical);
  AnnView::NormalizeRect(&device);
  return plat::InvalidateRect(hostWindow_, &device, true) ? 1 : 0;
}

// Invalidates without erasing, then paints at once instead of waiting for the next paint message.
void AnnEngine::RepaintAfterLoad() {
  if (!redraw_ || !plat::IsWindow(hostWindow_)) return;
  plat::InvalidateRect(hostWindow_, nullptr, false);
  plat::UpdateWindow(hostWindow_);
}

// Returns false and leaves the view untouched on any failure. Printing and bitmap rendering ask
// the host for geometry 1, screen use asks for geometry 0, and with no host the default view size
// is used for both rectangles.
bool AnnEngine::SyncViewGeometry(bool printing, plat::HDC dc) {
  int32_t mode = 0, width = 0, height = 0;
  plat::RECT viewRect{}, imageRect{};
  if (printing || renderIntoBitmap_) {
    if (!host_) return false;
    if (plat::FAILED(host_->GetViewGeometry(1, &mode, &viewRect, &imageRect, &width, &height))) return false;
    imageRect = {0, 0, width, height};
    // The host gives the printing view in twips.
    int32_t dpiX = dc ? plat::GetDeviceCaps(dc, plat::LOGPIXELSX) : 96;
    int32_t dpiY = dc ? plat::GetDeviceCaps(dc, plat::LOGPIXELSY) : 96;
    // Twips become device pixels; for example, 1440 twips across at 300 dpi gives 300 pixels, and
    // 96 dpi is assumed when no device context is given.
    viewRect = {plat::MulDiv(viewRect.left, dpiX, 1440), plat::MulDiv(viewRect.top, dpiY, 1440),
                plat::MulDiv(viewRect.right, dpiX, 1440), plat::MulDiv(viewRect.bottom, dpiY, 1440)};
  } else if (host_) {
    if (plat::FAILED(host_->GetViewGeometry(0, &mode, &viewRect, &imageRect, &width, &height))) return false;
  } else {
    viewRect = imageRect = {0, 0, defaultViewWidth_, defaultViewHeight_};
    width = defaultViewWidth_;
    height = defaultViewHeight_;
  }
  // A non-positive size or a zero right edge of the image rectangle makes the geometry unusable.
  if (width <= 0 || height <= 0 || imageRect.right == 0) return false;

  float zx, zy;
  // In mode 4 and when printing, scale is view extent over image extent; for example, a view
  // 0..800 over an image 0..400 gives 2. Otherwise it is the image's right and bottom edges over
  // width and height.
  if (mode == 4 || printing) {
    // Extents are taken in 64 bits so a side spanning the whole int32 range cannot overflow before
    // the division.
    const int64_t iw = extent(imageRect.left, imageRect.right), ih = extent(imageRect.top, imageRect.bottom);
    if (iw == 0 || ih == 0) return false;
    zx = axisScale(extent(viewRect.left, viewRect.right), iw);
    zy = axisScale(extent(viewRect.top, viewRect.bottom), ih);
  } else {
    zx = axisScale(imageRect.right, width);
    zy = axisScale(imageRect.bottom, height);
  }
  // !(z > 0) also rejects NaN, so only finite positive scales reach the view.
  if (!(zx > 0.0f) || !(zy > 0.0f) || !std::isfinite(zx) || !std::isfinite(zy)) return false;
  view_.SetGeometry(viewRect, imageRect, width, height, zx, zy, mode);
  int32_t smaller = std::min(view_.DisplayedWidth(), view_.DisplayedHeight());
  // A zero displayed side gives a margin of 0 instead of dividing by zero.
  view_.SetHandleMargin(smaller > 0 ? plat::MulDiv(handleSize_, ANN_LOGICAL_SPAN, smaller) : 0);
  return true;
}

void AnnEngine::ShowPaletteWindow(bool show) {
  // Does nothing when there is no palette window or it has been destroyed; showing it does not
  // take activation.
  if (paletteWindow_ && plat::IsWindow(paletteWindow_))
    plat::ShowWindow(paletteWindow_, show ? plat::SW_SHOWNOACTIVATE : plat::SW_HIDE);
}

void AnnEngine::ReleaseDrawingObjects() {
  if (drawDc_) {
    // Nothing of ours may stay selected when it is deleted.
    if (drawBrush_ && plat::GetCurrentObject(drawDc_, plat::OBJ_BRUSH) == drawBrush_)
      plat::SelectObject(drawDc_, plat::GetStockObject(plat::WHITE_BRUSH));
    if (drawPen_ && plat::GetCurrentObject(drawDc_, plat::OBJ_PEN) == drawPen_)
      plat::SelectObject(drawDc_, plat::GetStockObject(plat::BLACK_PEN));
  }
  // Both handles are nulled afterwards, so a second call deletes nothing.
  if (drawBrush_) plat::DeleteObject(drawBrush_);
  if (drawPen_) plat::DeleteObject(drawPen_);
  drawBrush_ = nullptr;
  drawPen_ = nullptr;
}

// Leftover objects from an earlier draw are released first. The device context is recorded for
// MakeBrush and MakePen, and the saved-state number is returned for RestoreDC.
int AnnEngine::BeginDraw(plat::HDC dc) {
  ReleaseDrawingObjects();
  drawDc_ = dc;
  int saved = plat::SaveDC(dc);
  plat::SetROP2(dc, plat::R2_COPYPEN);
  return saved;
}

void AnnEngine::EndDraw() {
  ReleaseDrawingObjects();
  drawDc_ = nullptr;
}

// Without a device context from BeginDraw, nothing is created.
void AnnEngine::MakeBrush(plat::COLORREF colour, bool hollow, int32_t hatchStyle, plat::COLORREF hatchColour) {
  if (!drawDc_) return;
  plat::LOGBRUSH want;
  if (hollow) {
    want.lbStyle = plat::BS_HOLLOW;
  } else if (hatchStyle == HATCH_NONE) {
    want.lbStyle = plat::BS_SOLID;
    want.lbColor = colour;
  } else {
    want.lbStyle = plat::BS_HATCHED;
    want.lbColor = hatchColour;
    want.lbHatch = hatchStyle;
  }
  plat::LOGBRUSH have;
  // No new brush is made when the selected one already matches: same style, and, unless hollow,
  // same colour, and for a hatched brush the same hatch.
  if (plat::GetBrushInfo(plat::GetCurrentObject(drawDc_, plat::OBJ_BRUSH), &have) && have.lbStyle == want.lbStyle &&
      (want.lbStyle == plat::BS_HOLLOW ||
       (have.lbColor == want.lbColor && (want.lbStyle != plat::BS_HATCHED || have.lbHatch == want.lbHatch))))
    return;
  plat::HBRUSH brush = plat::CreateBrushIndirect(&want);
  if (!brush) return;
  // The new brush is selected before the previous one of ours is deleted, so a deleted brush is
  // never left selected.
  plat::SelectObject(drawDc_, brush);
  if (drawBrush_) plat::DeleteObject(drawBrush_);
  drawBrush_ = brush;
}

void AnnEngine::MakePen(int32_t logicalWidth, plat::COLORREF colour, int32_t penStyle) {
  if (!drawDc_) return;
  int32_t width = 1;
  int style = penStyle;
  // A colour of all ones or a width of 0 gives a null pen, and -1 keeps a one-pixel pen. Any other
  // width is zoomed, and only its horizontal result is used.
  if (colour == 0xFFFFFFFFu || logicalWidth == 0) {
    style = plat::PS_NULL;
  } else if (logicalWidth != -1) {
    int32_t wy = 0;
    view_.ZoomLength(logicalWidth, &width, &wy);
  }
  plat::HPEN pen = plat::CreatePen(style, width, colour);
  if (!pen) return;
  plat::SelectObject(drawDc_, pen);
  if (drawPen_) plat::DeleteObject(drawPen_);
  drawPen_ = pen;
}

void AnnEngine::SetStringProperty(plat::BSTR* target, AnnValue value) {
  // On failure the reallocation's result is turned into bad_alloc, which the guarded entry points
  // catch.
  if (!plat::SysReAllocString(target, asText(value))) throw std::bad_alloc();
}

// ---------------------------------------------------------------------------------------------
// Slots 34 to 41: export, memory, messages, drawing

int32_t AnnEngine::OfferMessage(plat::HWND window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
  // Coordinates are passed through unconverted; with no current layer, or on a failure caught by
  // the guard, the message is not handled.
  return guarded<int32_t>(ANN_NOT_HANDLED, [&] {
    return current_ ? current_->OfferMessage(window, message, wParam, lParam) : ANN_NOT_HANDLED;
  });
}

int32_t AnnEngine::HandleMessage(plat::HWND window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
  return guarded<int32_t>(ANN_NOT_HANDLED, [&]() -> int32_t {
    if (!current_) return ANN_NOT_HANDLED;
    if (!SyncViewGeometry(false, nullptr)) return ANN_NOT_HANDLED;
    // Messages without a position keep -1,-1. WM_SETCURSOR carries no point, so the cursor
    // position is read and made client-relative.
    plat::POINT p{-1, -1};
    if (message == plat::WM_SETCURSOR) {
      plat::GetCursorPos(&p);
      plat::ScreenToClient(window, &p);
    } else if ((message >= plat::WM_MOUSEMOVE && message <= plat::WM_RBUTTONUP) || message == plat::WM_MBUTTONDOWN ||
               message == plat::WM_MBUTTONUP) {
      p = {plat::GET_X_LPARAM(lParam), plat::GET_Y_LPARAM(lParam)};
    }
    plat::POINT lp;
    view_.DeviceToLogical(&p, &lp, 1);
    // When locked, only the current layer sees the message in run mode, and a handled message
    // returns 0.
    if (locked_) return current_->OnRunModeMessage(window, message, wParam, lp.x, lp.y) ? 0 : ANN_NOT_HANDLED;
    // A double click is offered to each layer in list order until one takes it; normal handling
    // then continues either way.
    if (!fontCache_->Option137() && message == plat::WM_LBUTTONDBLCLK) {
      for (auto& l : layers_)
        if (l->OnRunModeMessage(window, message, wParam, lp.x, lp.y)) break;
      if (!current_) return ANN_NOT_HANDLED;  // a host callback may have removed it
    }
    if (messageFilter_) {
      int32_t code = 0, param = 0;
      // The filter may report an event through code and param, which is raised whether or not the
      // filter handled the message.
      int32_t r = messageFilter_(filterContext_, window, message, wParam, lp.x, lp.y, &code, &param);
      if (code) NotifyHost(code, param);
      if (r != ANN_NOT_HANDLED) return r;
    }
    // Copies are passed because OnMessage takes the rectangles by pointer.
    plat::RECT viewRect = view_.DestinationRect(), imageRect = view_.SourceRect();
    return current_->OnMessage(window, message, wParam, lp.x, lp.y, &viewRect, &imageRect);
  });
}

int32_t AnnEngine::HandleKey(plat::HWND window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
  return guarded<int32_t>(ANN_NOT_HANDLED, [&]() -> int32_t {
    // Keys pass lParam unchanged, but still need valid view geometry first.
    if (!current_ || !SyncViewGeometry(false, nullptr)) return ANN_NOT_HANDLED;
    return current_->OnKeyMessage(window, message, wParam, lParam);
  });
}

int32_t AnnEngine::Draw(plat::HDC dc, const plat::RECT* viewRect, const plat::RECT* imageRect, intptr_t value1,
                        intptr_t value2, intptr_t value3, int32_t printing) {
  return guarded<int32_t>(ANN_NOT_HANDLED, [&]() -> int32_t {
    // Only the low byte of the printing argument counts.
    printing_ = lowByte(printing);
    // Runs on every exit from the lambda, including early returns and throws, so printing state
    // and the print device context never outlast the call.
    struct EndOfDraw {
      AnnEngine* e;
      ~EndOfDraw() {
        e->EndDraw();
        e->printing_ = false;
        e->printDc_ = nullptr;
      }
    } end{this};
    if (printing_) {
      printDc_ = dc;
      plat::SetTextAlign(dc, plat::TA_LEFT | plat::TA_TOP);
    }
    // With no layers or no device context, nothing is drawn.
    if (layers_.empty() || !dc) return ANN_NOT_HANDLED;
    if (renderIntoBitmap_) {
      if (!viewRect || !imageRect) return ANN_NOT_HANDLED;
      // Bitmap rendering takes the caller's rectangles at a scale of 1 and sizes the image from
      // the image rectangle's right and bottom edges.
      view_.SetGeometry(*viewRect, *imageRect, imageRect->right, imageRect->bottom, 1.0f, 1.0f, 0);
      int32_t smaller = std::min(imageRect->right, imageRect->bottom);
      view_.SetHandleMargin(smaller > 0 ? plat::MulDiv(handleSize_, ANN_LOGICAL_SPAN, smaller) : 0);
    } else if (!SyncViewGeometry(printing_, dc)) {
      return ANN_NOT_HANDLED;
    }
    int saved = BeginDraw(dc);
    plat::RECT dest = view_.DestinationRect(), src = view_.SourceRect();
    // On the screen a draw gives the window back within its budget: a shape of very many points
    // whose working out takes longer is drawn by the next paints, which this one asks for, while
    // the window takes its input in between. A printed or burned-in picture is drawn whole.
    std::optional<plat::DrawingBudget> budget;
    // A negative budget setting turns the budget off for screen drawing too.
    if (!printing_ && !renderIntoBitmap_ && drawBudgetMs_ >= 0) budget.emplace(drawBudgetMs_);
    // Layers are drawn from the back of the list, so the first layer is painted last and lies on
    // top.
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
      (*it)->Draw(dc, &dest, &src, value1, value2, value3, printing_ ? 1 : 0);
    // What the device context gathered is drawn before the host has its device back.
    plat::GdiFlush(dc);
    if (budget && plat::DrawingLeftUndone()) InvalidateHost(nullptr);
    // Restore first so that nothing the layers made is still selected when it is deleted.
    plat::RestoreDC(dc, saved);
    // The result is ANN_NOT_HANDLED even after a complete draw.
    return ANN_NOT_HANDLED;
  });
}

