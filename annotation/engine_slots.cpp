// The slots that forward to layers, the layer list, callbacks and the operations whose behaviour
// comes with later work.
#include "annotation/engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "annotation/engine_guard.h"
#include "annotation/layer.h"
#include "annotation/rect_util.h"
#include "platform/graphics/gdi.h"
#include "platform/ole/ole.h"

namespace {
// A layer deleted from inside a callback that the layer itself raised is still running underneath:
// it is unlinked at once (its handle is gone) and destroyed when the outermost slot returns.
void destroyWhenIdle(std::unique_ptr<AnnLayer> layer) {
  // Returning here lets the by-value unique_ptr delete the layer as this call ends. At depth 2 or
  // more an outer slot is still on the stack, so ownership moves to a deferred delete that runs
  // once the slots return.
  if (!layer || ann_detail::SlotDepth::Current() <= 1) return;  // nothing of it runs: it goes now
  AnnLayer* raw = layer.release();
  ann_detail::deferUntilSlotsReturn([raw] { delete raw; });
}
}  // namespace
#include "platform/windows/window.h"

using namespace ann_detail;

namespace {

// The ids the attribute menu knows, in the order the property enumeration hands them out.
constexpr int32_t kPropertyEnum[] = {1,  5,  26, 27, 38, 39,   2,    19,   25,   37,   33,   4,    3,   15,
                                     28, 16, 11, 22, 23, 1536, 1537, 1538, 1539, 1000, 1001, 1002, 1007};
// The count comes from the array itself: 27 ids now. NextPropertyId checks its bound against this,
// so adding an id to the list needs no other edit.
constexpr int32_t kPropertyEnumCount = int32_t(std::size(kPropertyEnum));

}  // namespace

// ---------------------------------------------------------------------------------------------
// Slots 0 to 33: host interface and group forwarders

void AnnEngine::AttachImaging(AnnHostImaging* host) {
  // The new host gets its reference before the old one is released, so attaching the host that is
  // already attached never drops its count to zero in between. The font cache takes the same host,
  // and the view is marked stale because its geometry follows the host.
  guardedVoid([&] {
    if (host) host->AddRef();
    if (host_) host_->Release();
    host_ = host;
    fontCache_->SetHost(host);
    view_.MarkStale();
  });
}


