// The layer's group operations: membership, names and values, activation and selection, and the
// group rect with moving, resizing and mirroring of the members.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "annotation/elements/element.h"
#include "annotation/group.h"
#include "annotation/layer.h"
#include "annotation/rect_util.h"
#include "annotation/view.h"
#include "platform/graphics/gdi.h"
#include "platform/ole/ole.h"

// Runs work on the group with the id; ERR_BAD_GROUP when the layer holds none.
namespace {

// Runs work only when g is non-null and then always answers ANN_OK, so the lambdas passed in have
// no way to report a failure of their own; a null group gives ERR_BAD_GROUP without calling work.
template <typename F>
int32_t onGroup(AnnGroup* g, F&& work) {
  if (!g) return ERR_BAD_GROUP;
  work(*g);
  return ANN_OK;
}

}  // namespace

AnnGroup* AnnLayer::FindGroup(int32_t groupId) const { return groups_.Find(groupId); }

// Group id 0 means no group. A nonzero id whose group is no longer in the layer also gives null,
// which GetElementGroup uses to clear such an id.
AnnGroup* AnnLayer::GroupOf(const AnnElement* e) const {
  return e->GroupId() != 0 ? FindGroup(e->GroupId()) : nullptr;
}

bool AnnLayer::AnyGroupSelected() const { return groups_.AnySelected(); }

int32_t AnnLayer::GetGroupCount() const { return int32_t(groups_.Size()); }

// A negative counter is lifted to 0 first, so the id handed out is at least 1. Below the int32
// maximum the counter just steps on: a counter of 41 gives 42.
int32_t AnnLayer::FreshGroupId() {
  // The counter stays ahead of every group id read or given, so the next one is free.
  groupCounter_ = std::max(groupCounter_, 0);
  if (groupCounter_ < std::numeric_limits<int32_t>::max()) {
    ++groupCounter_;
    // While the ids in use are followed, the new one is recorded so that a later first-free
    // look-up does not hand it out again.
    if (groupIdsKnown_) groupIds_.Insert(groupCounter_);
    return groupCounter_;
  }
  // The counter has run out: the smallest id no group has. The ids in use are gathered once and
  // then followed, so each further id is a look-up.
  if (!groupIdsKnown_) {
    // The set is rebuilt from the groups now in the layer; groupIdsGathered_ counts the groups
    // visited for IdWork.
    groupIds_.Clear();
    for (const auto& g : groups_) groupIds_.Insert(g->Id());
    groupIdsGathered_ += int64_t(groups_.Size());
    groupIdsKnown_ = true;
  }
  // Smallest id from 1 that no group holds: with groups 1, 2 and 4 this is 3. It is recorded at
  // once, so the next call gives 5.
  const int32_t id = groupIds_.FirstFreeFrom(1);
  groupIds_.Insert(id);
  return id;
}

int32_t AnnLayer::CreateGroup(plat::BSTR name, int32_t userValue, int32_t* groupId) {
  // Zeroed first, so a caller sees 0 whenever creation fails.
  if (groupId) *groupId = 0;
  int32_t id = FreshGroupId();
  auto made = std::make_unique<AnnGroup>(id);
  made->userValue = userValue;
  AnnGroup* g = groups_.Append(std::move(made));
  // The group is already appended when its name is set. If naming fails it is taken out again, and
  // the unique_ptr that Take returns is dropped, which destroys it. Its id is also released from
  // the followed set, so a failed create leaves no group behind.
  if (name && !groups_.SetName(g, name)) {
    groups_.Take(g);
    if (groupIdsKnown_) groupIds_.Erase(id);
    return ERR_GROUP_ALLOC;
  }
  if (groupId) *groupId = id;
  return ANN_OK;
}

int32_t AnnLayer::DeleteGroup(int32_t groupId) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  // The group object is destroyed when doomed goes out of scope, so a resize in progress must not
  // keep pointing at it. Members keep their group id; GroupOf answers null for them afterwards.
  if (resizeGroup_ == g) resizeGroup_ = nullptr;
  std::unique_ptr<AnnGroup> doomed = groups_.Take(g);
  if (groupIdsKnown_) groupIds_.Erase(groupId);
  // A selected group's handles were drawn around its rect, so that area grown by 2 is repainted.
  if (doomed->selected) InvalidateGrown(doomed->rect, 2);
  return ANN_OK;
}

