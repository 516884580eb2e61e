// The ids in use held as runs: checked against a plain set under seeded random work that joins
// and splits runs, at the ends of the int range too.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

#include "annotation/id_runs.h"

namespace {

// The reference answer: the first id at or after from that the set lacks, 0 past the largest.
int32_t firstFree(const std::set<int32_t>& ids, int32_t from) {
  for (int64_t id = from; id <= INT_MAX; ++id)
    if (!ids.count(int32_t(id))) return int32_t(id);
  return 0;
}

}  // namespace

TEST(IdRunsTest, AnswersAsASetOfTheSameIds) {
  // Ids drawn near both ends of the range and near 1, so that runs touch, join, split and reach
  // the largest id.
  const int32_t bases[] = {INT_MIN, -3, 1, 1000, INT_MAX - 40};
  std::mt19937 random(46);
  AnnIdRuns runs;
  std::set<int32_t> ids;
  for (int step = 0; step < 20000; ++step) {
    const int32_t base = bases[random() % 5];
    const int32_t id = int32_t(int64_t(base) + int64_t(random() % 41));
    switch (random() % 3) {
      case 0: runs.Insert(id); ids.insert(id); break;
      case 1: runs.Erase(id); ids.erase(id); break;
      default: ASSERT_EQ(runs.FirstFreeFrom(id), firstFree(ids, id)) << "from " << id << " at step " << step;
    }
    ASSERT_EQ(runs.Contains(id), ids.count(id) != 0) << id << " at step " << step;
  }
}

TEST(IdRunsTest, EveryIdUpToTheLargestHeldLeavesNoneFree) {
  AnnIdRuns runs;
  for (int32_t id = INT_MAX; id > INT_MAX - 5; --id) runs.Insert(id);
  EXPECT_EQ(runs.FirstFreeFrom(INT_MAX - 4), 0);
  EXPECT_EQ(runs.FirstFreeFrom(INT_MAX - 5), INT_MAX - 5);
  runs.Erase(INT_MAX);
  EXPECT_EQ(runs.FirstFreeFrom(INT_MAX - 4), INT_MAX);
  EXPECT_EQ(runs.Lookups(), 3);
}
