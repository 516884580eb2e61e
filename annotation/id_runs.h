#pragma once
// A set of ids kept as runs of consecutive ids, so that the first id not in the set at or after
// any id is one look-up, whatever ids the set holds: a layer whose ids reach the top of their
// range gives its next ids from the gaps below at the cost of a look-up each, not of a walk
// through the ids in use.
#include <cstdint>
#include <map>

class AnnIdRuns {
 public:
  bool Contains(int32_t id) const;
  void Insert(int32_t id);
  void Erase(int32_t id);
  void Clear() { runs_.clear(); }
  bool Empty() const { return runs_.empty(); }
  // The smallest id at or after from that the set does not hold; 0 when it holds every id from
  // there to the largest int.
  int32_t FirstFreeFrom(int32_t from) const;
  // How many look-ups the set has answered (its work, for tests that count it).
  int64_t Lookups() const { return lookups_; }

 private:
  // First id of a run -> its last id. Runs neither overlap nor touch.
  std::map<int32_t, int32_t> runs_;
  mutable int64_t lookups_ = 0;
};
