// The layer's element list against a plain model of what it keeps: the z-order, the ids, the
// selection in the order of selecting and the two enumeration cursors, through long seeded runs of
// every edit, so that the indexes the elements carry never disagree with the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "annotation/element_list.h"
#include "annotation/elements/element_factory.h"

namespace {

// The list as a vector of ids and a vector of selected ids, edited the way a layer edits its
// elements one at a time.
struct Model {
  std::vector<int32_t> order;
  std::vector<int32_t> selection;
  size_t elementCursor = 0;
  size_t selectionCursor = 0;

  static size_t at(const std::vector<int32_t>& v, int32_t id) { return size_t(std::find(v.begin(), v.end(), id) - v.begin()); }
  bool selected(int32_t id) const { return at(selection, id) < selection.size(); }
  void deselect(int32_t id) {
    const size_t j = at(selection, id);
    if (j == selection.size()) return;
    selection.erase(selection.begin() + std::ptrdiff_t(j));
    if (selectionCursor > j) --selectionCursor;
  }
  void take(int32_t id) {
    const size_t i = at(order, id);
    order.erase(order.begin() + std::ptrdiff_t(i));
    if (elementCursor > i) --elementCursor;
    deselect(id);
  }
  void moveTo(int32_t id, size_t index) {
    order.erase(order.begin() + std::ptrdiff_t(at(order, id)));
    order.insert(order.begin() + std::ptrdiff_t(std::min(index, order.size())), id);
  }
  // Each selected element in the order of selecting moved to the top / the bottom.
  void selectionTo(bool front) {
    for (int32_t id : std::vector<int32_t>(selection)) moveTo(id, front ? order.size() : 0);
  }
};

class ElementListTest : public ::testing::Test {
 protected:
  AnnElement* Make(int32_t id) {
    std::unique_ptr<AnnElement> e = annMakeElement(TOOL_RECTANGLE, {});
    e->SetId(id);
    AnnElement* raw = e.get();
    made[id] = raw;
    list.Append(std::move(e));
    return raw;
  }
  void Expect(const Model& m, int step) {
    ASSERT_EQ(list.Size(), m.order.size()) << step;
    for (size_t i = 0; i < m.order.size(); ++i) {
      AnnElement* e = list.At(i);
      ASSERT_EQ(e->Id(), m.order[i]) << step << " at " << i;
      ASSERT_EQ(list.Find(m.order[i]), e) << step;
      ASSERT_TRUE(list.Holds(e)) << step;
      ASSERT_EQ(list.IndexOf(e), i) << step;
      ASSERT_EQ(list.IsSelected(e), m.selected(m.order[i])) << step;
    }
    std::vector<int32_t> selection;
    for (AnnElement* e : list.Selection()) selection.push_back(e->Id());
    ASSERT_EQ(selection, m.selection) << step;
    ASSERT_EQ(list.SelectedCount(), m.selection.size()) << step;
  }

