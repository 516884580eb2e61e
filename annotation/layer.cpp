/*
 * Holds one annotation layer. Its placed elements sit in a list in z-order. The one element a
 * drawing tool is still making is owned apart in unplaced_ until PlaceElement moves it into that
 * list. The layer also keeps its groups, tool defaults and layer properties, and reports to the
 * host through optional engine callbacks. A deletion first unlinks elements, then removes them
 * from their groups, then destroys them and raises one event each, so a host reacting to an event
 * finds a consistent layer. AddDirty collects areas that FlushDirtyRect invalidates in one call,
 * and placing_ batches repaints while elements are read in.
 */
#include "annotation/layer.h"
#include "annotation/rect_util.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <unordered_set>

#include "annotation/elements/element_factory.h"
#include "annotation/group.h"
#include "annotation/view.h"
#include "platform/graphics/gdi.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/ole.h"
#include "platform/windows/window.h"

namespace {

// Index of the tool's cell in defaultText_. It is -1 for tools that have no layer cell for their
// text default.
int stringCellIndex(int32_t tool) {
  switch (tool) {
    case TOOL_TEXT: return 0;
    case TOOL_STAMP: return 1;
    case TOOL_BUTTON: return 2;
    default: return -1;
  }
}


}  // namespace

// Places the element with the tool re-armed and the added event raised.
int32_t annPlaceElement(AnnLayer* layer, AnnElement* element) { return layer->PlaceElement(element, true, true); }

AnnLayer::AnnLayer(const AnnEngineServices& services) : services_(services) {
  // Every tool starts enabled. properties_ holds the only keys SetProperty and GetProperty accept
  // besides the name and the second text.
  toolEnabled_.fill(1);
  properties_ = {{21, 1}, {512, 0}, {513, 0}, {772, 0}, {1800, 0}, {36751, 1}, {36752, 0}, {36753, 0}, {36766, 0}};
}

AnnLayer::~AnnLayer() {
  beingDestroyed_ = true;
  // The element being drawn, the current and resize pointers and the groups are dropped first, so
  // nothing refers to an element destroyed below.
  unplaced_.reset();
  current_ = nullptr;
  resizeGroup_ = nullptr;
  groups_.Clear();
  // Everything is unlinked before the first element is destroyed: a host that reacts to the
  // deletion events finds an empty layer, never a half-destroyed one.
  DestroyElements(elements_.TakeAll());
  plat::SysFreeString(name_);
  plat::SysFreeString(text2_);
  plat::SysFreeString(password_);
  for (auto& s : defaultText_) plat::SysFreeString(s);
  for (auto& cells : ownCells_)
    for (auto& s : cells) plat::SysFreeString(s);
  plat::GlobalFree(imageDefault_);
}

// ---------------------------------------------------------------------------------------------
// Repaint and events

int32_t AnnLayer::Margin() const { return services_.view ? services_.view->HandleMargin() : 0; }

// Grows r by the view's handle margin times the given count. Without a view the margin is 0 and r
// is unchanged.
plat::RECT AnnLayer::Grown(const plat::RECT& r, int times) const {
  return annInflateRect(r, Margin() * times);
}

void AnnLayer::Invalidate(const plat::RECT* logical) {
  // Both callbacks are optional. Without raiseEvent every event answers 0.
  if (services_.invalidate) services_.invalidate(services_.engine, logical);
}

void AnnLayer::InvalidateGrown(const plat::RECT& logical, int times) {
  plat::RECT r = Grown(logical, times);
  Invalidate(&r);
}

int32_t AnnLayer::RaiseEvent(int32_t code, int32_t param) {
  return services_.raiseEvent ? services_.raiseEvent(services_.engine, code, param) : 0;
}

void AnnLayer::AddDirty(const plat::RECT& r) {
  // The first area replaces dirty_ instead of being merged with an old one.
  dirty_ = dirtyEmpty_ ? r : annUnionRect(dirty_, r);
  dirtyEmpty_ = false;
}

void AnnLayer::FlushDirtyRect(bool updateNow) {
  if (dirtyEmpty_) return;
  // Grown by one margin, so the handles around the dirty area repaint too.
  plat::RECT r = Grown(dirty_, 1);
  dirtyEmpty_ = true;
  Invalidate(&r);
  // updateNow paints at once instead of at the window's next paint. IsWindow passes over a host
  // window that is gone.
  if (updateNow && services_.hostWindow && plat::IsWindow(services_.hostWindow)) plat::UpdateWindow(services_.hostWindow);
}

// ---------------------------------------------------------------------------------------------
// Tools and defaults

