/*
 * Keeps the elements in drawing order as owned pointers, and each element stores its own position
 * (listIndex_) and selection slot, so Holds, IndexOf and IsSelected need no search. byId_ finds an
 * element by id, and ids_ mirrors the same ids. The selection is a vector in the order of
 * selecting; a deselected slot turns into a null hole, and holes are squeezed out lazily. Every
 * reorder rewrites listIndex_ over the range it moved, and visits_ adds up how many elements each
 * pass touched. Two cursors drive FirstId/NextId and FirstSelectedId/NextSelectedId, and removals
 * shift them so that a walk in progress continues where it was.
 */
#include "annotation/element_list.h"

#include <algorithm>

#include "annotation/elements/element.h"

namespace {
// Slots left by deselected elements are squeezed out once they are the larger part, so that the
// selection stays proportional to what is selected and each deselection costs constant time.
constexpr size_t kHolesBeforeCompacting = 32;
}  // namespace

AnnElementList::AnnElementList() = default;
AnnElementList::~AnnElementList() = default;

bool AnnElementList::Holds(const AnnElement* e) const {
  // An index alone proves nothing: its slot must hold this very element, so an element of another
  // list, or one whose index is stale, fails.
  return e && e->listIndex_ < order_.size() && order_[e->listIndex_].get() == e;
}

// Reads the stored index directly, so call it only with an element the list holds.
size_t AnnElementList::IndexOf(const AnnElement* e) const { return e->listIndex_; }

bool AnnElementList::IsSelected(const AnnElement* e) const { return e->selectionSlot_ != AnnElement::kNowhere; }

AnnElement* AnnElementList::Find(int32_t id) const {
  auto it = byId_.find(id);
  return it != byId_.end() ? it->second : nullptr;
}

void AnnElementList::Reindex(size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) order_[i]->listIndex_ = i;
  if (to > from) visits_ += int64_t(to - from);
}

// Lets the element's id go, when the element holds it.
void AnnElementList::DropId(const AnnElement* e) {
  // A duplicate id belongs to whichever element registered it last, so dropping an earlier holder
  // must leave the later one's entry in place.
  auto it = byId_.find(e->Id());
  if (it != byId_.end() && it->second == e) {
    byId_.erase(it);
    ids_.Erase(e->Id());
  }
}

void AnnElementList::Renumber(AnnElement* e, int32_t id) {
  // The old id goes first, or its entry would keep pointing at e under a number e no longer has.
  DropId(e);
  e->SetId(id);
  byId_[id] = e;
  ids_.Insert(id);
}

void AnnElementList::Append(Owned e) {
  AnnElement* raw = e.get();
  // A later element with the same id takes over the map entry.
  byId_[raw->Id()] = raw;
  ids_.Insert(raw->Id());
  order_.push_back(std::move(e));
  raw->listIndex_ = order_.size() - 1;
}

// Drops what the list knows of an element leaving it: its id and its selection slot.
void AnnElementList::Forget(AnnElement* e) {
  DropId(e);
  if (IsSelected(e)) Deselect(e);
  e->listIndex_ = AnnElement::kNowhere;
}

AnnElementList::Owned AnnElementList::Take(AnnElement* e) {
  if (!Holds(e)) return nullptr;
  const size_t i = e->listIndex_;
  Owned owned = std::move(order_[i]);
  order_.erase(order_.begin() + std::ptrdiff_t(i));
  // Every element after i moved down one slot. A cursor past i steps back with them: at 3, taking
  // index 1 leaves it at 2, on the same next element.
  Reindex(i, order_.size());
  if (elementCursor_ > i) --elementCursor_;
  Forget(e);
  return owned;
}

std::vector<AnnElementList::Owned> AnnElementList::TakeAll() {
  // A moved-from vector is only valid but unspecified, so it is cleared to be surely empty.
  std::vector<Owned> all = std::move(order_);
  order_.clear();
  byId_.clear();
  ids_.Clear();
  selection_.clear();
  holes_ = elementCursor_ = selectionCursor_ = 0;
  for (auto& e : all) e->listIndex_ = e->selectionSlot_ = AnnElement::kNowhere;
  visits_ += int64_t(all.size());
  return all;
}

std::vector<AnnElementList::Owned> AnnElementList::TakeSelected() {
  std::vector<AnnElement*> chosen = Selection();
  std::vector<Owned> taken;
  taken.reserve(chosen.size());
  // The kept elements close up in one pass; the cursor stays on the element it was at.
  size_t kept = 0, takenBeforeCursor = 0;
  visits_ += int64_t(order_.size());
  for (size_t i = 0; i < order_.size(); ++i) {
    AnnElement* e = order_[i].get();
    if (IsSelected(e)) {
      (void)order_[i].release();  // owned again below, in the order of selecting
      if (i < elementCursor_) ++takenBeforeCursor;
      continue;
    }
    if (kept != i) order_[kept] = std::move(order_[i]);
    e->listIndex_ = kept++;
  }
  order_.resize(kept);
  // Each element taken before the cursor moves it back one: at 5, taking indices 1 and 3 leaves it
  // at 3.
  elementCursor_ -= takenBeforeCursor;
  for (AnnElement* e : chosen) {
    taken.emplace_back(e);
    DropId(e);
    e->listIndex_ = e->selectionSlot_ = AnnElement::kNowhere;
  }
  selection_.clear();
  holes_ = selectionCursor_ = 0;
  return taken;
}