size_t AnnLayer::JoinGroup(AnnGroup* g, const std::vector<AnnElement*>& joining) {
  // Each element leaves the group it names first (also this one: it joins again at the end), one
  // pass over each group they leave.
  std::unordered_map<AnnGroup*, std::unordered_set<int32_t>> leaving;
  // For example, A and B in group 3 and C in group 5 joining group 7: group 3 is scanned once to
  // drop both A and B, group 5 once to drop C, and then A, B and C are added to 7 in that order.
  for (AnnElement* e : joining)
    if (AnnGroup* previous = GroupOf(e)) leaving[previous].insert(e->Id());
  // The structured binding is captured through an init-capture because a structured binding cannot
  // be captured by name before C++20.
  for (auto& [previous, ids] : leaving)
    previous->RemoveMembersIf([&ids = ids](int32_t id) { return ids.count(id) != 0; });
  size_t joined = 0;
  // Only members that AddMember accepts take the group's id and are counted.
  for (AnnElement* e : joining)
    if (g->AddMember(e->Id()) == ANN_OK) {
      e->SetGroupId(g->Id());
      ++joined;
    }
  return joined;
}

int32_t AnnLayer::AddElementToGroup(int32_t groupId, int32_t id) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  AnnElement* e = FindElement(id);
  if (!e) return ERR_BAD_ELEMENT;
  // A single element that AddMember refuses is reported as ERR_BAD_GROUP.
  return JoinGroup(g, {e}) == 1 ? ANN_OK : ERR_BAD_GROUP;
}

int32_t AnnLayer::AddSelectionToGroup(int32_t groupId) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  // An empty selection is a success that changes nothing.
  if (!elements_.HasSelection()) return ANN_OK;
  std::vector<AnnElement*> joining = elements_.Selection();
  JoinGroup(g, joining);
  // In an active group the selection passes to the group: the joined elements are deselected, and
  // the rect is recomputed before the handles are repainted at a growth of 4.
  if (g->active) {
    for (AnnElement* e : joining) {
      e->SetSelectedFlag(false);
      elements_.Deselect(e);
    }
    RecalcGroup(g, nullptr);
    g->selected = true;
    InvalidateGrown(g->rect, 4);
  }
  return ANN_OK;
}

int32_t AnnLayer::RemoveElementFromGroup(int32_t groupId, int32_t id) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  AnnElement* e = FindElement(id);
  if (!e) return ERR_BAD_ELEMENT;
  if (e->GroupId() == groupId) {
    e->SetGroupId(0);
  }
  return g->RemoveMember(id);
}

int32_t AnnLayer::AddElementsOfTypeToGroup(int32_t groupId, int32_t type) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  if (!annIsElementKind(type)) return ERR_BAD_TOOL;
  std::vector<AnnElement*> joining;
  // Every placed element of that kind joins, in element-list order.
  for (auto& e : elements_)
    if (e->Kind() == type) joining.push_back(e.get());
  JoinGroup(g, joining);
  // Clearing the flag before SelectGroup makes it recompute the rect with the new members and
  // select the group again.
  if (g->selected) {
    g->selected = false;
    SelectGroup(g, nullptr);
    InvalidateGrown(g->rect, 2);
  }
  return ANN_OK;
}

int32_t AnnLayer::RemoveElementsOfTypeFromGroup(int32_t groupId, int32_t type) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  if (!annIsElementKind(type)) return ERR_BAD_TOOL;
  // The predicate clears each removed element's group id as it goes; ids with no element are kept
  // as members.
  const bool removed = g->RemoveMembersIf([&](int32_t id) {
    AnnElement* e = FindElement(id);
    if (!e || e->Kind() != type) return false;
    e->SetGroupId(0);
    return true;
  });
  if (!removed || !g->selected) return ANN_OK;
  // An emptied group has no rect to recompute, so it is deselected and the whole window is
  // repainted.
  if (g->Members().empty()) {
    g->selected = false;
    Invalidate(nullptr);
  } else {
    g->selected = false;
    SelectGroup(g, nullptr);
    InvalidateGrown(g->rect, 2);
  }
  return ANN_OK;
}