void AnnLayer::CopyToolDefaults(int32_t tool, const AnnPropertyMap& engineMap) {
  if (!annIsTool(tool)) return;
  auto& map = toolDefaults_[annToolIndex(tool)];
  for (const auto& [key, value] : engineMap) {
    AnnValue v = value;
    int cell = stringCellIndex(tool);
    // A zero text default for a text, stamp or button tool becomes a pointer to the layer's own
    // cell. GetToolDefault and SetToolDefault then have a cell to read and write through for those
    // tools.
    if (key == PROP_TEXT && cell >= 0 && v == 0) v = reinterpret_cast<AnnValue>(&defaultText_[cell]);
    // emplace keeps an entry that is already there, so copying defaults twice never overwrites a
    // value set in between.
    map.emplace(key, v);
  }
}

std::unique_ptr<AnnElement> AnnLayer::MakeElement(int32_t tool) {
  // The tool's defaults seed the new element. A kind the factory does not make gives null.
  auto e = annMakeElement(tool, toolDefaults_[annToolIndex(tool)]);
  if (!e) return nullptr;
  e->Wire(this, &services_);
  // With fixedTime_ set, every element gets the same creation stamp.
  e->SetCreationTime(fixedTime_ ? FIXED_TIME_STAMP : int64_t(std::time(nullptr)));
  return e;
}

void AnnLayer::DropCurrentElement() {
  if (unplaced_) {
    // An element still being drawn is owned here; no event: the host never saw it.
    unplaced_->CancelTracking(nullptr);
    if (unplaced_ && !unplaced_->Placed()) unplaced_.reset();
  }
  current_ = nullptr;
}

int32_t AnnLayer::SetCurrentTool(int32_t tool) {
  if (tool != TOOL_NONE && !annIsTool(tool)) return ERR_BAD_TOOL;
  // Choosing the pointer while it is already the tool changes nothing and raises no event, but the
  // palette is still told of the press below.
  if (!(tool == TOOL_POINTER && currentTool_ == TOOL_POINTER)) {
    if (tool == TOOL_NONE || tool == TOOL_POINTER) {
      DropCurrentElement();
      currentTool_ = tool;
    } else {
      // A kind this build does not make leaves the tool without an element: nothing is drawn
      // with it, and a stream holding such an element is refused by the reader.
      DropCurrentElement();
      unplaced_ = MakeElement(tool);
      current_ = unplaced_.get();
      currentTool_ = tool;
      if (current_) current_->MarkDirty();
    }
    RaiseEvent(EVT_TOOL_CHANGED, tool);
  }
  if (services_.paletteToolPress)
    services_.paletteToolPress(services_.engine, reinterpret_cast<AnnLayerHandle>(this), tool);
  return ANN_OK;
}

int32_t AnnLayer::GetToolDefault(int32_t tool, int32_t property, AnnValue* value) {
  if (!annIsTool(tool)) return ERR_BAD_TOOL;
  auto& map = toolDefaults_[annToolIndex(tool)];
  auto it = map.find(property);
  if (it == map.end()) return ERR_NO_PROPERTY;
  if (!value) return ANN_OK;
  // Text defaults are stored as pointers to a string cell. The caller receives a newly allocated
  // copy of the cell's string, which it then owns.
  if (property == PROP_TEXT || property == PROP_USER_STRING2) {
    auto* cell = reinterpret_cast<plat::BSTR*>(it->second);
    *value = reinterpret_cast<AnnValue>(plat::SysAllocFromU16(plat::SysToU16(cell ? *cell : nullptr)));
  } else if (property == PROP_FONT) {
    // For a font, *value must already point at the caller's LOGFONTA, and the default is copied
    // into it. Nothing is copied when either pointer is null.
    auto* src = reinterpret_cast<const plat::LOGFONTA*>(it->second);
    auto* dst = reinterpret_cast<plat::LOGFONTA*>(*value);
    if (src && dst) std::memcpy(dst, src, sizeof(plat::LOGFONTA));
  } else {
    *value = it->second;
  }
  return ANN_OK;
}