// The layer method takes the name and user value first and the out id last, the reverse of this
// slot's order.
int32_t AnnEngine::CreateGroup(AnnLayerHandle layer, int32_t* groupId, plat::BSTR name, int32_t userValue) {
  ANN_FORWARD(CreateGroup(name, userValue, groupId));
}
int32_t AnnEngine::DeleteGroup(AnnLayerHandle layer, int32_t groupId) { ANN_FORWARD(DeleteGroup(groupId)); }
int32_t AnnEngine::AddElementToGroup(AnnLayerHandle layer, int32_t groupId, int32_t id) {
  ANN_FORWARD(AddElementToGroup(groupId, id));
}
int32_t AnnEngine::AddSelectionToGroup(AnnLayerHandle layer, int32_t groupId) {
  ANN_FORWARD(AddSelectionToGroup(groupId));
}
int32_t AnnEngine::RemoveElementFromGroup(AnnLayerHandle layer, int32_t groupId, int32_t id) {
  ANN_FORWARD(RemoveElementFromGroup(groupId, id));
}
int32_t AnnEngine::ClearGroup(AnnLayerHandle layer, int32_t groupId) { ANN_FORWARD(ClearGroup(groupId)); }
int32_t AnnEngine::GetGroupMemberCount(AnnLayerHandle layer, int32_t groupId, int32_t* count) {
  ANN_FORWARD(GetGroupMemberCount(groupId, count));
}
int32_t AnnEngine::GetFirstGroupMember(AnnLayerHandle layer, int32_t groupId, int32_t* id) {
  ANN_FORWARD(GetFirstGroupMember(groupId, id));
}
int32_t AnnEngine::GetNextGroupMember(AnnLayerHandle layer, int32_t groupId, int32_t* id) {
  ANN_FORWARD(GetNextGroupMember(groupId, id));
}
int32_t AnnEngine::GetGroupName(AnnLayerHandle layer, int32_t groupId, plat::BSTR* name) {
  ANN_FORWARD(GetGroupName(groupId, name));
}
int32_t AnnEngine::GetGroupUserValue(AnnLayerHandle layer, int32_t groupId, int32_t* value) {
  ANN_FORWARD(GetGroupUserValue(groupId, value));
}
int32_t AnnEngine::SetGroupName(AnnLayerHandle layer, int32_t groupId, plat::BSTR name) {
  ANN_FORWARD(SetGroupName(groupId, name));
}
int32_t AnnEngine::SetGroupUserValue(AnnLayerHandle layer, int32_t groupId, int32_t value) {
  ANN_FORWARD(SetGroupUserValue(groupId, value));
}
int32_t AnnEngine::AddElementsOfTypeToGroup(AnnLayerHandle layer, int32_t groupId, int32_t type) {
  ANN_FORWARD(AddElementsOfTypeToGroup(groupId, type));
}
int32_t AnnEngine::RemoveElementsOfTypeFromGroup(AnnLayerHandle layer, int32_t groupId, int32_t type) {
  ANN_FORWARD(RemoveElementsOfTypeFromGroup(groupId, type));
}
int32_t AnnEngine::GetFirstGroup(AnnLayerHandle layer, int32_t* groupId) { ANN_FORWARD(GetFirstGroup(groupId)); }
int32_t AnnEngine::GetNextGroup(AnnLayerHandle layer, int32_t* groupId) { ANN_FORWARD(GetNextGroup(groupId)); }
int32_t AnnEngine::SetGroupText2(AnnLayerHandle layer, int32_t groupId, plat::BSTR text) {
  ANN_FORWARD(SetGroupText2(groupId, text));
}
int32_t AnnEngine::GetGroupText2(AnnLayerHandle layer, int32_t groupId, plat::BSTR* text) {
  ANN_FORWARD(GetGroupText2(groupId, text));
}
int32_t AnnEngine::SetGroupActive(AnnLayerHandle layer, int32_t groupId, int32_t active) {
  // Only the low byte of active reaches the layer: 1 and 0x101 both set the group active, while
  // 0x100 becomes 0 and clears it.
  ANN_FORWARD(SetGroupActive(groupId, uint8_t(active & 0xFF)));
}
int32_t AnnEngine::GetGroupActive(AnnLayerHandle layer, int32_t groupId, bool* active) {
  ANN_FORWARD(GetGroupActive(groupId, active));
}
int32_t AnnEngine::GetGroupSelected(AnnLayerHandle layer, int32_t groupId, bool* selected) {
  ANN_FORWARD(GetGroupSelected(groupId, selected));
}
int32_t AnnEngine::SetGroupSelected(AnnLayerHandle layer, int32_t groupId, int32_t selected) {
  ANN_FORWARD(SetGroupSelected(groupId, uint8_t(selected & 0xFF)));
}
int32_t AnnEngine::GetElementGroup(AnnLayerHandle layer, int32_t id, int32_t* groupId) {
  ANN_FORWARD(GetElementGroup(id, groupId));
}
int32_t AnnEngine::FindGroupByName(AnnLayerHandle layer, plat::BSTR name, int32_t* groupId) {
  ANN_FORWARD(FindGroupByName(name, groupId));
}
int32_t AnnEngine::SetGroupMemberProperty(AnnLayerHandle layer, int32_t groupId, int32_t property, AnnValue value) {
  ANN_FORWARD(SetGroupMemberProperty(groupId, property, value));
}
int32_t AnnEngine::GetGroupCount(AnnLayerHandle layer, int32_t* count) {
  // Written out rather than forwarded: an unknown handle gives ERR_BAD_LAYER, and a null count
  // still returns ANN_OK.
  return guardedCode([&]() -> int32_t {
    AnnLayer* l = FindLayer(layer);
    if (!l) return ERR_BAD_LAYER;
    if (count) *count = l->GetGroupCount();
    return ANN_OK;
  });
}
int32_t AnnEngine::SetGroupRect(AnnLayerHandle layer, int32_t groupId, int32_t x, int32_t y, int32_t width,
                                int32_t height) {
  ANN_FORWARD(SetGroupRect(groupId, x, y, width, height));
}
int32_t AnnEngine::MirrorGroupLeftRight(AnnLayerHandle layer, int32_t groupId) { ANN_FORWARD(MirrorGroup(groupId, 4)); }
int32_t AnnEngine::MirrorGroupTopBottom(AnnLayerHandle layer, int32_t groupId) { ANN_FORWARD(MirrorGroup(groupId, 2)); }
int32_t AnnEngine::GetGroupRect(AnnLayerHandle layer, int32_t groupId, plat::RECT* rect) {
  ANN_FORWARD(RecalcGroupRect(groupId, rect));
}

