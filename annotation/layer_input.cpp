// How a layer turns the host window's mouse and key messages into selection, moving, resizing,
// grouping, context menus and run-mode events. Points arrive in logical units.
#include <algorithm>

#include "annotation/elements/element.h"
#include "annotation/group.h"
#include "annotation/layer.h"
#include "annotation/rect_util.h"
#include "annotation/view.h"
#include "platform/windows/window.h"

namespace {

// Routes the host window's mouse and key messages for one layer into selection, dragging,
// resizing, grouping, context menus and run-mode reports. OnMessage keeps seven mouse messages and
// sends them either to the element a drawing tool is making or to OnPointerMessage, which splits
// them by message. A button-down records lastX_/lastY_. Later mouse moves with the left button
// held use the difference from that point to move or resize, and each move then stores the new
// point. So a drag needs a prior press, and a lastX_ of -1 means there is no drag start. Hit tests
// try selected group handles first, then the current element's handles, then elements from the
// back of the list to the front. The two constants are cursor codes handed to the host's
// chooseCursor callback beside the system cursor ids.
constexpr int32_t kCursorBody = 1;
constexpr int32_t kCursorMoveOnly = 2;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hit testing and cursors

AnnElement* AnnLayer::HitTestElements(int32_t x, int32_t y, bool includeLocked, int32_t* handle, uint32_t message,
                                      plat::HWND window) {
  *handle = -1;
  // Negative coordinates hit nothing, and *handle stays -1.
  if (x < 0 || y < 0) return nullptr;
  // A grab handle of the current element wins before any search by order, even where another
  // element overlaps it. Holds guards against current_ no longer being in the list.
  if (elements_.Holds(current_) && current_->Selected()) {
    int32_t h = current_->HitTestHandles(window, message, 0, 0, x, y, 0);
    if (h != -1) {
      *handle = h;
      return current_;
    }
  }
  // The search runs from the end of the list back to the start, so a later element wins over an
  // earlier one where they overlap.
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    AnnElement* e = it->get();
    // Right-click passes includeLocked as true, so a locked element can still be picked for the
    // context menu.
    if (!includeLocked && e->Value(PROP_LOCKED) != 0) continue;
    if (e->Selected()) {
      int32_t h = e->HitTestHandles(window, message, 0, 0, x, y, 0);
      if (h != -1 && e->Selected()) {
        *handle = h;
        return e;
      }
    }
    // The body is tested only after the handles of a selected element have missed.
    if (e->HitTest(this, 0, x, y, 0)) return e;
  }
  return nullptr;
}

// Only selected groups are tested, later ones first. Without a view there is no handle geometry,
// so the result is null.
AnnGroup* AnnLayer::HitTestGroupHandles(int32_t x, int32_t y, int32_t* handle) {
  *handle = -1;
  if (!services_.view) return nullptr;
  for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) {
    AnnGroup* g = it->get();
    if (!g->selected) continue;
    int32_t h = services_.view->HitTestHandles(g->rect, x, y);
    if (h != -1) {
      *handle = h;
      return g;
    }
  }
  return nullptr;
}

// Handles 0 and 3 take the diagonal NW-SE cursor, 1 and 2 the NE-SW one, and 4 and 5 the
// horizontal one. Any other handle gets the vertical cursor, so handle 6 gives IDC_SIZENS.
int32_t AnnLayer::CursorForHandle(int32_t handle) {
  switch (handle) {
    case 0: case 3: return int32_t(plat::IDC_SIZENWSE);
    case 1: case 2: return int32_t(plat::IDC_SIZENESW);
    case 4: case 5: return int32_t(plat::IDC_SIZEWE);
    default: return int32_t(plat::IDC_SIZENS);
  }
}

// Returns false only when a handle was hit on an element that is neither sizeable nor moveable,
// and then *code is left as it was. For example, handle 2 on a sizeable rectangle kind gives
// IDC_SIZENESW, any other sizeable kind gives IDC_SIZEALL, and handle -1 gives kCursorBody
// whatever the properties are.
bool AnnLayer::ChooseCursor(AnnElement* e, int32_t handle, int32_t* code) {
  if (handle == -1) {
    *code = kCursorBody;
    return true;
  }
  if (e->Value(PROP_SIZEABLE) != 0) {
    *code = annIsRectKind(e->Kind()) ? CursorForHandle(handle) : int32_t(plat::IDC_SIZEALL);
    return true;
  }
  if (e->Value(PROP_MOVEABLE) != 0) {
    *code = kCursorMoveOnly;
    return true;
  }
  return false;
}