int32_t AnnLayer::SetToolDefault(int32_t tool, int32_t property, AnnValue value) {
  if (!annIsTool(tool)) return ERR_BAD_TOOL;
  auto& map = toolDefaults_[annToolIndex(tool)];
  auto it = map.find(property);
  if (it == map.end()) return ERR_NO_PROPERTY;
  if (property == PROP_TEXT || property == PROP_USER_STRING2) {
    auto* cell = reinterpret_cast<plat::BSTR*>(it->second);
    if (!cell) {
      // No cell to write through: the layer makes one of its own for this tool and key.
      cell = &ownCells_[annToolIndex(tool)][property == PROP_TEXT ? 0 : 1];
      it->second = reinterpret_cast<AnnValue>(cell);
    }
    // The string is reallocated inside the cell, so every holder of the cell pointer, including
    // the map entry, sees the new text.
    if (!plat::SysReAllocString(cell, reinterpret_cast<const char16_t*>(value))) return ERR_NO_MEMORY;
  } else if (property == PROP_FONT) {
    annTakeFont(reinterpret_cast<plat::LOGFONTA*>(it->second), reinterpret_cast<const void*>(value));
  } else if (property == PROP_IMAGE) {
    auto src = reinterpret_cast<plat::HGLOBAL>(value);
    plat::HGLOBAL copy = nullptr;
    if (src) {
      std::size_t size = plat::PackedDibSizeInBlock(src);
      // The block must be large enough for the whole packed DIB its header describes before the
      // copy reads that many bytes.
      if (size == 0 || size > plat::GlobalSize(src)) return ERR_BAD_VALUE;
      copy = plat::GlobalAlloc(plat::GHND, size);
      if (!copy) return ERR_NO_MEMORY;
      // Each block is locked only for the copy.
      std::memcpy(plat::GlobalLock(copy), plat::GlobalLock(src), size);
      plat::GlobalUnlock(src);
      plat::GlobalUnlock(copy);
    }
    // The old image is freed only after the copy succeeds, so an error return above leaves the
    // previous default in place. The map then points at the layer's copy, not at the caller's
    // block.
    plat::GlobalFree(imageDefault_);
    imageDefault_ = copy;
    it->second = reinterpret_cast<AnnValue>(copy);
  } else {
    it->second = value;
  }
  // The element being drawn with this tool takes the new value at once, so the next shape drawn
  // already shows it.
  if (unplaced_ && unplaced_->Kind() == tool) {
    bool changed = false;
    unplaced_->SetProperty(property, value, &changed);
  }
  return ANN_OK;
}

int32_t AnnLayer::GetToolEnabled(int32_t tool, bool* enabled) {
  if (!annIsTool(tool)) return ERR_BAD_TOOL;
  if (enabled) *enabled = toolEnabled_[annToolIndex(tool)] != 0;
  return ANN_OK;
}

int32_t AnnLayer::SetToolEnabled(int32_t tool, uint8_t enabled) {
  if (!annIsTool(tool)) return ERR_BAD_TOOL;
  uint8_t& flag = toolEnabled_[annToolIndex(tool)];
  // Only a real change of state, on the current layer, reaches the palette.
  bool changed = (flag != 0) != (enabled != 0);
  flag = enabled ? 1 : 0;
  if (changed && isCurrentLayer_ && services_.paletteToolEnable)
    services_.paletteToolEnable(services_.engine, tool, flag);
  return ANN_OK;
}

void AnnLayer::SetIsCurrent(uint8_t current) {
  if (current) {
    // Becoming current pushes every tool's enabled state to the palette. The current tool is then
    // applied again with isCurrentLayer_ already true. The last line also clears the flag when the
    // layer stops being current.
    if (services_.paletteToolEnable)
      for (int i = 0; i < TOOL_COUNT; ++i)
        services_.paletteToolEnable(services_.engine, TOOL_FIRST + i, toolEnabled_[i]);
    isCurrentLayer_ = true;
    SetCurrentTool(currentTool_);
  }
  isCurrentLayer_ = current != 0;
}

void AnnLayer::ResetRunState(int32_t locked) {
  // A zero lock state leaves everything as it is. Any other value clears pressed buttons, the
  // pressed pointer and the selection.
  if (locked == 0) return;
  for (auto& e : elements_) e->SetPressedButton(0);
  pressed_ = nullptr;
  ClearSelection();
}

// ---------------------------------------------------------------------------------------------
// Layer properties

int32_t AnnLayer::SetProperty(int32_t key, AnnValue value) {
  auto* text = reinterpret_cast<const char16_t*>(value);
  if (key == LPROP_NAME) {
    if (!plat::SysReAllocString(&name_, text)) return ERR_NO_MEMORY;
    // One particular name switches the layer to fixed creation stamps for every element made
    // afterwards.
    if (plat::SysToU16(name_) == u"Copper Lantra") fixedTime_ = true;
    return ANN_OK;
  }
  // The second text has no entry in properties_ and is kept as a string of its own.
  if (key == LPROP_TEXT2) return plat::SysReAllocString(&text2_, text) ? ANN_OK : ERR_NO_MEMORY;
  auto it = properties_.find(key);
  if (it == properties_.end()) return ERR_NO_PROPERTY;
  // The map keeps the raw value. The visible and current keys also set the flags the layer reads
  // elsewhere.
  it->second = value;
  if (key == LPROP_VISIBLE) {
    visible_ = value != 0;
    // Showing or hiding invalidates with no rectangle, and only while painting is on.
    if (paintEnabled_) Invalidate(nullptr);
  } else if (key == LPROP_CURRENT) {
    currentFlag_ = value != 0;
  }
  return ANN_OK;
}