void AnnEngine::SetGroupKeysEnabled(int32_t enabled) { groupKeysEnabled_ = lowByte(enabled); }

void AnnEngine::SetHostWindow(plat::HWND window) {
  hostWindow_ = window;
  // services_ is what CreateLayer hands each new layer, so layers made after this call start with
  // this window too.
  services_.hostWindow = window;
  // Layers made earlier follow, so that none keeps a window the host may already have destroyed.
  for (auto& l : layers_) l->MutableServices().hostWindow = window;
}

// ---------------------------------------------------------------------------------------------
// Slots 42 to 50: the layer list, saving flag, files

AnnLayerHandle AnnEngine::CreateLayer(int32_t makeCurrent) {
  return guarded<AnnLayerHandle>(0, [&]() -> AnnLayerHandle {
    auto layer = std::make_unique<AnnLayer>(services_);
    // Each tool's defaults are copied from the engine's maps as they stand now, for every tool
    // from TOOL_FIRST to TOOL_LAST.
    for (int32_t t = TOOL_FIRST; t <= TOOL_LAST; ++t) layer->CopyToolDefaults(t, toolMaps_[annToolIndex(t)]);
    AnnLayer* l = layer.get();
    // New layers go to the front, so the enumeration from GetFirstLayer meets the newest layer
    // first.
    layers_.push_front(std::move(layer));
    // The map keeps the layer's position in layers_. DeleteLayer uses it to unlink the layer and
    // GetNextLayer uses it to find the successor, without scanning the list.
    layerByHandle_[HandleOf(l)] = layers_.begin();
    // Making the new layer current clears the flag on the old current layer first. It shows the
    // palette as the new layer's own flag says and, when the host set that callback, reports the
    // new handle to it.
    if (lowByte(makeCurrent)) {
      if (current_) current_->SetIsCurrent(0);
      current_ = l;
      l->SetIsCurrent(1);
      l->SetProperty(LPROP_CURRENT, 1);
      ShowPaletteWindow(l->PaletteVisible());
      // The slot may be empty. The stored generic function is cast to the current-layer callback
      // type before the call.
      if (auto f = reinterpret_cast<AnnCurrentLayerCallback>(hostCallbacks_[HOSTCB_CURRENT_LAYER]))
        f(hostCookie_, HandleOf(l));
    }
    return HandleOf(l);
  });
}

bool AnnEngine::DeleteLayer(AnnLayerHandle layer) {
  return guarded<bool>(false, [&] {
    auto found = layerByHandle_.find(layer);
    // An unknown handle leaves everything untouched and returns false.
    if (found == layerByHandle_.end()) return false;
    auto it = found->second;
    // Deleting the current layer leaves no layer current, hides the palette and repaints the host.
    if (it->get() == current_) {
      current_ = nullptr;
      ShowPaletteWindow(false);
      InvalidateHost(nullptr);
    }
    // An enumeration under way continues with the layer after the deleted one.
    if (enumNext_ == it->get()) enumNext_ = std::next(it) == layers_.end() ? nullptr : std::next(it)->get();
    // Only enumNext_ drives GetNextLayer, so the deleted layer is simply dropped as the enumerated
    // one and no pointer to it remains.
    if (enumLayer_ == it->get()) enumLayer_ = nullptr;
    // UnlinkLayer removes the layer from the list and returns its ownership. destroyWhenIdle then
    // deletes it at once or after the outermost slot.
    destroyWhenIdle(UnlinkLayer(it));
    return true;
  });
}

