/*
 * Stores the set as a map from each run's first id to its last. Every query starts with
 * upper_bound: the only run that can hold an id is the one just before the first run that starts
 * after it.
 */
#include "annotation/id_runs.h"

#include <iterator>
#include <limits>

namespace {
constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
constexpr int32_t kSmallest = std::numeric_limits<int32_t>::min();
}  // namespace

bool AnnIdRuns::Contains(int32_t id) const {
  auto it = runs_.upper_bound(id);
  return it != runs_.begin() && std::prev(it)->second >= id;
}

void AnnIdRuns::Insert(int32_t id) {
  auto next = runs_.upper_bound(id);
  auto before = next == runs_.begin() ? runs_.end() : std::prev(next);
  if (before != runs_.end() && before->second >= id) return;  // held already
  // The kSmallest and kLargest checks keep id - 1 and id + 1 from overflowing.
  const bool joinsBefore = before != runs_.end() && id != kSmallest && before->second == id - 1;
  const bool joinsNext = next != runs_.end() && id != kLargest && next->first == id + 1;
  if (joinsBefore && joinsNext) {
    before->second = next->second;
    runs_.erase(next);
  } else if (joinsBefore) {
    before->second = id;
  } else if (joinsNext) {
    const int32_t last = next->second;
    runs_.erase(next);
    // A map key cannot change in place, so the next run is entered again under its new first id.
    runs_.emplace(id, last);
  } else {
    runs_.emplace(id, id);
  }
}

void AnnIdRuns::Erase(int32_t id) {
  auto it = runs_.upper_bound(id);
  if (it == runs_.begin()) return;
  --it;
  const int32_t first = it->first, last = it->second;
  if (last < id) return;  // not held
  // Example: erasing 5 from run [3,8] leaves [3,4] and adds [6,8]. Erasing 3 drops the run and
  // adds [4,8], and erasing 8 just shortens it to [3,7].
  if (first == id) runs_.erase(it);
  else it->second = id - 1;
  if (last != id) runs_.emplace(id + 1, last);
}

int32_t AnnIdRuns::FirstFreeFrom(int32_t from) const {
  ++lookups_;
  auto it = runs_.upper_bound(from);
  if (it == runs_.begin()) return from;
  --it;
  if (it->second < from) return from;
  // Runs do not touch, so the id after a run is free.
  return it->second == kLargest ? 0 : it->second + 1;
}