// The message's own point decides whether the pointer is over the displayed image: it is where
// the cursor was when the message was made, and it works the same for real and replayed input.
bool AnnLayer::PointInView(int32_t x, int32_t y) {
  // A point outside 0..ANN_LOGICAL_SPAN, or a layer with no view, is never in view. With no host
  // window, any point in that range counts as in view.
  if (x < 0 || y < 0 || x > ANN_LOGICAL_SPAN || y > ANN_LOGICAL_SPAN || !services_.view) return false;
  if (!services_.hostWindow) return true;
  plat::RECT client{};
  // If the client rectangle cannot be read, the point counts as outside.
  if (!plat::GetClientRect(services_.hostWindow, &client)) return false;
  plat::POINT p{x, y};
  // The logical point is converted to device units to compare it with the client rectangle, and
  // the edges count as inside.
  services_.view->LogicalToDevice(&p, &p, 1);
  return p.x >= client.left && p.x <= client.right && p.y >= client.top && p.y <= client.bottom;
}

// Unlike PointInView, this reads the live cursor position and takes it from screen to client to
// logical units before the same test.
bool AnnLayer::IsCursorInView() {
  if (!services_.hostWindow || !services_.view) return false;
  plat::POINT p{};
  if (!plat::GetCursorPos(&p) || !plat::ScreenToClient(services_.hostWindow, &p)) return false;
  services_.view->DeviceToLogical(&p, &p, 1);
  return PointInView(p.x, p.y);
}

// Takes no messages at all.
int32_t AnnLayer::OfferMessage(plat::HWND, uint32_t, plat::WPARAM, plat::LPARAM) { return ANN_NOT_HANDLED; }

// ---------------------------------------------------------------------------------------------
// Messages

int32_t AnnLayer::OnMessage(plat::HWND window, uint32_t message, plat::WPARAM wParam, int32_t x, int32_t y,
                            const plat::RECT*, const plat::RECT*) {
  // Only these seven mouse messages go on; every other message is left to the host.
  switch (message) {
    case plat::WM_SETCURSOR:
    case plat::WM_MOUSEMOVE:
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONUP:
    case plat::WM_LBUTTONDBLCLK:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_RBUTTONUP:
      break;
    default:
      return ANN_NOT_HANDLED;
  }
  if (currentTool_ == TOOL_NONE) return ANN_NOT_HANDLED;
  if (currentTool_ == TOOL_POINTER) return OnPointerMessage(window, message, wParam, x, y);
  // A drawing tool: the element being made takes the message and places itself when done.
  if (!current_) return ANN_NOT_HANDLED;
  // A release always reaches it, so that a drag that left the image still ends its capture.
  if (!current_->Placed() && message != plat::WM_LBUTTONUP && !PointInView(x, y)) return ANN_NOT_HANDLED;
  // A double-click sets lastX_ to -1, which OnPointerMouseMove reads as no drag start.
  if (message == plat::WM_LBUTTONDBLCLK) lastX_ = -1;
  current_->OnMouseMessage(window, message, wParam, x, y, nullptr);
  // Returns not-handled even after the element has taken the message, so the host still sees it.
  return ANN_NOT_HANDLED;
}