bool AnnEngine::SetCurrentLayer(AnnLayerHandle layer) {
  return guarded<bool>(false, [&] {
    // A null handle means no layer is current. The palette is hidden whether or not the engine is
    // locked.
    if (!layer) {
      if (current_) current_->SetIsCurrent(0);
      current_ = nullptr;
      ShowPaletteWindow(false);
      return true;
    }
    AnnLayer* l = FindLayer(layer);
    if (!l) return false;
    // Choosing the layer that is already current changes nothing and still returns true.
    if (l != current_) {
      if (current_) current_->SetIsCurrent(0);
      current_ = l;
      l->SetIsCurrent(1);
      // While locked_, the newly current layer's palette is not shown.
      if (!locked_) ShowPaletteWindow(l->PaletteVisible());
    }
    return true;
  });
}

AnnLayerHandle AnnEngine::GetCurrentLayer() { return HandleOf(current_); }

void AnnEngine::SetSaveEnabled(int32_t enabled) {
  saveEnabled_ = lowByte(enabled);
  // The flag is mirrored into the engine property table, so a property read sees the same value.
  properties_[EPROP_SAVE_ENABLED] = saveEnabled_ ? 1 : 0;
}
bool AnnEngine::GetSaveEnabled() { return saveEnabled_; }


// ---------------------------------------------------------------------------------------------
// Slots 68 to 102

int32_t AnnEngine::DeleteAllLayers() {
  return guardedCode([&]() -> int32_t {
    plat::SetFocus(nullptr);
    bool hadCurrent = current_ != nullptr;
    current_ = nullptr;
    // Resetting the enumeration means a later GetNextLayer returns the handle of no layer instead
    // of one being removed.
    enumLayer_ = enumNext_ = nullptr;
    // Unlinked before destroyed: a host reacting to the deletion events finds no half-dead layer.
    for (auto& l : UnlinkAllLayers()) destroyWhenIdle(std::move(l));
    ShowPaletteWindow(false);
    // The host hears 0 only when a layer was current, so a call on an engine with no current layer
    // raises no callback.
    if (hadCurrent)
      if (auto f = reinterpret_cast<AnnCurrentLayerCallback>(hostCallbacks_[HOSTCB_CURRENT_LAYER])) f(hostCookie_, 0);
    InvalidateHost(nullptr);
    return ANN_OK;
  });
}


bool AnnEngine::ShowPaletteForLayer(AnnLayerHandle layer, const uint8_t* show) {
  AnnLayer* l = FindLayer(layer);
  // A null show or an unknown handle is not an error: the call still returns true.
  if (!show || !l) return true;
  // Only the current layer's palette is on screen. Any other layer just records the flag for when
  // it becomes current.
  if (l == current_) ShowPaletteWindow(*show != 0);
  l->SetPaletteVisible(*show != 0);
  return true;
}

int32_t AnnEngine::SetToolTip(int32_t tool, plat::BSTR text) {
  return guardedCode([&]() -> int32_t {
    // The tool is checked before it is turned into an index, so a bad tool never indexes
    // tooltips_.
    if (!annIsTool(tool)) return ERR_BAD_TOOL;
    SetStringProperty(&tooltips_[annToolIndex(tool)], reinterpret_cast<AnnValue>(text));
    return ANN_OK;
  });
}

int32_t AnnEngine::GetToolTip(int32_t tool, plat::BSTR* text) {
  return guardedCode([&]() -> int32_t {
    if (!annIsTool(tool)) return ERR_BAD_TOOL;
    // Each call allocates a new string from the stored text through UTF-16.
    if (text) *text = plat::SysAllocFromU16(plat::SysToU16(tooltips_[annToolIndex(tool)]));
    return ANN_OK;
  });
}

int32_t AnnEngine::ReverseElementOrder(AnnLayerHandle layer) { ANN_FORWARD(ReverseElementOrder()); }
int32_t AnnEngine::SetLayerProperty(AnnLayerHandle layer, int32_t key, AnnValue value) {
  ANN_FORWARD(SetProperty(key, value));
}
int32_t AnnEngine::GetLayerProperty(AnnLayerHandle layer, int32_t key, AnnValue* value) {
  ANN_FORWARD(GetProperty(key, value));
}

bool AnnEngine::IsLayer(AnnLayerHandle handle) { return FindLayer(handle) != nullptr; }