  AnnElementList list;
  std::map<int32_t, AnnElement*> made;
};

TEST_F(ElementListTest, EveryEditKeepsOrderIdsSelectionAndCursorsAsOneAtATime) {
  std::mt19937 random(52);
  Model m;
  int32_t nextId = 1;
  auto pick = [&](const std::vector<int32_t>& v) { return v[random() % v.size()]; };
  for (int step = 0; step < 20000; ++step) {
    // Grow to a few hundred elements, selections large enough that deselections leave many gaps.
    const unsigned op = m.order.size() < 8 ? 0 : random() % 16;
    switch (op) {
      case 0: case 1: case 2: {
        const int32_t id = nextId++;
        Make(id);
        m.order.push_back(id);
        break;
      }
      case 3: {
        const int32_t id = pick(m.order);
        list.Take(made[id]);
        m.take(id);
        break;
      }
      case 4: case 5: case 6: {
        for (int k = 0; k < 1 + int(random() % 40); ++k) {
          const int32_t id = pick(m.order);
          list.Select(made[id]);
          if (!m.selected(id)) m.selection.push_back(id);
        }
        break;
      }
      case 7: case 8: {
        if (m.selection.empty()) break;
        for (int k = 0; k < 1 + int(random() % 40) && !m.selection.empty(); ++k) {
          const int32_t id = pick(m.selection);
          list.Deselect(made[id]);
          m.deselect(id);
        }
        break;
      }
      case 9: {
        const int32_t id = pick(m.order);
        const size_t index = random() % (m.order.size() + 3);
        list.MoveTo(made[id], index);
        m.moveTo(id, index);
        break;
      }
      case 10: {
        const size_t a = random() % m.order.size(), b = random() % m.order.size();
        list.SwapAt(a, b);
        std::swap(m.order[a], m.order[b]);
        break;
      }
      case 11: {
        const bool front = random() % 2 != 0;
        if (front)
          list.SelectionToFront();
        else
          list.SelectionToBack();
        m.selectionTo(front);
        break;
      }
      case 12: {
        if (random() % 8 != 0) break;  // seldom: the selection is rebuilt slowly
        std::vector<int32_t> taken;
        for (auto& e : list.TakeSelected()) taken.push_back(e->Id());
        EXPECT_EQ(taken, m.selection) << step;
        size_t before = 0;
        for (size_t i = 0; i < std::min(m.elementCursor, m.order.size()); ++i) before += m.selected(m.order[i]) ? 1 : 0;
        m.elementCursor -= before;
        for (int32_t id : m.selection) m.order.erase(m.order.begin() + std::ptrdiff_t(Model::at(m.order, id)));
        m.selection.clear();
        m.selectionCursor = 0;
        break;
      }
      case 13: {
        // The enumerations answer in the model's order, also after edits between their steps.
        ASSERT_EQ(list.NextId(), m.elementCursor < m.order.size() ? m.order[m.elementCursor++] : 0) << step;
        ASSERT_EQ(list.NextSelectedId(), m.selectionCursor < m.selection.size() ? m.selection[m.selectionCursor++] : 0)
            << step;
        if (random() % 16 == 0) {
          m.elementCursor = m.selectionCursor = 0;
          ASSERT_EQ(list.FirstId(), m.order.empty() ? 0 : m.order[m.elementCursor++]) << step;
          ASSERT_EQ(list.FirstSelectedId(), m.selection.empty() ? 0 : m.selection[m.selectionCursor++]) << step;
        }
        break;
      }
      case 14: {
        const int32_t id = pick(m.order), fresh = nextId++;
        list.Renumber(made[id], fresh);
        made[fresh] = made[id];
        std::replace(m.order.begin(), m.order.end(), id, fresh);
        std::replace(m.selection.begin(), m.selection.end(), id, fresh);
        ASSERT_EQ(list.Find(id), nullptr) << step;
        ASSERT_TRUE(list.IdTaken(fresh)) << step;
        break;
      }
      case 15: {
        if (random() % 4 == 0) {
          list.ClearSelection();
          m.selection.clear();
          m.selectionCursor = 0;
        } else if (m.order.size() > 300) {
          list.Reverse();
          std::reverse(m.order.begin(), m.order.end());
        }
        break;
      }
    }
    Expect(m, step);
    if (HasFatalFailure()) return;
  }
}

// An element that left the list is not found by its id or its address, and its id is free again.
TEST_F(ElementListTest, ElementsThatLeftAreNotHeld) {
  AnnElement* a = Make(1);
  AnnElement* b = Make(2);
  list.Select(a);
  std::unique_ptr<AnnElement> gone = list.Take(a);
  EXPECT_FALSE(list.Holds(a));
  EXPECT_FALSE(list.IsSelected(a));
  EXPECT_FALSE(list.StillHolds(a, 1));
  EXPECT_FALSE(list.IdTaken(1));
  EXPECT_EQ(list.FirstFreeId(1), 1);
  EXPECT_EQ(list.Take(a), nullptr);  // not twice
  EXPECT_TRUE(list.StillHolds(b, 2));
  EXPECT_FALSE(list.StillHolds(b, 1));  // under another id it is not the element that was seen
  list.Select(gone.get());              // an element the list does not hold is never selected
  EXPECT_FALSE(list.HasSelection());
  auto all = list.TakeAll();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_FALSE(list.Holds(b));
  EXPECT_EQ(list.Find(2), nullptr);
}

}  // namespace