int32_t AnnLayer::OnPointerMessage(plat::HWND window, uint32_t message, plat::WPARAM wParam, int32_t x, int32_t y) {
  switch (message) {
    case plat::WM_SETCURSOR:
      return OnPointerSetCursor(x, y);
    case plat::WM_LBUTTONDOWN:
      return OnPointerButtonDown(window, wParam, x, y);
    case plat::WM_MOUSEMOVE:
      return OnPointerMouseMove(window, wParam, x, y);
    case plat::WM_LBUTTONUP: {
      // Ending a group resize releases the capture and clears the group handle and scale snapshot
      // on each member. FindElement skips members that are already gone.
      if (resizeGroup_ && resizeGroup_->resizing) {
        plat::ReleaseCapture();
        resizeGroup_->resizing = false;
        for (int32_t id : resizeGroup_->Members())
          if (AnnElement* e = FindElement(id)) {
            e->SetGroupHandle(-1);
            e->EndScaleSnapshot();
          }
        resizeGroup_ = nullptr;
      }
      // SelectionSeen pairs each element with its id, so StillHolds can reject an element removed
      // during an earlier callback in this loop.
      for (const Seen& s : SelectionSeen())
        if (elements_.StillHolds(s.element, s.id))
          s.element->OnMouseMessage(window, plat::WM_LBUTTONUP, wParam, x, y, nullptr);
      return ANN_NOT_HANDLED;
    }
    case plat::WM_LBUTTONDBLCLK: {
      // Only a current text element takes double clicks: they start editing it in place.
      if (!elements_.Holds(current_) || current_->Kind() != TOOL_TEXT) return ANN_NOT_HANDLED;
      // The id is read before the call, and the event is raised with that saved id.
      int32_t event = 0, id = current_->Id();
      int32_t r = current_->OnMouseMessage(window, message, wParam, x, y, &event);
      if (event) RaiseEvent(event, id);
      return r;
    }
    case plat::WM_RBUTTONDOWN: {
      int32_t handle = -1;
      // The right press captures the mouse, so the release arrives even if it happens outside the
      // window.
      rightClick_ = HitTestElements(x, y, true, &handle, plat::WM_RBUTTONDOWN, nullptr);
      if (!rightClick_) return ANN_NOT_HANDLED;
      captureHeld_ = true;
      plat::SetCapture(window);
      return ANN_OK;
    }
    case plat::WM_RBUTTONUP: {
      // A right release with no matching right press is ignored.
      if (!rightClick_) return ANN_NOT_HANDLED;
      captureHeld_ = false;
      plat::ReleaseCapture();
      int32_t handle = -1;
      AnnElement* candidate = rightClick_;
      const int32_t candidateId = candidate->Id();
      // rightClick_ is cleared before the hit test and the callbacks, so a re-entered message
      // cannot reuse the old candidate.
      rightClick_ = nullptr;
      // The menu or click event happens only if the release is over the same element as the press.
      // A release anywhere else just cancels, yet still returns ANN_OK.
      if (HitTestElements(x, y, true, &handle, plat::WM_RBUTTONUP, nullptr) == candidate) {
        ClearSelection();
        // The candidate is checked again by pointer and saved id after ClearSelection and again
        // after SelectElement, before it is used.
        if (!elements_.StillHolds(candidate, candidateId)) return ANN_OK;
        current_ = candidate;
        plat::RECT grow = candidate->Rect();
        SelectElement(candidate, &grow);
        if (!elements_.StillHolds(candidate, candidateId)) return ANN_OK;
        AddDirty(grow);
        FlushDirtyRect(false);
        // contextMenuEnabled is a pointer. The menu opens only when it is set and true; otherwise
        // the host gets a clicked event.
        if (services_.contextMenuEnabled && *services_.contextMenuEnabled) {
          if (services_.openAttributeMenu)
            services_.openAttributeMenu(services_.engine, reinterpret_cast<AnnLayerHandle>(this), candidate);
        } else {
          RaiseEvent(EVT_ELEMENT_CLICKED, candidate->Id());
        }
      }
      return ANN_OK;
    }
    default:
      return ANN_NOT_HANDLED;
  }
}

int32_t AnnLayer::OnPointerSetCursor(int32_t x, int32_t y) {
  int32_t handle = -1;
  // Group handles take the cursor before any element does.
  if (HitTestGroupHandles(x, y, &handle)) {
    plat::SetCursor(plat::LoadCursor(CursorForHandle(handle)));
    return 1;
  }
  AnnElement* e = HitTestElements(x, y, false, &handle, plat::WM_SETCURSOR, nullptr);
  int32_t code = 0;
  // Returns 1 only if the host's chooseCursor accepts the kind and code; otherwise the message
  // stays unhandled.
  if (e && ChooseCursor(e, handle, &code) && services_.chooseCursor &&
      services_.chooseCursor(services_.engine, e->Kind(), code))
    return 1;
  return ANN_NOT_HANDLED;
}