int32_t AnnEngine::HasToolDefault(int32_t tool, int32_t property, bool* present) {
  if (!annIsTool(tool)) return ERR_BAD_TOOL;
  // This asks the engine's default map for the tool, not any layer's copy made by CreateLayer.
  if (present) *present = toolMaps_[annToolIndex(tool)].count(property) != 0;
  return ANN_OK;
}

void AnnEngine::DeleteSelectedElements() {
  guardedVoid([&] {
    if (current_) current_->DeleteSelectedElements();
  });
}

int32_t AnnEngine::SelectAllElements(AnnLayerHandle layer, int32_t select) {
  ANN_FORWARD(SelectAll(uint8_t(select & 0xFF)));
}

int32_t AnnEngine::DeleteAllElements(AnnLayerHandle layer) {
  return guardedCode([&]() -> int32_t {
    AnnLayer* l = FindLayer(layer);
    if (!l) return ERR_BAD_LAYER;
    int32_t r = l->DeleteAllElements();
    // The host is repainted even when the layer reports an error, and that code is returned
    // unchanged.
    InvalidateHost(nullptr);
    return r;
  });
}

int32_t AnnEngine::SetCursorOption(int32_t type, int32_t on) {
  // Three options exist, 0 to 2. Any other type is refused before cursorOptions_ is indexed.
  if (type < 0 || type > 2) return ERR_BAD_OPTION;
  cursorOptions_[type] = lowByte(on);
  return ANN_OK;
}

int32_t AnnEngine::GetCursorOption(int32_t type, bool* on) {
  if (type < 0 || type > 2) return ERR_BAD_OPTION;
  if (on) *on = cursorOptions_[type];
  return ANN_OK;
}

int32_t AnnEngine::BringSelectionToFront(AnnLayerHandle layer) { ANN_FORWARD(BringSelectionToFront()); }
int32_t AnnEngine::SendSelectionToBack(AnnLayerHandle layer) { ANN_FORWARD(SendSelectionToBack()); }
int32_t AnnEngine::BringElementToFront(AnnLayerHandle layer, int32_t id) { ANN_FORWARD(BringElementToFront(id)); }
int32_t AnnEngine::SendElementToBack(AnnLayerHandle layer, int32_t id) { ANN_FORWARD(SendElementToBack(id)); }

bool AnnEngine::HasSelection(AnnLayerHandle layer) {
  return guarded<bool>(false, [&] {
    AnnLayer* l = FindLayer(layer);
    // An unknown handle gives false, the same answer as a layer with nothing selected.
    return l && l->HasSelection();
  });
}

int32_t AnnEngine::GetToolEnabled(AnnLayerHandle layer, int32_t tool, bool* enabled) {
  ANN_FORWARD(GetToolEnabled(tool, enabled));
}
int32_t AnnEngine::SetToolEnabled(AnnLayerHandle layer, int32_t tool, int32_t enabled) {
  ANN_FORWARD(SetToolEnabled(tool, uint8_t(enabled & 0xFF)));
}

int32_t AnnEngine::GetLayerPaletteVisible(AnnLayerHandle layer, bool* visible) {
  AnnLayer* l = FindLayer(layer);
  if (!l) return ERR_BAD_LAYER;
  if (visible) *visible = l->PaletteVisible();
  return ANN_OK;
}

int32_t AnnEngine::SetLayerPaletteVisible(AnnLayerHandle layer, int32_t visible) {
  bool show = lowByte(visible);
  // While locked, only showing is refused; hiding still goes through. The lock is checked before
  // the layer is looked up, so an unknown layer asked to show while locked gets ERR_LOCKED.
  if (locked_ && show) return ERR_LOCKED;
  AnnLayer* l = FindLayer(layer);
  if (!l) return ERR_BAD_LAYER;
  l->SetPaletteVisible(show);
  if (l == current_) ShowPaletteWindow(show);
  return ANN_OK;
}

plat::HWND AnnEngine::GetPaletteWindow() { return paletteWindow_; }



int32_t AnnEngine::GetFirstElement(AnnLayerHandle layer, int32_t* id) { ANN_FORWARD_ID(GetFirstElement()); }
int32_t AnnEngine::GetNextElement(AnnLayerHandle layer, int32_t* id) { ANN_FORWARD_ID(GetNextElement()); }
int32_t AnnEngine::GetFirstSelectedElement(AnnLayerHandle layer, int32_t* id) {
  ANN_FORWARD_ID(GetFirstSelectedElement());
}
int32_t AnnEngine::GetNextSelectedElement(AnnLayerHandle layer, int32_t* id) {
  ANN_FORWARD_ID(GetNextSelectedElement());
}