int32_t AnnLayer::GetProperty(int32_t key, AnnValue* value) {
  if (key == LPROP_NAME || key == LPROP_TEXT2) {
    // The caller receives a newly allocated copy and owns it.
    if (value) *value = reinterpret_cast<AnnValue>(plat::SysAllocFromU16(plat::SysToU16(key == LPROP_NAME ? name_ : text2_)));
    return ANN_OK;
  }
  auto it = properties_.find(key);
  if (it == properties_.end()) return ERR_NO_PROPERTY;
  if (value) *value = it->second;
  return ANN_OK;
}

int32_t AnnLayer::SetPassword(plat::BSTR password) {
  return plat::SysReAllocString(&password_, password) ? ANN_OK : ERR_NO_MEMORY;
}

int32_t AnnLayer::GetPassword(plat::BSTR* password) {
  if (password) *password = plat::SysAllocFromU16(plat::SysToU16(password_));
  return ANN_OK;
}

// A null newFlag only reads. Any set invalidates, even when the flag is unchanged. The previous
// flag is returned either way.
uint8_t AnnLayer::SetPaintEnabled(const uint8_t* newFlag) {
  uint8_t old = paintEnabled_;
  if (newFlag) {
    paintEnabled_ = *newFlag ? 1 : 0;
    Invalidate(nullptr);
  }
  return old;
}

// ---------------------------------------------------------------------------------------------
// Drawing

int32_t AnnLayer::Draw(plat::HDC dc, const plat::RECT* destination, const plat::RECT* source, intptr_t value1,
                       intptr_t value2, intptr_t value3, int32_t printing) {
  // Answers ANN_NOT_HANDLED whether it drew or not.
  if (!visible_ || !paintEnabled_) return ANN_NOT_HANDLED;
  auto d = reinterpret_cast<intptr_t>(destination), s = reinterpret_cast<intptr_t>(source);
  // Elements wholly outside the part of the window being painted are passed over.
  const std::optional<plat::RECT> painted =
      services_.view && !elements_.empty() ? services_.view->PaintedArea(dc) : std::nullopt;
  for (auto& e : elements_)
    if (e->Visible() && (!painted || e.get() == current_ || e->MayShowIn(*painted))) {
      ++elementsDrawn_;
      e->Draw(dc, d, s, value1, value2, value3, printing);
    }
  // The element still being drawn is not in elements_ and is drawn last, above every placed one.
  if (unplaced_) unplaced_->Draw(dc, d, s, value1, value2, value3, printing);
  for (auto& g : groups_) {
    // Handles are drawn only for selected groups with members. A stale rectangle is recomputed
    // from its members first.
    if (g->selected && !g->Members().empty()) {
      if (g->rectStale) RecalcGroup(g.get(), nullptr);
      if (services_.view) services_.view->DrawHandles(g->rect, dc);
    }
  }
  return ANN_NOT_HANDLED;
}

// ---------------------------------------------------------------------------------------------
// Elements

int32_t AnnLayer::GetElementCount() const { return int32_t(elements_.Size()); }
bool AnnLayer::HasSelection() const { return elements_.HasSelection(); }

AnnElement* AnnLayer::FindElement(int32_t id) const { return elements_.Find(id); }

bool AnnLayer::IsElementLive(int32_t id) const {
  AnnElement* e = FindElement(id);
  return e && e->Live();
}

int32_t AnnLayer::ElementValue(AnnElement* e, int32_t id) const { return e->Value(id); }

int32_t AnnLayer::GetElementIdByIndex(int32_t index, int32_t* id) {
  // index is 1-based: 1 is the bottom element and Size() the top.
  if (index < 1 || size_t(index) > elements_.Size()) return ERR_BAD_ELEMENT;
  if (id) *id = elements_.At(size_t(index) - 1)->Id();
  return ANN_OK;
}

int32_t AnnLayer::GetFirstElement() { return elements_.FirstId(); }
int32_t AnnLayer::GetNextElement() { return elements_.NextId(); }
int32_t AnnLayer::GetFirstSelectedElement() { return elements_.FirstSelectedId(); }
int32_t AnnLayer::GetNextSelectedElement() { return elements_.NextSelectedId(); }

int32_t AnnLayer::NextElementId(int32_t wanted) {
  // A stored id that is not positive, or taken, gives way to a fresh one.
  if (wanted <= 0 || elements_.IdTaken(wanted)) return FreshElementId();
  // Raising the counter keeps later fresh ids above the kept one. Example: with the counter at 10,
  // a free 25 gives 25 and the counter becomes 25. A free 7 gives 7 and the counter stays 10.
  if (wanted > elementCounter_) elementCounter_ = wanted;
  return wanted;
}