int32_t AnnLayer::ClearGroup(int32_t groupId) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  if (g->Members().empty()) return ANN_OK;
  // Every member element still in the layer gets group id 0 before the member list is emptied.
  for (int32_t id : g->Members())
    if (AnnElement* e = FindElement(id)) {
      e->SetGroupId(0);
    }
  g->ClearMembers();
  if (g->selected) {
    g->selected = false;
    Invalidate(nullptr);
  }
  return ANN_OK;
}

int32_t AnnLayer::GetGroupMemberCount(int32_t groupId, int32_t* count) {
  return onGroup(FindGroup(groupId), [&](AnnGroup& g) {
    if (count) *count = g.GetMemberCount();
  });
}

int32_t AnnLayer::GetFirstGroupMember(int32_t groupId, int32_t* id) {
  // The member cursor lives in the group, so first/next calls on the same group share one walk.
  return onGroup(FindGroup(groupId), [&](AnnGroup& g) {
    int32_t v = g.GetFirstMember();
    if (id) *id = v;
  });
}

int32_t AnnLayer::GetNextGroupMember(int32_t groupId, int32_t* id) {
  return onGroup(FindGroup(groupId), [&](AnnGroup& g) {
    int32_t v = g.GetNextMember();
    if (id) *id = v;
  });
}

namespace {

int32_t copyOut(plat::BSTR from, plat::BSTR* to) {
  // A null destination is success. Otherwise the copy is a new string the caller owns; a null
  // result is reported as ERR_NO_MEMORY.
  if (!to) return ANN_OK;
  *to = plat::SysAllocFromU16(plat::SysToU16(from));
  return *to ? ANN_OK : ERR_NO_MEMORY;
}

int32_t copyIn(plat::BSTR* cell, plat::BSTR text) { return plat::SysReAllocString(cell, text) ? ANN_OK : ERR_NO_MEMORY; }

}  // namespace

int32_t AnnLayer::GetGroupName(int32_t groupId, plat::BSTR* name) {
  AnnGroup* g = FindGroup(groupId);
  return g ? copyOut(g->Name(), name) : ERR_BAD_GROUP;
}

int32_t AnnLayer::SetGroupName(int32_t groupId, plat::BSTR name) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  return groups_.SetName(g, name) ? ANN_OK : ERR_NO_MEMORY;
}

int32_t AnnLayer::GetGroupText2(int32_t groupId, plat::BSTR* text) {
  AnnGroup* g = FindGroup(groupId);
  return g ? copyOut(g->text2, text) : ERR_BAD_GROUP;
}

int32_t AnnLayer::SetGroupText2(int32_t groupId, plat::BSTR text) {
  AnnGroup* g = FindGroup(groupId);
  return g ? copyIn(&g->text2, text) : ERR_BAD_GROUP;
}

int32_t AnnLayer::GetGroupUserValue(int32_t groupId, int32_t* value) {
  return onGroup(FindGroup(groupId), [&](AnnGroup& g) {
    if (value) *value = g.userValue;
  });
}

int32_t AnnLayer::SetGroupUserValue(int32_t groupId, int32_t value) {
  return onGroup(FindGroup(groupId), [&](AnnGroup& g) { g.userValue = value; });
}

int32_t AnnLayer::GetGroupActive(int32_t groupId, bool* active) {
  return onGroup(FindGroup(groupId), [&](AnnGroup& g) {
    if (active) *active = g.active;
  });
}

int32_t AnnLayer::SetGroupActive(int32_t groupId, uint8_t active) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  // Nothing changes when the state is already the one asked for. A group with members is selected
  // or deselected along with its activation; an empty group only loses its selected flag.
  bool on = active != 0;
  if (g->active == on) return ANN_OK;
  g->active = on;
  if (!g->Members().empty())
    SetGroupSelectionState(g, on);
  else if (!on)
    g->selected = false;
  return ANN_OK;
}