void AnnElementList::MoveTo(AnnElement* e, size_t index) {
  if (!Holds(e)) return;
  const size_t from = e->listIndex_;
  // Holds has already failed for an empty list, so size() - 1 cannot wrap here. Moving 1 to 4
  // rotates slots 1..4 so the element lands at 4 and the ones between slide down.
  const size_t to = std::min(index, order_.size() - 1);
  if (from < to)
    std::rotate(order_.begin() + std::ptrdiff_t(from), order_.begin() + std::ptrdiff_t(from) + 1,
                order_.begin() + std::ptrdiff_t(to) + 1);
  else if (to < from)
    std::rotate(order_.begin() + std::ptrdiff_t(to), order_.begin() + std::ptrdiff_t(from),
                order_.begin() + std::ptrdiff_t(from) + 1);
  Reindex(std::min(from, to), std::max(from, to) + 1);
}

// Both indices must be within the list; nothing here checks them.
void AnnElementList::SwapAt(size_t a, size_t b) {
  std::swap(order_[a], order_[b]);
  order_[a]->listIndex_ = a;
  order_[b]->listIndex_ = b;
}

void AnnElementList::Reverse() {
  std::reverse(order_.begin(), order_.end());
  Reindex(0, order_.size());
}

void AnnElementList::SelectionToFront() {
  std::vector<AnnElement*> chosen = Selection();
  size_t kept = 0;
  visits_ += int64_t(order_.size());
  for (size_t i = 0; i < order_.size(); ++i) {
    AnnElement* e = order_[i].get();
    if (IsSelected(e)) {
      (void)order_[i].release();  // owned again below, on top
      continue;
    }
    if (kept != i) order_[kept] = std::move(order_[i]);
    e->listIndex_ = kept++;
  }
  // Kept elements keep their order below, and the selection goes above in selecting order, so the
  // one selected last is topmost.
  for (AnnElement* e : chosen) {
    e->listIndex_ = kept;
    order_[kept++].reset(e);
  }
}

void AnnElementList::SelectionToBack() {
  std::vector<AnnElement*> chosen = Selection();
  size_t kept = order_.size();
  visits_ += int64_t(order_.size());
  // Walking from the top lets the kept elements pack into the upper slots without overwriting one
  // not yet moved.
  for (size_t i = order_.size(); i-- > 0;) {
    AnnElement* e = order_[i].get();
    if (IsSelected(e)) {
      (void)order_[i].release();  // owned again below, at the bottom
      continue;
    }
    if (--kept != i) order_[kept] = std::move(order_[i]);
    e->listIndex_ = kept;
  }
  // The one selected last ends lowest.
  for (size_t k = 0; k < chosen.size(); ++k) {
    AnnElement* e = chosen[chosen.size() - 1 - k];
    e->listIndex_ = k;
    order_[k].reset(e);
  }
}

void AnnElementList::Select(AnnElement* e) {
  if (!Holds(e) || IsSelected(e)) return;
  // The slot counts holes as well, so it is the position in selection_, not a rank among selected
  // elements.
  e->selectionSlot_ = selection_.size();
  selection_.push_back(e);
}

void AnnElementList::Deselect(AnnElement* e) {
  if (!IsSelected(e)) return;
  selection_[e->selectionSlot_] = nullptr;
  e->selectionSlot_ = AnnElement::kNowhere;
  ++holes_;
  // Once every slot is a hole, clearing costs less than compacting. Otherwise, with 100 slots and
  // 51 holes, compaction leaves 49.
  if (holes_ == selection_.size()) {
    selection_.clear();
    holes_ = selectionCursor_ = 0;
  } else if (holes_ > kHolesBeforeCompacting && holes_ * 2 > selection_.size()) {
    CompactSelection();
  }
}

void AnnElementList::CompactSelection() {
  size_t kept = 0, cursor = 0;
  visits_ += int64_t(selection_.size());
  for (size_t i = 0; i < selection_.size(); ++i) {
    // The cursor's new place is the number of live entries before it, so the next call returns the
    // same element.
    if (i == selectionCursor_) cursor = kept;
    AnnElement* e = selection_[i];
    if (!e) continue;
    e->selectionSlot_ = kept;
    selection_[kept++] = e;
  }
  if (selectionCursor_ >= selection_.size()) cursor = kept;
  selection_.resize(kept);
  holes_ = 0;
  selectionCursor_ = cursor;
}

void AnnElementList::ClearSelection() {
  visits_ += int64_t(selection_.size());
  for (AnnElement* e : selection_)
    if (e) e->selectionSlot_ = AnnElement::kNowhere;
  selection_.clear();
  holes_ = selectionCursor_ = 0;
}

std::vector<AnnElement*> AnnElementList::Selection() const {
  visits_ += int64_t(selection_.size());
  std::vector<AnnElement*> out;
  out.reserve(SelectedCount());
  ForEachSelected([&](AnnElement* e) { out.push_back(e); });
  return out;
}

int32_t AnnElementList::FirstId() {
  elementCursor_ = 0;
  return NextId();
}

int32_t AnnElementList::NextId() {
  // 0 marks the end of the walk.
  if (elementCursor_ >= order_.size()) return 0;
  return order_[elementCursor_++]->Id();
}

int32_t AnnElementList::FirstSelectedId() {
  selectionCursor_ = 0;
  return NextSelectedId();
}

int32_t AnnElementList::NextSelectedId() {
  // Holes are stepped over, so the walk returns only elements still selected.
  while (selectionCursor_ < selection_.size()) {
    AnnElement* e = selection_[selectionCursor_++];
    if (e) return e->Id();
  }
  return 0;
}
