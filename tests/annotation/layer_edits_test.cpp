// Edits of many elements at once: a selection deleted or moved in the z-order, memberships of
// groups changed in bulk, groups found by id and name as they change, and layers read from a
// stream. Each is one pass over what it touches (counted in elements and members visited), and
// keeps the order and the events that callers rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "layer_fixture.h"
#include "platform/ole/ole.h"

namespace {

constexpr int32_t kCount = 2000;

class LayerEditsTest : public LayerFixture {
 protected:
  // kCount rectangles, saved once.
  const std::vector<uint8_t>& Rectangles() {
    static std::vector<uint8_t> bytes;
    if (bytes.empty()) {
      AnnLayer* source = NewLayer();
      for (int32_t i = 0; i < kCount; ++i) Place(TOOL_RECTANGLE, i % 700, i % 500, i % 700 + 20, i % 500 + 20, source);
      bytes = Saved(source);
      engine.DeleteLayer(reinterpret_cast<AnnLayerHandle>(source));
    }
    return bytes;
  }
  AnnLayer* Loaded() {
    AnnLayer* l = NewLayer();
    EXPECT_EQ(LoadBytes(l, Rectangles()), ANN_OK);
    return l;
  }
  static std::vector<int32_t> ZOrder(AnnLayer* l) {
    std::vector<int32_t> ids;
    for (int32_t id = l->GetFirstElement(); id != 0; id = l->GetNextElement()) ids.push_back(id);
    return ids;
  }
  static std::vector<int32_t> Selection(AnnLayer* l) {
    std::vector<int32_t> ids;
    for (int32_t id = l->GetFirstSelectedElement(); id != 0; id = l->GetNextSelectedElement()) ids.push_back(id);
    return ids;
  }
  static std::vector<int32_t> Members(AnnLayer* l, int32_t group) {
    std::vector<int32_t> ids;
    int32_t id = 0;
    for (l->GetFirstGroupMember(group, &id); id != 0; l->GetNextGroupMember(group, &id)) ids.push_back(id);
    return ids;
  }
  static void Select(AnnLayer* l, const std::vector<int32_t>& ids) {
    for (int32_t id : ids) ASSERT_EQ(l->SetElementProperty(id, PROP_SELECTED, 1), ANN_OK);
  }
  static std::vector<int32_t> Reported(int32_t code) {
    std::vector<int32_t> ids;
    for (const auto& e : annRecordedEvents())
      if (e[0] == code) ids.push_back(int32_t(e[1]));
    return ids;
  }
  void Drop(AnnLayer* l) { engine.DeleteLayer(reinterpret_cast<AnnLayerHandle>(l)); }
};

// Selections of every shape (all of the layer, every other element from the top, one element, the
// top half in a scattered order) deleted, brought to the front or sent to the back: the result is
// what moving each selected element in turn gives, and the work is a pass over the layer.
TEST_F(LayerEditsTest, EditsOfASelectionAreOnePassWhateverIsSelected) {
  enum class Edit { Delete, Front, Back };
  const struct {
    const char* what;
    std::vector<int32_t> (*chosen)(const std::vector<int32_t>& zorder);
  } selections[] = {
      {"all", [](const std::vector<int32_t>& z) { return z; }},
      {"every other from the top",
       [](const std::vector<int32_t>& z) {
         std::vector<int32_t> s;
         for (size_t i = z.size(); i >= 2; i -= 2) s.push_back(z[i - 1]);
         return s;
       }},
      {"one", [](const std::vector<int32_t>& z) { return std::vector<int32_t>{z[z.size() / 3]}; }},
      {"the top half scattered",
       [](const std::vector<int32_t>& z) {
         std::vector<int32_t> s;
         const size_t half = z.size() / 2;
         for (size_t k = 0; k < half; ++k) s.push_back(z[half + (k * 7919) % half]);
         return s;
       }},
  };
  for (const auto& selection : selections)
    for (Edit edit : {Edit::Delete, Edit::Front, Edit::Back}) {
      SCOPED_TRACE(std::string(selection.what) + " " + std::to_string(int(edit)));
      AnnLayer* l = Loaded();
      const std::vector<int32_t> before = ZOrder(l), chosen = selection.chosen(before);
      Select(l, chosen);
      ASSERT_EQ(Selection(l), chosen);
      std::vector<int32_t> rest;
      for (int32_t id : before)
        if (std::find(chosen.begin(), chosen.end(), id) == chosen.end()) rest.push_back(id);
      annRecordedEvents().clear();
      const int64_t work = l->EditWork();
      std::vector<int32_t> expected = rest;
      switch (edit) {
        case Edit::Delete:
          ASSERT_EQ(l->DeleteSelectedElements(), ANN_OK);
          EXPECT_EQ(Reported(EVT_ELEMENT_DELETED), chosen);  // in the order of selecting
          EXPECT_TRUE(Selection(l).empty());
          break;
        case Edit::Front:
          ASSERT_EQ(l->BringSelectionToFront(), ANN_OK);
          expected.insert(expected.end(), chosen.begin(), chosen.end());
          EXPECT_EQ(Selection(l), chosen);
          break;
        case Edit::Back:
          ASSERT_EQ(l->SendSelectionToBack(), ANN_OK);
          expected.insert(expected.begin(), chosen.rbegin(), chosen.rend());  // the last one lowest
          EXPECT_EQ(Selection(l), chosen);
          break;
      }
      EXPECT_LE(l->EditWork() - work, 4 * kCount);
      EXPECT_EQ(ZOrder(l), expected);
      Drop(l);
    }
}

// Elements move between groups, leave them by type and by deletion in one pass over each group:
// members keep their order, and an element that joins its own group again goes to its end.
TEST_F(LayerEditsTest, GroupMembershipsChangeInOnePassPerGroup) {
  AnnLayer* l = Loaded();
  const std::vector<int32_t> ids = ZOrder(l);
  int32_t a = 0, b = 0;
  ASSERT_EQ(l->CreateGroup(nullptr, 0, &a), ANN_OK);
  ASSERT_EQ(l->CreateGroup(nullptr, 0, &b), ANN_OK);
  ASSERT_EQ(l->SelectAll(1), ANN_OK);
  int64_t work = l->EditWork();
  ASSERT_EQ(l->AddSelectionToGroup(a), ANN_OK);
  EXPECT_EQ(Members(l, a), ids);

  // Every element from a to b, in a scattered order of selecting.
  l->ClearSelection();
  std::vector<int32_t> scattered;
  for (size_t k = 0; k < ids.size(); ++k) scattered.push_back(ids[(k * 7919) % ids.size()]);
  Select(l, scattered);
  ASSERT_EQ(l->AddSelectionToGroup(b), ANN_OK);
  EXPECT_TRUE(Members(l, a).empty());
  EXPECT_EQ(Members(l, b), scattered);

  // Some back to a; then those and a few of b's join b again: they go to its end, as selected.
  l->ClearSelection();
  for (size_t k = 0; k < 10; ++k) ASSERT_EQ(l->AddElementToGroup(a, ids[k]), ANN_OK);
  std::vector<int32_t> again = {scattered[5], ids[3], scattered[1], ids[7]};
  Select(l, again);
  ASSERT_EQ(l->AddSelectionToGroup(b), ANN_OK);
  std::vector<int32_t> expectedB;
  for (int32_t id : scattered)
    if (std::find(again.begin(), again.end(), id) == again.end() && std::find(ids.begin(), ids.begin() + 10, id) == ids.begin() + 10)
      expectedB.push_back(id);
  expectedB.insert(expectedB.end(), again.begin(), again.end());
  EXPECT_EQ(Members(l, b), expectedB);
  EXPECT_EQ(Members(l, a), (std::vector<int32_t>{ids[0], ids[1], ids[2], ids[4], ids[5], ids[6], ids[8], ids[9]}));
  for (int32_t id : again) {
    int32_t group = 0;
    l->GetElementGroup(id, &group);
    EXPECT_EQ(group, b) << id;
  }

  // Deleting the selection, then every element, empties the groups member by member.
  ASSERT_EQ(l->DeleteSelectedElements(), ANN_OK);
  int32_t count = -1;
  l->GetGroupMemberCount(b, &count);
  EXPECT_EQ(count, kCount - 10 - 2);
  ASSERT_EQ(l->RemoveElementsOfTypeFromGroup(a, TOOL_RECTANGLE), ANN_OK);
  EXPECT_TRUE(Members(l, a).empty());
  ASSERT_EQ(l->DeleteAllElements(), ANN_OK);
  EXPECT_TRUE(Members(l, b).empty());
  // Each step above visited each member a bounded number of times.
  EXPECT_LE(l->EditWork() - work, 20 * kCount);
  Drop(l);
}

// Groups are found by name as they are renamed, deleted and read back: the first in the list of
// those with the name, and a null name finds the first group without one.
TEST_F(LayerEditsTest, GroupsAreFoundByNameAsTheyChange) {
  plat::BSTR alpha = plat::SysAllocString(u"alpha"), beta = plat::SysAllocString(u"beta"),
             gamma = plat::SysAllocString(u"gamma");
  auto find = [](AnnLayer* l, plat::BSTR name) {
    int32_t id = -1;
    EXPECT_EQ(l->FindGroupByName(name, &id), ANN_OK);
    return id;
  };
  int32_t g[5] = {};
  plat::BSTR names[5] = {alpha, nullptr, beta, alpha, nullptr};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(layer->CreateGroup(names[i], 0, &g[i]), ANN_OK);
  EXPECT_EQ(find(layer, alpha), g[0]);
  EXPECT_EQ(find(layer, nullptr), g[1]);
  EXPECT_EQ(find(layer, beta), g[2]);
  EXPECT_EQ(find(layer, gamma), 0);

  ASSERT_EQ(layer->SetGroupName(g[0], gamma), ANN_OK);
  EXPECT_EQ(find(layer, alpha), g[3]);
  EXPECT_EQ(find(layer, gamma), g[0]);
  ASSERT_EQ(layer->DeleteGroup(g[1]), ANN_OK);
  EXPECT_EQ(find(layer, nullptr), g[4]);
  ASSERT_EQ(layer->SetGroupName(g[3], nullptr), ANN_OK);
  EXPECT_EQ(find(layer, nullptr), g[3]);  // earlier in the list than g[4]
  EXPECT_EQ(find(layer, alpha), 0);

  // Read back, as stored and pasted (the paste gives fresh ids): found under the names read.
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge);
    AnnLayer* read = NewLayer();
    if (merge) Place(TOOL_RECTANGLE, 1, 1, 5, 5, read);
    ASSERT_EQ(LoadBytes(read, Saved(layer), merge), ANN_OK);
    for (plat::BSTR name : {gamma, beta}) {
      const int32_t id = find(read, name);
      ASSERT_NE(id, 0);
      plat::BSTR got = nullptr;
      ASSERT_EQ(read->GetGroupName(id, &got), ANN_OK);
      EXPECT_EQ(plat::SysToU16(got), plat::SysToU16(name));
      plat::SysFreeString(got);
    }
    Drop(read);
  }

  // The enumeration passes over a group deleted under it and goes on with one made after its end.
  int32_t id = 0, next = 0;
  ASSERT_EQ(layer->GetFirstGroup(&id), ANN_OK);
  EXPECT_EQ(id, g[0]);
  ASSERT_EQ(layer->DeleteGroup(g[2]), ANN_OK);
  layer->GetNextGroup(&id);
  EXPECT_EQ(id, g[3]);
  layer->GetNextGroup(&id);
  layer->GetNextGroup(&id);
  EXPECT_EQ(id, 0);
  ASSERT_EQ(layer->CreateGroup(nullptr, 0, &next), ANN_OK);
  layer->GetNextGroup(&id);
  EXPECT_EQ(id, next);
  for (plat::BSTR s : {alpha, beta, gamma}) plat::SysFreeString(s);
}

// A layer read from a stream, as stored or pasted, reports every element it adds in z-order but
// leaves the repaint of what it added to the next paint of the host window, where an element
// placed alone repaints it at once.
TEST_F(LayerEditsTest, AReadReportsEveryElementAndLeavesThePaintToItsEnd) {
  AnnLayer* source = Loaded();
  const std::vector<int32_t> ids = ZOrder(source);
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge);
    AnnLayer* read = NewLayer();
    annRecordedEvents().clear();
    const int32_t paints = plat::PaintCount(window);
    ASSERT_EQ(LoadBytes(read, Saved(source), merge), ANN_OK);
    EXPECT_EQ(plat::PaintCount(window) - paints, 0);
    EXPECT_EQ(Reported(EVT_ELEMENT_ADDED), ZOrder(read));
    EXPECT_EQ(ZOrder(read).size(), ids.size());
    const int32_t before = plat::PaintCount(window);
    Place(TOOL_RECTANGLE, 1, 1, 5, 5, read);
    EXPECT_EQ(plat::PaintCount(window) - before, 1);
    Drop(read);
  }
  Drop(source);
}

}  // namespace