AnnLayerHandle AnnEngine::GetFirstLayer() {
  // The successor is taken now, so deleting the layer just returned does not lose the place.
  // Example: with layers C, B, A (newest first), GetFirstLayer returns C and keeps B next.
  enumLayer_ = layers_.empty() ? nullptr : layers_.front().get();
  enumNext_ = layers_.size() > 1 ? std::next(layers_.begin())->get() : nullptr;
  return HandleOf(enumLayer_);
}

AnnLayerHandle AnnEngine::GetNextLayer() {
  // enumNext_ is kept valid across deletions (DeleteLayer moves it on).
  enumLayer_ = enumNext_;
  enumNext_ = nullptr;
  auto at = layerByHandle_.find(HandleOf(enumLayer_));
  if (at != layerByHandle_.end()) {
    auto next = std::next(at->second);
    enumNext_ = next == layers_.end() ? nullptr : next->get();
  }
  return HandleOf(enumLayer_);
}

int32_t AnnEngine::GetLayerCount() { return int32_t(layers_.size()); }

int32_t AnnEngine::BringElementForward(AnnLayerHandle layer, int32_t id) { ANN_FORWARD(BringElementForward(id)); }
int32_t AnnEngine::SendElementBackward(AnnLayerHandle layer, int32_t id) { ANN_FORWARD(SendElementBackward(id)); }

// ---------------------------------------------------------------------------------------------
// Slots 103 to 117: object descriptors, element deletion, default view size

int32_t AnnEngine::DeleteElement(AnnLayerHandle layer, int32_t id) { ANN_FORWARD(DeleteElement(id)); }
int32_t AnnEngine::GetElementIdByIndex(AnnLayerHandle layer, int32_t index, int32_t* id) {
  ANN_FORWARD(GetElementIdByIndex(index, id));
}

void AnnEngine::SetDefaultViewSize(int32_t width, int32_t height) {
  // Only the upper bound is applied. An 800 by 600 request stays as it is, and a larger side
  // becomes kAnnViewSizeLimit.
  defaultViewWidth_ = std::min(width, kAnnViewSizeLimit);
  defaultViewHeight_ = std::min(height, kAnnViewSizeLimit);
  view_.MarkStale();
}

void AnnEngine::GetDefaultViewSize(int32_t* width, int32_t* height) {
  if (width) *width = defaultViewWidth_;
  if (height) *height = defaultViewHeight_;
}

int32_t AnnEngine::GetElementRect(AnnLayerHandle layer, int32_t id, plat::RECT* rect) {
  return guardedCode([&]() -> int32_t {
    plat::RECT logical{};
    // The value carries the address of logical, so the property read fills that rect in place.
    AnnValue v = reinterpret_cast<AnnValue>(&logical);
    if (int32_t r = GetElementProperty(layer, id, PROP_RECT, &v)) return r;
    // The view is synchronised before the mapping, so the device rect follows the host's present
    // geometry. If that fails, ERR_HOST_VIEW is returned and rect is left untouched.
    if (!SyncViewGeometry(false, nullptr)) return ERR_HOST_VIEW;
    if (rect) *rect = view_.RectLogicalToDevice(logical);
    return ANN_OK;
  });
}

// ---------------------------------------------------------------------------------------------
// Slots 118 to 124: callbacks

void AnnEngine::SetImageSourceCallback(AnnImageSourceCallback fn) { imageSource_ = fn; }
void AnnEngine::SetImageResultCallback(AnnImageResultCallback fn) { imageResult_ = fn; }

void AnnEngine::SetHostCallback(int32_t type, AnnCallbackFn fn) {
  // Types outside HOSTCB_EVENT to HOSTCB_GROUP_DELETED, and type 2, are ignored without any error.
  if (type < HOSTCB_EVENT || type > HOSTCB_GROUP_DELETED || type == 2) return;
  hostCallbacks_[type] = fn;
}