void AnnLayer::SetGroupSelectionState(AnnGroup* g, bool selected) {
  if (selected) {
    // Clearing the flag first lets SelectGroup recompute the rect of a group that is already
    // selected.
    if (g->selected) {
      g->selected = false;
      SelectGroup(g, nullptr);
      Invalidate(nullptr);
      return;
    }
    bool any = false;
    for (int32_t id : g->Members())
      if (AnnElement* e = FindElement(id); e && e->Selected()) {
        // The group now stands for its members: they leave the selection, so that a drag moves
        // each of them once, with the group.
        e->SetSelectedFlag(false);
        elements_.Deselect(e);
        any = true;
      }
    // When no member was selected the group stays unselected, so activation selects a group only
    // if some member was in the selection.
    if (!any) return;
    SelectGroup(g, nullptr);
    Invalidate(nullptr);
  } else if (g->selected) {
    g->selected = false;
    Invalidate(nullptr);
  }
}

int32_t AnnLayer::GetGroupSelected(int32_t groupId, bool* selected) {
  return onGroup(FindGroup(groupId), [&](AnnGroup& g) {
    // A selected flag counts only while the group is active.
    if (selected) *selected = g.active && g.selected;
  });
}

int32_t AnnLayer::SetGroupSelected(int32_t groupId, uint8_t selected) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  bool on = selected != 0;
  // Inactive groups ignore the call. The flag is stored before the member check, so an empty group
  // can be flagged selected without any repaint.
  if (!g->active || g->selected == on) return ANN_OK;
  g->selected = on;
  if (g->Members().empty()) return ANN_OK;
  // Selecting takes the members out of the element selection; deselecting does not give it back to
  // them.
  if (on)
    for (int32_t id : g->Members())
      if (AnnElement* e = FindElement(id)) {
        e->SetSelectedFlag(false);
        elements_.Deselect(e);
      }
  RecalcGroup(g, nullptr);
  InvalidateGrown(g->rect, 2);
  return ANN_OK;
}

int32_t AnnLayer::GetElementGroup(int32_t id, int32_t* groupId) {
  AnnElement* e = FindElement(id);
  if (!e) return ERR_BAD_ELEMENT;
  // An element whose id names a group that is gone is reset to no group here.
  if (GroupOf(e)) {
    if (groupId) *groupId = e->GroupId();
  } else {
    e->SetGroupId(0);
    if (groupId) *groupId = 0;
  }
  return ANN_OK;
}

int32_t AnnLayer::GetFirstGroup(int32_t* groupId) {
  // The walk cursor is kept in groups_. The call always answers ANN_OK, so the id it gives is the
  // only result.
  const int32_t id = groups_.FirstId();
  if (groupId) *groupId = id;
  return ANN_OK;
}

int32_t AnnLayer::GetNextGroup(int32_t* groupId) {
  const int32_t id = groups_.NextId();
  if (groupId) *groupId = id;
  return ANN_OK;
}

int32_t AnnLayer::FindGroupByName(plat::BSTR name, int32_t* groupId) {
  const AnnGroup* g = groups_.FindByName(name);
  // A name that no group has gives 0, still with ANN_OK.
  if (groupId) *groupId = g ? g->Id() : 0;
  return ANN_OK;
}

int32_t AnnLayer::SetGroupMemberProperty(int32_t groupId, int32_t property, AnnValue value) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  // The member ids are copied because SetElementProperty may reach the host, which can change the
  // membership. Failures for single elements are not passed back.
  for (int32_t id : std::vector<int32_t>(g->Members())) SetElementProperty(id, property, value);
  return ANN_OK;
}