int32_t AnnLayer::FreshElementId() {
  // Looks upward from the counter first. A look-up answering 0 counts as none found and pins the
  // counter at the largest int. From then on each id is the lowest free one from 1. Example:
  // counter 41 with 42 taken and 43 free gives 43 and a counter of 43.
  elementCounter_ = std::max(elementCounter_, 0);
  if (elementCounter_ < std::numeric_limits<int32_t>::max()) {
    if (int32_t id = elements_.FirstFreeId(elementCounter_ + 1)) return elementCounter_ = id;
    elementCounter_ = std::numeric_limits<int32_t>::max();
  }
  return elements_.FirstFreeId(1);
}

void AnnLayer::RepaintPlaced(const plat::RECT& r) {
  // While placing_ is above zero, placed areas merge into one rectangle that EndPlacing
  // invalidates once.
  if (placing_ > 0) {
    placedArea_ = placedAny_ ? annUnionRect(placedArea_, r) : r;
    placedAny_ = true;
    return;
  }
  Invalidate(&r);
  if (services_.hostWindow && plat::IsWindow(services_.hostWindow)) plat::UpdateWindow(services_.hostWindow);
}

void AnnLayer::EndPlacing() {
  // Nested placing runs end together: only the outermost EndPlacing invalidates, and only when
  // something was placed.
  if (--placing_ > 0 || !placedAny_) return;
  placedAny_ = false;
  // Asked for, not painted at once: the reader's caller repaints the window when the read is
  // done, and one paint then shows everything.
  Invalidate(&placedArea_);
}

int32_t AnnLayer::PlaceElement(AnnElement* element, bool rearm, bool notify) {
  lastX_ = -1;
  if (!element) element = current_;
  if (!element) return 0;
  // An element already in the list is just reported by its id, with no event.
  if (elements_.Holds(element)) return element->Id();
  if (unplaced_.get() != element) return 0;  // only the element being made can join
  std::unique_ptr<AnnElement> owned = std::move(unplaced_);
  // The element keeps its own id when that id is positive and free. Otherwise it gets a fresh one.
  owned->SetId(NextElementId(owned->Id()));
  int32_t id = owned->Id();
  int32_t kind = owned->Kind();
  owned->SetPlaced(true);
  owned->Settle();
  elements_.Append(std::move(owned));
  if (notify) RaiseEvent(EVT_ELEMENT_ADDED, id);
  // The host may have removed the element from inside its event handler.
  if (elements_.StillHolds(element, id)) RepaintPlaced(element->Rect());
  // Re-arming makes a fresh element for the same tool, so the next drawing can start at once. A
  // tool the host changed in its event handler is left alone.
  if (rearm && currentTool_ == kind) SetCurrentTool(kind);
  return id;
}

std::unique_ptr<AnnElement> AnnLayer::Unlink(AnnElement* e) {
  // Clears the layer's press pointers to e as it leaves the list. The caller receives ownership.
  std::unique_ptr<AnnElement> owned = elements_.Take(e);
  if (pressed_ == e) pressed_ = nullptr;
  if (rightClick_ == e) rightClick_ = nullptr;
  return owned;
}

void AnnLayer::DestroyElement(std::unique_ptr<AnnElement> e) {
  if (!e) return;
  // Single and batch deletion take one path, so group cleanup and events match.
  std::vector<std::unique_ptr<AnnElement>> one;
  one.push_back(std::move(e));
  DestroyElements(std::move(one));
}

namespace {

// An element leaving the group it names.
struct Leaving {
  const AnnGroup* group;
  int32_t id;
  bool operator==(const Leaving&) const = default;
};
struct LeavingHash {
  size_t operator()(const Leaving& l) const {
    return std::hash<const void*>()(l.group) ^ (size_t(uint32_t(l.id)) * 0x9E3779B97F4A7C15ull);
  }
};

}  // namespace

void AnnLayer::DestroyElements(std::vector<std::unique_ptr<AnnElement>> doomed) {
  std::unordered_set<Leaving, LeavingHash> leaving;
  std::vector<AnnGroup*> left;
  std::unordered_set<const AnnGroup*> seen;
  // The first pass clears press pointers and gathers, for each group, the ids leaving it. Each
  // group is gathered once, in first-seen order. Unplaced elements belong to no group and raise no
  // event.
  for (const auto& e : doomed) {
    if (pressed_ == e.get()) pressed_ = nullptr;
    if (rightClick_ == e.get()) rightClick_ = nullptr;
    if (!e->Placed()) continue;
    if (AnnGroup* g = GroupOf(e.get())) {
      leaving.insert({g, e->Id()});
      if (seen.insert(g).second) left.push_back(g);
    }
  }
  // Each group is filtered in one pass, so removing n members from a group costs one walk, not n.
  for (AnnGroup* g : left) g->RemoveMembersIf([&](int32_t id) { return leaving.count({g, id}) != 0; });
  for (auto& e : doomed) {
    if (e.get() == current_) current_ = nullptr;
    // The id and placed flag are read before the element is destroyed and the event is raised
    // after, so a handler never meets the element.
    const bool placed = e->Placed();
    const int32_t id = e->Id();
    e.reset();
    if (placed) RaiseEvent(EVT_ELEMENT_DELETED, id);
  }
}