void AnnEngine::SetAuxCallback1(intptr_t auxCookie, AnnCallbackFn fn) {
  // Both aux callbacks share one cookie, so the cookie given last is the one both receive.
  auxCookie_ = auxCookie;
  aux1_ = fn;
}
void AnnEngine::SetAuxCallback2(intptr_t auxCookie, AnnCallbackFn fn) {
  auxCookie_ = auxCookie;
  aux2_ = fn;
}
void AnnEngine::SetDrawImageCallback(AnnDrawImageCallback fn) { drawImage_ = fn; }
void AnnEngine::SetTransformImageCallback(AnnTransformImageCallback fn) { transformImage_ = fn; }

// ---------------------------------------------------------------------------------------------
// Slots 125 to 157

int32_t AnnEngine::ResetPropertyEnum() {
  // The first id is returned here and the index is set to 1, so NextPropertyId carries on with the
  // second id.
  propertyEnumIndex_ = 1;
  return kPropertyEnum[0];
}

int32_t AnnEngine::NextPropertyId() {
  // Past the end, the call returns 0 and resets the index to 0. After the 27th id, the next call
  // gives 0 and the one after gives kPropertyEnum[0] again.
  if (propertyEnumIndex_ < 0 || propertyEnumIndex_ >= kPropertyEnumCount) {
    propertyEnumIndex_ = 0;
    return 0;
  }
  return kPropertyEnum[propertyEnumIndex_++];
}

int32_t AnnEngine::SetLayerPassword(AnnLayerHandle layer, plat::BSTR password) { ANN_FORWARD(SetPassword(password)); }
int32_t AnnEngine::GetLayerPassword(AnnLayerHandle layer, plat::BSTR* password) {
  ANN_FORWARD(GetPassword(password));
}

void AnnEngine::SetToolMenusEnabled(int32_t enabled) {
  toolMenusEnabled_ = lowByte(enabled);
  properties_[EPROP_TOOL_MENUS_ENABLED] = toolMenusEnabled_ ? 1 : 0;
}

void AnnEngine::MirrorAllLeftRight(int32_t pageWidth, int32_t pageHeight) {
  guardedVoid([&] {
    // Every layer is mirrored against the same page size.
    for (auto& l : layers_) l->MirrorAllLeftRight(pageWidth, pageHeight);
  });
}

void AnnEngine::MirrorAllTopBottom(int32_t pageWidth, int32_t pageHeight) {
  guardedVoid([&] {
    for (auto& l : layers_) l->MirrorAllTopBottom(pageWidth, pageHeight);
  });
}

void AnnEngine::RotateAll(int32_t pageWidth, int32_t pageHeight, float degrees) {
  guardedVoid([&] {
    for (auto& l : layers_) l->RotateAll(pageWidth, pageHeight, degrees);
    // Only an exact quarter turn swaps the default view size and tells each layer the page turned.
    // 800 by 600 becomes 600 by 800 at 90, and 180 or 89.5 leaves it as it is.
    if (degrees == 90.0f || degrees == 270.0f || degrees == -90.0f || degrees == -270.0f) {
      std::swap(defaultViewWidth_, defaultViewHeight_);
      view_.MarkStale();
      for (auto& l : layers_) l->PageTurned();
    }
  });
}

void AnnEngine::RebaseAllCoordinates(const plat::POINT* offset, intptr_t, intptr_t) {
  guardedVoid([&] {
    // A null offset moves nothing. The two trailing arguments are not used.
    if (!offset) return;
    for (auto& l : layers_) l->RebaseCoordinates(offset->x, offset->y);
  });
}

void AnnEngine::ResetAllTextState(intptr_t value1, intptr_t value2) {
  guardedVoid([&] {
    for (auto& l : layers_) l->ResetAllTextState(value1, value2);
  });
}

int32_t AnnEngine::SetCaret(int32_t kind) {
  return guardedCode([&]() -> int32_t {
    // Kind 7 creates a caret 2 wide and 8 high in the host window. Every other kind ends text
    // editing on the current layer, if there is one, and destroys the caret.
    if (kind == 7) {
      plat::CreateCaret(hostWindow_, 2, 8);
    } else {
      if (current_) current_->EndTextEditing();
      plat::DestroyCaret();
    }
    return ANN_OK;
  });
}