// Unions the rects of the members still in the layer, after any pending conversion. When no member
// is found it answers false, leaves g->rect as it was and zeroes *out.
bool AnnLayer::RecalcGroup(AnnGroup* g, plat::RECT* out) {
  if (out) *out = {};
  bool any = false;
  plat::RECT u{};
  for (int32_t id : g->Members()) {
    AnnElement* e = FindElement(id);
    if (!e) continue;
    e->RunPendingConversion();
    plat::RECT r = e->Rect();
    u = any ? annUnionRect(u, r) : r;
    any = true;
  }
  if (!any) return false;
  // The union is normalized so that left <= right and top <= bottom before it is stored; rectStale
  // is then cleared.
  AnnView::NormalizeRect(&u);
  g->rect = u;
  g->rectStale = false;
  if (out) *out = u;
  return true;
}

int32_t AnnLayer::RecalcGroupRect(int32_t groupId, plat::RECT* rect) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  RecalcGroup(g, rect);
  return ANN_OK;
}

void AnnLayer::SelectGroup(AnnGroup* g, plat::RECT* grow) {
  RecalcGroup(g, nullptr);
  g->selected = true;
  if (grow) *grow = annUnionRect(*grow, Grown(g->rect, 2));
}

int32_t AnnLayer::MirrorGroup(int32_t groupId, int32_t direction) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  if (g->Members().empty()) return ANN_OK;
  if (g->rectStale) RecalcGroup(g, nullptr);
  // The flips take a pixel rect, so the logical group rect is converted first. Without a view, the
  // logical values are used as they stand.
  plat::POINT p[2] = {{g->rect.left, g->rect.top}, {g->rect.right, g->rect.bottom}};
  if (services_.view) services_.view->LogicalToPixels(p, p, 2);
  plat::RECT pixels{p[0].x, p[0].y, p[1].x, p[1].y};
  for (int32_t id : g->Members())
    if (AnnElement* e = FindElement(id)) {
      // Direction 2 mirrors top-bottom; any other value mirrors left-right.
      if (direction == 2)
        e->FlipTopBottomInRect(pixels);
      else
        e->FlipLeftRightInRect(pixels);
    }
  // Mirroring inside the group rect keeps the members within it, so only that area grown by 1 is
  // repainted.
  InvalidateGrown(g->rect, 1);
  return ANN_OK;
}

int32_t AnnLayer::SetGroupRect(int32_t groupId, int32_t x, int32_t y, int32_t width, int32_t height) {
  AnnGroup* g = FindGroup(groupId);
  if (!g) return ERR_BAD_GROUP;
  if (g->Members().empty()) return ANN_OK;
  if (g->rectStale) RecalcGroup(g, nullptr);
  plat::RECT oldLogical = g->rect;
  plat::POINT p[2] = {{g->rect.left, g->rect.top}, {g->rect.right, g->rect.bottom}};
  if (services_.view) services_.view->LogicalToPixels(p, p, 2);
  plat::RECT oldRect{p[0].x, p[0].y, p[1].x, p[1].y};
  // The host's rect is held within the range where scaling the members into it holds.
  plat::RECT newRect{annLimitValue(x), annLimitValue(y), annLimitValue(int64_t(x) + width),
                     annLimitValue(int64_t(y) + height)};
  double ow = double(oldRect.right) - oldRect.left, oh = double(oldRect.bottom) - oldRect.top;
  // Old width 100 and new width 150 give an xFactor of 1.5. A zero-width old rect gives 1.0
  // instead of dividing by zero.
  g->xFactor = ow != 0 ? (double(newRect.right) - newRect.left) / ow : 1.0;
  g->yFactor = oh != 0 ? (double(newRect.bottom) - newRect.top) / oh : 1.0;
  for (int32_t id : g->Members())
    if (AnnElement* e = FindElement(id)) {
      e->BeginScaleSnapshot();
      e->ScaleToRect(g->xFactor, g->yFactor, oldRect, newRect, 0, 1);
      e->EndScaleSnapshot();
    }
  plat::POINT q[2] = {{newRect.left, newRect.top}, {newRect.right, newRect.bottom}};
  if (services_.view) services_.view->PixelsToLogical(q, q, 2);
  // The group rect becomes the new rect converted back to logical units; it is not recomputed from
  // the scaled members.
  g->rect = {q[0].x, q[0].y, q[1].x, q[1].y};
  // The repaint covers both the old and the new area, each grown by 1.
  InvalidateGrown(annUnionRect(Grown(oldLogical, 1), Grown(g->rect, 1)), 0);
  return ANN_OK;
}