// Records each selected element together with its id at this moment.
std::vector<AnnLayer::Seen> AnnLayer::SelectionSeen() const {
  std::vector<Seen> seen;
  seen.reserve(elements_.SelectedCount());
  elements_.ForEachSelected([&](AnnElement* e) { seen.push_back({e, e->Id()}); });
  return seen;
}

int32_t AnnLayer::GetElementProperty(int32_t id, int32_t property, AnnValue* value) {
  // Z-order is kept by the list, not the element, and is reported 1-based.
  if (property == PROP_Z_ORDER) {
    int32_t position = 0;
    int32_t r = GetZOrder(id, &position);
    if (r == ANN_OK && value) *value = position;
    return r;
  }
  AnnElement* e = FindElement(id);
  if (!e) return ERR_BAD_ELEMENT;
  return e->GetPropertyEx(property, value);
}

int32_t AnnLayer::SetElementProperty(int32_t id, int32_t property, AnnValue value) {
  if (property == PROP_Z_ORDER) return SetZOrder(id, int32_t(value));
  AnnElement* e = FindElement(id);
  if (!e) return ERR_BAD_ELEMENT;
  if (property == PROP_ELEMENT_ID) {
    // Ids stay unique and the counter stays ahead of every id given, so no later element can
    // take an id that is already in use.
    int32_t wanted = int32_t(value);
    if (wanted <= 0) return ERR_BAD_VALUE;
    if (wanted == e->Id()) return ANN_OK;
    if (elements_.IdTaken(wanted)) return ERR_BAD_VALUE;
    elementCounter_ = std::max(elementCounter_, wanted);
    elements_.Renumber(e, wanted);
    return ANN_OK;
  }
  if (property == PROP_SELECTED) {
    // Deselecting reports a selection change only when it empties the selection. Selecting reports
    // the element.
    bool selected = elements_.IsSelected(e);
    if (selected && value == 0) {
      elements_.Deselect(e);
      if (!elements_.HasSelection()) RaiseEvent(EVT_SELECTION_CHANGED, 0);
    } else if (!selected && value != 0) {
      elements_.Select(e);
      RaiseEvent(EVT_ELEMENT_SELECTED, id);
    }
    if (!elements_.StillHolds(e, id)) return ANN_OK;  // deleted by the host meanwhile
  }
  bool changed = false;
  // Every other property, the selected flag included, then goes to the element, and its grown area
  // is invalidated on success.
  int32_t r = e->SetProperty(property, value, &changed);
  if (r != ANN_OK) return r;
  InvalidateGrown(e->Rect(), 1);
  return ANN_OK;
}

int32_t AnnLayer::GetElementPoint(int32_t id, int32_t index, plat::POINT* point) {
  AnnElement* e = FindElement(id);
  return e ? e->GetPoint(index, point) : ERR_BAD_ELEMENT;
}

int32_t AnnLayer::SetElementPoint(int32_t id, int32_t index, plat::POINT point) {
  AnnElement* e = FindElement(id);
  return e ? e->SetPoint(index, point) : ERR_BAD_ELEMENT;
}

int32_t AnnLayer::MoveElementTo(int32_t id, int32_t x, int32_t y) {
  AnnElement* e = FindElement(id);
  if (!e) return ERR_BAD_ELEMENT;
  plat::POINT p{x, y};
  // The pixel position is converted to logical units, then limited to the allowed range.
  if (services_.view) services_.view->PixelsToLogical(&p, &p, 1);
  p = annLimitPoint(p);
  e->RunPendingConversion();
  plat::RECT old;
  e->GetBoundsWithHandles(&old);
  plat::RECT area{};
  // MoveBy takes an offset. The difference is computed in 64 bits and saturated, so a distant
  // target cannot overflow int32.
  e->MoveBy(annSaturate(int64_t(p.x) - e->Rect().left), annSaturate(int64_t(p.y) - e->Rect().top), &area);
  // Both the old area and the new one, with handles, are invalidated, then painted at once.
  InvalidateGrown(old, 1);
  InvalidateGrown(area, 1);
  if (services_.hostWindow && plat::IsWindow(services_.hostWindow)) plat::UpdateWindow(services_.hostWindow);
  return ANN_OK;
}

int32_t AnnLayer::DeleteElement(int32_t id) {
  AnnElement* e = FindElement(id);
  if (!e) return ERR_BAD_ELEMENT;
  plat::RECT old;
  // Bounds are read while the element still exists.
  e->GetBoundsWithHandles(&old);
  DestroyElement(Unlink(e));
  InvalidateGrown(old, 1);
  return ANN_OK;
}