int32_t AnnLayer::OnPointerButtonDown(plat::HWND window, plat::WPARAM wParam, int32_t x, int32_t y) {
  // With no elements, a press does nothing and does not clear the selection.
  if (elements_.Empty()) return ANN_NOT_HANDLED;
  dirtyEmpty_ = true;
  // A grab handle of a selected group starts resizing the group.
  for (auto& g : groups_) {
    if (!g->selected || !services_.view) continue;
    int32_t h = services_.view->HitTestHandles(g->rect, x, y);
    if (h == -1) continue;
    // The group's rectangle at the press and the handle hit are stored on the group before any
    // move, and the members' scale snapshots are taken. WM_LBUTTONUP ends those snapshots.
    g->startRect = g->rect;
    resizeGroup_ = g.get();
    g->handle = h;
    g->resizing = true;
    plat::SetCapture(window);
    for (int32_t id : g->Members())
      if (AnnElement* e = FindElement(id)) e->BeginScaleSnapshot();
    lastX_ = x;
    lastY_ = y;
    return ANN_OK;
  }
  // A grab handle of a selected element starts the element's own resize.
  for (const Seen& s : SelectionSeen()) {
    if (!elements_.StillHolds(s.element, s.id)) continue;
    AnnElement* e = s.element;
    int32_t h = e->HitTestHandles(window, plat::WM_LBUTTONDOWN, 0, 0, x, y, 0);
    if (h == -1) continue;
    // Only this element stays selected, so the drag resizes it alone.
    KeepOnlySelected(e);
    FlushDirtyRect(false);
    int32_t code = 0;
    if (ChooseCursor(e, h, &code) && services_.chooseCursor) services_.chooseCursor(services_.engine, e->Kind(), code);
    int32_t id = e->Id();
    // The events go out in order: selection changed with 0, then element selected with the id read
    // before them.
    RaiseEvent(EVT_SELECTION_CHANGED, 0);
    RaiseEvent(EVT_ELEMENT_SELECTED, id);
    lastX_ = x;
    lastY_ = y;
    return ANN_OK;
  }
  // Without Shift the selection is cleared first; with Shift, the element that is hit is added to
  // it.
  if (!(wParam & plat::MK_SHIFT)) ClearSelection();
  int32_t handle = -1;
  AnnElement* e = HitTestElements(x, y, false, &handle, plat::WM_LBUTTONDOWN, nullptr);
  plat::RECT grow{};
  bool taken = false;
  if (e) {
    grow = e->Rect();
    current_ = e;
    AnnGroup* g = GroupOf(e);
    // A member of an active group selects the whole group, and current_ is cleared, so key
    // messages do not reach the member.
    if (g && g->active) {
      SelectGroup(g, &grow);
      current_ = nullptr;
      RaiseEvent(EVT_GROUP_SELECTED, g->Id());
    } else {
      SelectElement(e, &grow);
    }
    lastX_ = x;
    lastY_ = y;
    taken = true;
    AddDirty(grow);
  }
  FlushDirtyRect(false);
  // ANN_OK only when an element was hit. A miss still flushes the cleared selection.
  return taken ? ANN_OK : ANN_NOT_HANDLED;
}