void AnnLayer::MoveAndReport(AnnElement* e, int32_t dx, int32_t dy) {
  plat::RECT r;
  // The old bounds with handles are marked dirty before the move, then the area that MoveBy
  // reports.
  e->GetBoundsWithHandles(&r);
  AddDirty(r);
  plat::RECT area{};
  e->MoveBy(dx, dy, &area);
  AddDirty(area);
  RaiseEvent(EVT_ELEMENT_CHANGED, e->Id());
}

void AnnLayer::MoveGroupBy(AnnGroup* g, int32_t dx, int32_t dy) {
  RecalcGroup(g, nullptr);
  // One delta is clamped for the whole group, so the members keep their relative places. A left
  // edge at 100 with dx -250 gives dx -100, leaving the group at 0; right and bottom stop at
  // ANN_LOGICAL_SPAN.
  if (dx < 0 && g->rect.left + dx < 0) dx = -g->rect.left;
  if (dx > 0 && g->rect.right + dx > ANN_LOGICAL_SPAN) dx = ANN_LOGICAL_SPAN - g->rect.right;
  if (dy < 0 && g->rect.top + dy < 0) dy = -g->rect.top;
  if (dy > 0 && g->rect.bottom + dy > ANN_LOGICAL_SPAN) dy = ANN_LOGICAL_SPAN - g->rect.bottom;
  // Each member's move raises an event; members are looked up again after every callback.
  const int32_t groupId = g->Id();
  for (int32_t id : std::vector<int32_t>(g->Members())) {
    if (AnnElement* e = FindElement(id)) MoveAndReport(e, dx, dy);
    // When a callback has deleted the group, the loop stops at once and the dirty rect is not
    // grown for it.
    if (FindGroup(groupId) != g) return;  // the host deleted the group meanwhile
  }
  // Grown by 2 so the group's handles are repainted too.
  if (!dirtyEmpty_) dirty_ = Grown(dirty_, 2);
  RecalcGroup(g, nullptr);
  AddDirty(g->rect);
}

void AnnLayer::ResizeGroup(AnnGroup* g, int32_t dx, int32_t dy) {
  // Handles 4 and 5 resize horizontally only, 6 and 7 vertically only.
  if (g->handle == 4 || g->handle == 5) dy = 0;
  if (g->handle == 6 || g->handle == 7) dx = 0;
  int32_t w = services_.view ? services_.view->ImageWidth() : 0, h = services_.view ? services_.view->ImageHeight() : 0;
  // Without a view or with an empty image, nothing changes.
  if (w <= 0 || h <= 0) return;
  // Logical deltas become pixels in proportion to the image: on an 800-pixel-wide image, a dx of a
  // quarter of ANN_LOGICAL_SPAN becomes 200 pixels.
  int32_t pdx = plat::MulDiv(dx, w, ANN_LOGICAL_SPAN), pdy = plat::MulDiv(dy, h, ANN_LOGICAL_SPAN);
  plat::RECT old = g->rect;
  g->ResizeByHandle(pdx, pdy, w, h);
  auto toPixels = [&](const plat::RECT& r) {
    return plat::RECT{plat::MulDiv(r.left, w, ANN_LOGICAL_SPAN), plat::MulDiv(r.top, h, ANN_LOGICAL_SPAN),
                      plat::MulDiv(r.right, w, ANN_LOGICAL_SPAN), plat::MulDiv(r.bottom, h, ANN_LOGICAL_SPAN)};
  };
  // Members are scaled from the pixel form of startRect to that of the new rect, using the group's
  // factors and the handle being dragged.
  plat::RECT start = toPixels(g->startRect), now = toPixels(g->rect);
  for (int32_t id : g->Members())
    if (AnnElement* e = FindElement(id)) e->ScaleToRect(g->xFactor, g->yFactor, start, now, g->handle, 1);
  AddDirty(Grown(annUnionRect(Grown(old, 1), g->rect), 1));
}
