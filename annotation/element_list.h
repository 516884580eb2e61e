#pragma once
// The placed elements of one layer: owned in z-order (bottom first), found by id, and the
// selection in the order of selecting. Every change of the set goes through here, so that the
// order, the ids and the selection never disagree. Each element carries its own index and
// selection slot, so that finding, unlinking, selecting or deselecting one is no search, and an
// edit of a whole set (delete the selection, bring it to the front) is one pass over the list.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "annotation/id_runs.h"

class AnnElement;

class AnnElementList {
 public:
  using Owned = std::unique_ptr<AnnElement>;

  AnnElementList();
  ~AnnElementList();
  AnnElementList(const AnnElementList&) = delete;
  AnnElementList& operator=(const AnnElementList&) = delete;

  size_t Size() const { return order_.size(); }
  bool Empty() const { return order_.empty(); }
  // The element at a z-order index (0 the bottom).
  AnnElement* At(size_t index) const { return order_[index].get(); }
  // Bottom to top.
  auto begin() const { return order_.begin(); }
  auto end() const { return order_.end(); }
  // Top to bottom, the order of hit tests.
  auto rbegin() const { return order_.rbegin(); }
  auto rend() const { return order_.rend(); }

  AnnElement* Find(int32_t id) const;
  // Whether the element (a live one, of this layer or not) is in the list.
  bool Holds(const AnnElement* e) const;
  // Whether the element that had this id when it was seen is still in the list under it: what
  // code that called out to the host checks, since the host may have destroyed it meanwhile. The
  // element is compared, never touched.
  bool StillHolds(const AnnElement* e, int32_t id) const { return e && Find(id) == e; }
  // Z-order index of an element the list holds.
  size_t IndexOf(const AnnElement* e) const;

  // Ids in use.
  bool IdTaken(int32_t id) const { return byId_.count(id) != 0; }
  // The smallest id from 'from' on that no element has; 0 when every id up to the largest is taken.
  int32_t FirstFreeId(int32_t from) const { return ids_.FirstFreeFrom(from); }
  int64_t IdLookups() const { return ids_.Lookups(); }
  // Gives a held element an id no other element has.
  void Renumber(AnnElement* e, int32_t id);

  // Adds an element with an id no other element has on top.
  void Append(Owned e);
  // Unlinks a held element from the list and the selection.
  Owned Take(AnnElement* e);
  // Unlinks every element, bottom first.
  std::vector<Owned> TakeAll();
  // Unlinks the selected elements in one pass, in the order they were selected.
  std::vector<Owned> TakeSelected();

  // Moves a held element to an index of the list without it (clamped to the top).
  void MoveTo(AnnElement* e, size_t index);
  void SwapAt(size_t a, size_t b);
  void Reverse();
  // As if each selected element, in the order of selecting, were moved to the top (the bottom):
  // the others keep their order below (above) them.
  void SelectionToFront();
  void SelectionToBack();

  // The selection.
  bool IsSelected(const AnnElement* e) const;
  size_t SelectedCount() const { return selection_.size() - holes_; }
  bool HasSelection() const { return SelectedCount() != 0; }
  // Appends a held element that is not selected yet.
  void Select(AnnElement* e);
  void Deselect(AnnElement* e);
  void ClearSelection();
  // The selected elements in the order of selecting.
  std::vector<AnnElement*> Selection() const;
  template <typename F>
  void ForEachSelected(F&& f) const {
    for (AnnElement* e : selection_)
      if (e) f(e);
  }

  // The host's enumerations: ids bottom to top, and in the order of selecting; 0 at the end.
  int32_t FirstId();
  int32_t NextId();
  int32_t FirstSelectedId();
  int32_t NextSelectedId();

  // For tests: how many elements the list's edits have visited (moved, renumbered, passed over).
  int64_t Visits() const { return visits_; }

 private:
  void Reindex(size_t from, size_t to);
  void DropId(const AnnElement* e);
  void Forget(AnnElement* e);
  void CompactSelection();

  std::vector<Owned> order_;
  std::unordered_map<int32_t, AnnElement*> byId_;
  AnnIdRuns ids_;
  // In the order of selecting; an element that left has a null slot until the next compaction.
  std::vector<AnnElement*> selection_;
  size_t holes_ = 0;
  size_t elementCursor_ = 0;    // the next index FirstId / NextId answers
  size_t selectionCursor_ = 0;  // the next slot FirstSelectedId / NextSelectedId looks at
  mutable int64_t visits_ = 0;  // Selection() counts too
};