int32_t AnnLayer::OnPointerMouseMove(plat::HWND window, plat::WPARAM wParam, int32_t x, int32_t y) {
  bool somethingSelected = elements_.HasSelection() || AnyGroupSelected();
  // A drag needs a recorded press point, something selected, and the left button held according to
  // wParam.
  if (lastX_ != -1 && somethingSelected && (wParam & plat::MK_LBUTTON)) {
    // Outside the view the drag pauses without updating lastX_/lastY_. If the pointer left at x
    // 100 and comes back at x 130, the next step moves by dx = 30.
    if (!PointInView(x, y)) return ANN_NOT_HANDLED;
    // For example, a press at (100,50) and a move to (104,47) give dx = 4 and dy = -3, and
    // (104,47) becomes the new last point.
    int32_t dx = x - lastX_, dy = y - lastY_;
    dirtyEmpty_ = true;
    if (resizeGroup_ && resizeGroup_->resizing) {
      ResizeGroup(resizeGroup_, dx, dy);
    } else {
      // Ids are collected first and each group is found again by id, so a group that no longer
      // exists is skipped.
      std::vector<int32_t> ids;
      for (auto& g : groups_)
        if (g->selected) ids.push_back(g->Id());
      for (int32_t id : ids)
        if (AnnGroup* g = FindGroup(id)) MoveGroupBy(g, dx, dy);
    }
    // Events go to the host between the moves: each element is checked again before it is used.
    for (const Seen& s : SelectionSeen()) {
      if (!elements_.StillHolds(s.element, s.id)) continue;
      AnnElement* e = s.element;
      const int32_t id = s.id;
      // An element that is tracking handles its own drag from the raw message. A moveable element
      // that is not tracking is shifted by the delta.
      if (e->Tracking()) {
        int32_t event = 0;
        e->OnMouseMessage(window, plat::WM_MOUSEMOVE, wParam, x, y, &event);
        if (event) RaiseEvent(event, id);
      } else if (e->Value(PROP_MOVEABLE) != 0) {
        MoveAndReport(e, dx, dy);
      }
    }
    lastX_ = x;
    lastY_ = y;
    FlushDirtyRect(true);
  }
  // The cursor is updated on every move, whether or not a drag happened.
  int32_t handle = -1;
  if (HitTestGroupHandles(x, y, &handle)) {
    plat::SetCursor(plat::LoadCursor(CursorForHandle(handle)));
    return 1;
  }
  AnnElement* e = HitTestElements(x, y, false, &handle, plat::WM_MOUSEMOVE, nullptr);
  int32_t code = 0;
  if (e && ChooseCursor(e, handle, &code)) {
    // While some window holds the capture, hovering an element body shows the arrow instead of
    // asking the host.
    if (code == kCursorBody && plat::GetCapture())
      plat::SetCursor(plat::LoadCursor(plat::IDC_ARROW));
    else if (services_.chooseCursor)
      services_.chooseCursor(services_.engine, e->Kind(), code);
  }
  return ANN_NOT_HANDLED;
}

int32_t AnnLayer::OnKeyMessage(plat::HWND window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
  // Character 7 groups the selection when more than one element is selected. Character 21 deletes
  // the group when exactly one group is selected. Both need the host's groupKeysEnabled callback
  // to return true.
  if (message == plat::WM_CHAR && services_.groupKeysEnabled && services_.groupKeysEnabled(services_.engine)) {
    if (wParam == 7 && elements_.SelectedCount() > 1) {
      int32_t groupId = 0;
      // The new group joins the current selection and is made active before the host is told and
      // the group-selected event is raised.
      if (CreateGroup(nullptr, 0, &groupId) == ANN_OK) {
        JoinGroup(FindGroup(groupId), elements_.Selection());
        SetGroupActive(groupId, 1);
        if (services_.groupCreated)
          services_.groupCreated(services_.engine, reinterpret_cast<AnnLayerHandle>(this), groupId);
        RaiseEvent(EVT_GROUP_SELECTED, groupId);
      }
    } else if (wParam == 21) {
      AnnGroup* only = nullptr;
      int count = 0;
      for (auto& g : groups_)
        if (g->selected) {
          only = g.get();
          ++count;
        }
      // With no selected group, or with several, character 21 does nothing.
      if (count == 1) {
        int32_t groupId = only->Id();
        DeleteGroup(groupId);
        if (services_.groupDeleted)
          services_.groupDeleted(services_.engine, reinterpret_cast<AnnLayerHandle>(this), groupId);
        // Raising group-selected with 0 after the delete reports that no group is selected.
        RaiseEvent(EVT_GROUP_SELECTED, 0);
      }
    }
  }
  // The key still goes to the current element after any grouping.
  return current_ ? current_->OnKeyMessage(window, message, wParam, lParam) : ANN_NOT_HANDLED;
}

// ---------------------------------------------------------------------------------------------
// Run mode