int32_t AnnLayer::DeleteSelectedElements() {
  if (!elements_.HasSelection()) return ANN_OK;
  // The selection leaves the list in one pass before the first deletion is reported: a host that
  // reacts to the events finds none of it left, as after deleting everything.
  DestroyElements(elements_.TakeSelected());
  Invalidate(nullptr);
  return ANN_OK;
}

int32_t AnnLayer::DeleteAllElements() {
  // The element being drawn is dropped without an event. The pointer tool is then chosen, which
  // raises the tool-changed event unless the pointer was already the tool.
  unplaced_.reset();
  current_ = nullptr;
  pressed_ = rightClick_ = nullptr;
  DestroyElements(elements_.TakeAll());
  return SetCurrentTool(TOOL_POINTER);
}

int32_t AnnLayer::SelectAll(uint8_t select) {
  if (select) {
    if (elements_.Empty()) return ANN_OK;
    // The old selection's flags are cleared first. Every element is then flagged and selected in
    // z-order, with no selection events and one invalidation.
    elements_.ForEachSelected([](AnnElement* e) { e->SetSelectedFlag(false); });
    elements_.ClearSelection();
    for (auto& e : elements_) {
      e->SetSelectedFlag(true);
      elements_.Select(e.get());
    }
    Invalidate(nullptr);
    return ANN_OK;
  }
  if (!elements_.HasSelection()) return ANN_OK;
  ClearSelection();
  Invalidate(nullptr);
  return ANN_OK;
}

int32_t AnnLayer::ClearSelection() {
  // Does nothing, and raises no event, when neither an element nor a group is selected.
  if (!elements_.HasSelection() && !AnyGroupSelected()) return ANN_OK;
  for (auto& g : groups_) {
    if (!g->selected) continue;
    g->selected = false;
    // Group areas grow by two margins and element areas are taken with their handles. All of them
    // merge into the dirty area, which is invalidated in one call below.
    AddDirty(Grown(g->rect, 2));
  }
  elements_.ForEachSelected([&](AnnElement* e) {
    plat::RECT r;
    e->GetBoundsWithHandles(&r);
    AddDirty(r);
    e->SetSelectedFlag(false);
  });
  elements_.ClearSelection();
  // An element a drawing tool is still making stays the current element: dropping the pointer
  // here would lose it.
  if (current_ && current_->Placed()) current_ = nullptr;
  FlushDirtyRect(false);
  RaiseEvent(EVT_SELECTION_CHANGED, 0);
  return ANN_OK;
}

void AnnLayer::SelectElement(AnnElement* e, plat::RECT* grow) {
  // An element already selected only adds its unmargined rectangle to grow and raises no event.
  if (e->Selected() && elements_.IsSelected(e)) {
    if (grow) *grow = annUnionRect(*grow, e->Rect());
    return;
  }
  e->SetSelectedFlag(true);
  elements_.Select(e);
  if (grow) *grow = annUnionRect(*grow, Grown(e->Rect(), 1));
  RaiseEvent(EVT_ELEMENT_SELECTED, e->Id());
}

void AnnLayer::KeepOnlySelected(AnnElement* keep) {
  // Every other selected element loses its flag, and its area is queued with AddDirty until the
  // next FlushDirtyRect.
  for (AnnElement* e : elements_.Selection()) {
    if (e == keep) continue;
    e->SetSelectedFlag(false);
    elements_.Deselect(e);
    AddDirty(e->Rect());
  }
}

// ---------------------------------------------------------------------------------------------
// Z-order

int32_t AnnLayer::BringElementToFront(int32_t id) {
  AnnElement* e = FindElement(id);
  if (!e) return ERR_BAD_ELEMENT;
  // MoveTo with Size() puts the element on top, and 0 puts it at the bottom.
  elements_.MoveTo(e, elements_.Size());
  InvalidateGrown(e->Rect(), 1);
  return ANN_OK;
}

int32_t AnnLayer::SendElementToBack(int32_t id) {
  AnnElement* e = FindElement(id);
  if (!e) return ERR_BAD_ELEMENT;
  elements_.MoveTo(e, 0);
  InvalidateGrown(e->Rect(), 1);
  return ANN_OK;
}

int32_t AnnLayer::SwapWithNeighbour(int32_t id, int direction) {
  AnnElement* e = FindElement(id);
  // An id that names no element is refused as moving it to the front or back refuses it.
  if (!e) return ERR_BAD_ELEMENT;
  const size_t i = elements_.IndexOf(e);
  // An element already at the end in that direction stays put, and the call still succeeds.
  if ((direction < 0 && i == 0) || (direction > 0 && i + 1 >= elements_.Size())) return ANN_OK;
  const size_t j = direction < 0 ? i - 1 : i + 1;
  elements_.SwapAt(i, j);
  // After the swap, the union of both positions' rectangles is repainted.
  InvalidateGrown(annUnionRect(elements_.At(i)->Rect(), elements_.At(j)->Rect()), 1);
  return ANN_OK;
}

int32_t AnnLayer::BringElementForward(int32_t id) { return SwapWithNeighbour(id, 1); }
int32_t AnnLayer::SendElementBackward(int32_t id) { return SwapWithNeighbour(id, -1); }

// Merges the selected elements' rectangles. It answers false, leaving out untouched, when nothing
// is selected.
bool AnnLayer::SelectionBounds(plat::RECT* out) const {
  bool any = false;
  elements_.ForEachSelected([&](AnnElement* e) {
    *out = any ? annUnionRect(*out, e->Rect()) : e->Rect();
    any = true;
  });
  return any;
}

int32_t AnnLayer::BringSelectionToFront() {
  plat::RECT area{};
  if (!SelectionBounds(&area)) return ERR_NO_SELECTION;
  elements_.SelectionToFront();
  InvalidateGrown(area, 1);
  return ANN_OK;
}

int32_t AnnLayer::SendSelectionToBack() {
  plat::RECT area{};
  if (!SelectionBounds(&area)) return ERR_NO_SELECTION;
  elements_.SelectionToBack();
  InvalidateGrown(area, 1);
  return ANN_OK;
}

int32_t AnnLayer::ReverseElementOrder() {
  elements_.Reverse();
  if (paintEnabled_) Invalidate(nullptr);
  return ANN_OK;
}

int32_t AnnLayer::GetZOrder(int32_t id, int32_t* position) {
  AnnElement* e = FindElement(id);
  if (!e) return ERR_BAD_ELEMENT;
  if (position) *position = int32_t(elements_.IndexOf(e)) + 1;
  return ANN_OK;
}

int32_t AnnLayer::SetZOrder(int32_t id, int32_t position) {
  if (elements_.Empty()) return ERR_BAD_ELEMENT;
  // Position 1, and any position at or past the count, go straight to the back or the front. Those
  // paths refuse unknown ids themselves.
  if (position == 1) return SendElementToBack(id);
  if (position >= int32_t(elements_.Size())) return BringElementToFront(id);
  AnnElement* e = FindElement(id);
  if (!e || position < 1) return ERR_BAD_ELEMENT;
  const size_t target = size_t(position) - 1;
  if (elements_.At(target) == e) return ANN_OK;
  // The element goes directly below the one that held the position; moving up it therefore lands
  // one place lower than asked, which callers rely on.
  plat::RECT old = e->Rect();
  // Example: in [e,a,b,c,d], position 3 gives target 2 (b). e is moved to index 1 and lands
  // directly below b, at position 2.
  elements_.MoveTo(e, elements_.IndexOf(e) < target ? target - 1 : target);
  InvalidateGrown(old, 1);
  return ANN_OK;
}

// ---------------------------------------------------------------------------------------------
// Whole-layer geometry

void AnnLayer::RecalcAllGroupRects() {
  // Group rectangles follow their members, so every whole-layer change of geometry recomputes all
  // of them.
  for (auto& g : groups_) RecalcGroup(g.get(), nullptr);
}

void AnnLayer::MirrorAllLeftRight(int32_t value1, int32_t value2) {
  for (auto& e : elements_) e->MirrorLeftRight(value1, value2);
  RecalcAllGroupRects();
}

void AnnLayer::MirrorAllTopBottom(int32_t value1, int32_t value2) {
  for (auto& e : elements_) e->MirrorTopBottom(value1, value2);
  RecalcAllGroupRects();
}

void AnnLayer::RotateAll(int32_t value1, int32_t value2, float degrees) {
  for (auto& e : elements_) e->Rotate(value1, value2, degrees);
  RecalcAllGroupRects();
}

void AnnLayer::PageTurned() {
  for (auto& e : elements_)
    if (annIsPointKind(e->Kind())) e->RecalcBounds();
  RecalcAllGroupRects();
}

void AnnLayer::ResetAllTextState(intptr_t value1, intptr_t value2) {
  for (auto& e : elements_) e->ResetTextState(value1, value2);
  RecalcAllGroupRects();
}

void AnnLayer::InvalidateTextLayout() {
  // Unlike ResetAllTextState, this leaves group rectangles as they are.
  for (auto& e : elements_) e->ResetTextState(0, 0);
}

void AnnLayer::RebaseCoordinates(int32_t offsetX, int32_t offsetY) {
  for (auto& e : elements_) e->RebaseToPixels(offsetX, offsetY);
}

void AnnLayer::EndTextEditing() {
  if (current_) current_->CancelTracking(nullptr);
}