bool AnnLayer::OnRunModeMessage(plat::HWND window, uint32_t message, plat::WPARAM wParam, int32_t x, int32_t y) {
  // Returns whether any element was under the point or kept as pressed.
  if (elements_.Empty()) return false;
  // Later checks overwrite earlier ones, so middle beats right and right beats left. With both
  // left and right held, button is 2.
  int32_t button = 0;
  if (wParam & plat::MK_LBUTTON) button = 1;
  if (wParam & plat::MK_RBUTTON) button = 2;
  if (wParam & plat::MK_MBUTTON) button = 4;
  // Shift gives 1 and Control gives 2, so both together give 3.
  int32_t keys = ((wParam & plat::MK_SHIFT) ? 1 : 0) | ((wParam & plat::MK_CONTROL) ? 2 : 0);

  AnnElement* target = nullptr;
  // The pressed element stays the target only while the same button is held and the point is still
  // over it. Otherwise its pressed code is reset to 0.
  if (elements_.Holds(pressed_)) {
    int32_t code = pressed_->PressedButton();
    if (code != 0 && code == button && pressed_->HitTest(this, 0, x, y, 0))
      target = pressed_;
    else if (code == 0 || code != button)
      pressed_->SetPressedButton(0);
  }
  // With no kept target, the element found last from the end of the list is the target.
  if (!target)
    for (auto it = elements_.rbegin(); it != elements_.rend() && !target; ++it)
      if ((*it)->HitTest(this, 0, x, y, 0)) target = it->get();

  auto position = [&](AnnElement* e) {
    // The position is taken relative to the element's top-left corner and then converted to device
    // units. A point (120,80) in a rect with left 100 and top 50 gives (20,30) before conversion.
    plat::POINT p{x - e->Rect().left, y - e->Rect().top};
    if (services_.view) services_.view->LogicalToDevice(&p, &p, 1);
    return p;
  };
  auto report = [&](int32_t code, int32_t id, int32_t b, int32_t k, plat::POINT p) {
    if (services_.runMouse)
      services_.runMouse(services_.engine, code, reinterpret_cast<AnnLayerHandle>(this), id, b, k, p.x, p.y);
  };
  const bool hadTarget = target != nullptr;
  // The button is taken from the message itself, because on a button-up wParam no longer carries
  // the released button.
  int32_t messageButton = 0;
  switch (message) {
    case plat::WM_LBUTTONDOWN: case plat::WM_LBUTTONUP: messageButton = 1; break;
    case plat::WM_RBUTTONDOWN: case plat::WM_RBUTTONUP: messageButton = 2; break;
    case plat::WM_MBUTTONDOWN: case plat::WM_MBUTTONUP: messageButton = 4; break;
    default: break;
  }
  switch (message) {
    case plat::WM_MOUSEMOVE:
      if (target) report(EVT_RUN_MOUSE_MOVE, target->Id(), button, keys, position(target));
      break;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_MBUTTONDOWN:
      if (!target) break;
      captureHeld_ = true;
      plat::SetCapture(window);
      pressed_ = target;
      target->SetPressedButton(messageButton);
      // A button element is redrawn so its pressed state shows.
      if (target->Kind() == TOOL_BUTTON) InvalidateGrown(target->Rect(), 1);  // drawn pressed
      report(EVT_RUN_BUTTON_DOWN, target->Id(), messageButton, keys, position(target));
      break;
    case plat::WM_LBUTTONUP:
    case plat::WM_RBUTTONUP:
    case plat::WM_MBUTTONUP: {
      // A release with no live pressed element is ignored.
      if (!elements_.Holds(pressed_)) break;
      captureHeld_ = false;
      plat::ReleaseCapture();
      AnnElement* was = pressed_;
      int32_t id = was->Id();
      // The position and id are read before the callbacks, because the element may be gone after
      // them.
      plat::POINT p = position(was);
      // A click is reported only if the release lands over the pressed element, and it carries no
      // button, keys or position.
      if (was == target) report(EVT_RUN_CLICK, id, 0, 0, {0, 0});
      // The host may have deleted the element from inside the click callback.
      if (elements_.StillHolds(was, id)) report(EVT_RUN_BUTTON_UP, id, messageButton, keys, p);
      if (elements_.StillHolds(was, id)) {
        was->SetPressedButton(0);
        if (was->Kind() == TOOL_BUTTON) InvalidateGrown(was->Rect(), 1);  // drawn released
      }
      // pressed_ is cleared whether or not the element survived the callbacks.
      pressed_ = nullptr;
      break;
    }
    case plat::WM_LBUTTONDBLCLK:
      if (target) report(EVT_RUN_DBLCLICK, target->Id(), 0, 0, {0, 0});
      break;
    default:
      break;
  }
  return hadTarget;
}
