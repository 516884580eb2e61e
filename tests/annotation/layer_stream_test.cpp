// The layer stream pinned byte for byte, password scrambling, pasting into a layer that has
// content, and damaged or failing streams.
#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <set>

#include "annotation/group.h"
#include "annotation/persist/scramble.h"
#include "annotation/rect_util.h"
#include "layer_fixture.h"
#include "scramble_reference.h"

namespace {

Words ellipseRecord(int32_t id, plat::RECT r) {
  Words w;
  w({4099, 36756, 36765, 0x17, 1, 0xFF0000, 4, 0xFFFF00, 5, 1, 7, r.left, r.top, r.right, r.bottom, 16, 2, 34});
  w.I64(kFixedFileTime);
  w({38, 5999, 39, 0, 1280, 0, 36721}).I64(0);
  w({36751, id, 36764, 22968, 36757});
  return w;
}

plat::RECT px(int32_t l, int32_t t, int32_t r, int32_t b) { return {annLx(l), annLy(t), annLx(r), annLy(b)}; }

class LayerStreamTest : public LayerFixture {
 protected:
  void Name(AnnLayer* l, const char16_t* name) { l->SetProperty(LPROP_NAME, reinterpret_cast<AnnValue>(name)); }
};

TEST_F(LayerStreamTest, EmptyLayerIsPinned) {
  Words expected = layerStream(u"", bodyHead(1, 0, 0, 0, 0));
  EXPECT_EQ(expected.bytes.size() - 4 * 7, 64u);  // the body alone
  EXPECT_EQ(Saved(layer), expected.bytes);
}

TEST_F(LayerStreamTest, RectangleAndEllipseArePinned) {
  Name(layer, u"Copper Lantra");  // fixed creation times make the records stable
  int32_t a = Place(TOOL_RECTANGLE, 10, 20, 110, 80);
  int32_t b = Place(TOOL_ELLIPSE, 200, 100, 300, 250);
  ASSERT_EQ(a, 1);
  ASSERT_EQ(b, 2);
  Words body = bodyHead(1, 0, 2, 2, 0);
  body.Append(rectangleRecord(1, px(10, 20, 110, 80))).Append(ellipseRecord(2, px(200, 100, 300, 250)));
  EXPECT_EQ(Saved(layer), layerStream(u"Copper Lantra", body).bytes);
}

TEST_F(LayerStreamTest, GroupIsPinned) {
  Name(layer, u"Copper Lantra");
  int32_t a = Place(TOOL_RECTANGLE, 10, 20, 110, 80);
  int32_t b = Place(TOOL_RECTANGLE, 50, 60, 150, 160);
  int32_t g = 0;
  plat::BSTR name = plat::SysAllocString(u"G");
  ASSERT_EQ(layer->CreateGroup(name, 7, &g), ANN_OK);
  plat::SysFreeString(name);
  ASSERT_EQ(layer->AddElementToGroup(g, a), ANN_OK);
  ASSERT_EQ(layer->AddElementToGroup(g, b), ANN_OK);
  int32_t empty = 0;
  ASSERT_EQ(layer->CreateGroup(nullptr, 0, &empty), ANN_OK);

  Words body = bodyHead(1, 2, 2, 2, 2);
  plat::RECT u = px(10, 20, 150, 160);
  body({1792, 1794, 1796}).Str(u"G");
  body({1798, 7, 1800, g, 1801, 0, 1802, 0, 1803, u.left, u.top, u.right, u.bottom, 1799, a, 1799, b, 1795});
  // A group without members stores an all-zero rect.
  body({1794, 1800, empty, 1801, 0, 1802, 0, 1803, 0, 0, 0, 0, 1795, 1793});
  body.Append(rectangleRecord(a, px(10, 20, 110, 80), g)).Append(rectangleRecord(b, px(50, 60, 150, 160), g));
  EXPECT_EQ(Saved(layer), layerStream(u"Copper Lantra", body).bytes);

  // Read back: the same bytes come out again.
  AnnLayer* copy = NewLayer();
  ASSERT_EQ(LoadBytes(copy, Saved(layer)), ANN_OK);
  EXPECT_EQ(Saved(copy), Saved(layer));
}

TEST_F(LayerStreamTest, ScrambledLayerIsPinnedAndNeedsItsPassword) {
  Name(layer, u"Copper Lantra");
  Place(TOOL_RECTANGLE, 10, 20, 110, 80);
  plat::BSTR password = plat::SysAllocString(u"s\u00e9same");  // é is one ANSI byte
  layer->SetPassword(password);
  Words body = bodyHead(1, 0, 1, 1, 0).Append(rectangleRecord(1, px(10, 20, 110, 80)));
  uint32_t check = 0;
  Words scrambled;
  scrambled.bytes = annScrambledBitwise(body.bytes, "s\xe9same", &check);
  std::vector<uint8_t> saved = Saved(layer);
  EXPECT_EQ(saved, layerStream(u"Copper Lantra", scrambled, 1, check).bytes);

  // Followed by a second layer, to see that a refused layer leaves the stream after its end.
  std::vector<uint8_t> two = saved;
  AnnLayer* plain = NewLayer();
  std::vector<uint8_t> second = Saved(plain);
  two.insert(two.end(), second.begin(), second.end());

  AnnLayer* wrong = NewLayer();
  plat::BSTR other = plat::SysAllocString(u"sesame");
  wrong->SetPassword(other);
  uint64_t position = 0;
  EXPECT_EQ(LoadBytes(wrong, two, false, &position), ERR_BAD_PASSWORD);
  EXPECT_EQ(position, saved.size());
  EXPECT_EQ(wrong->GetElementCount(), 0);

  AnnLayer* none = NewLayer();  // no password at all
  EXPECT_EQ(LoadBytes(none, saved), ERR_BAD_PASSWORD);

  AnnLayer* right = NewLayer();
  right->SetPassword(password);
  ASSERT_EQ(LoadBytes(right, saved), ANN_OK);
  EXPECT_EQ(right->GetElementCount(), 1);
  EXPECT_EQ(Saved(right), saved);
  plat::SysFreeString(password);
  plat::SysFreeString(other);
}

TEST_F(LayerStreamTest, ScramblerDirectionsAgree) {
  std::vector<uint8_t> data = {0, 1, 2, 250, 7, 7, 7};
  std::vector<uint8_t> copy = data;
  uint32_t encoded = scrambleEncode(copy.data(), "key", copy.size());
  EXPECT_NE(copy, data);
  EXPECT_EQ(scrambleDecode(copy.data(), "key", copy.size()), encoded);
  EXPECT_EQ(copy, data);
  uint32_t state = 0;
  EXPECT_EQ(scrambleEncode(nullptr, "key", 0), crc32String("key", &state));
  state = 0;
  crc32Update(1, &state);
  EXPECT_EQ(state, 0x77073096u);
}

TEST_F(LayerStreamTest, PastingRenumbersIdsAndGroupsAndNeverSelectsTwice) {
  int32_t a = Place(TOOL_RECTANGLE, 10, 20, 110, 80);
  int32_t b = Place(TOOL_ELLIPSE, 200, 100, 300, 250);
  int32_t g = 0;
  layer->CreateGroup(nullptr, 0, &g);
  layer->AddElementToGroup(g, a);
  layer->AddElementToGroup(g, b);
  layer->SetElementProperty(a, PROP_SELECTED, 1);
  plat::BSTR text2 = plat::SysAllocString(u"second");
  layer->SetProperty(LPROP_TEXT2, reinterpret_cast<AnnValue>(text2));
  plat::SysFreeString(text2);
  std::vector<uint8_t> bytes = Saved(layer);

  ASSERT_EQ(LoadBytes(layer, bytes, true), ANN_OK);
  EXPECT_EQ(layer->GetElementCount(), 4);
  EXPECT_EQ(layer->ElementIdCounter(), 4);
  EXPECT_EQ(layer->GetGroupCount(), 2);
  EXPECT_EQ(layer->GroupIdCounter(), 2);
  // Every id is unique, the pasted group holds the pasted elements, each element once in the
  // selection.
  std::vector<int32_t> ids;
  for (int32_t id = layer->GetFirstElement(); id; id = layer->GetNextElement()) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));
  int32_t pasted = 0, member = 0, count = 0;
  layer->GetFirstGroup(&pasted);
  layer->GetNextGroup(&pasted);
  EXPECT_EQ(pasted, 2);
  layer->GetGroupMemberCount(pasted, &count);
  EXPECT_EQ(count, 2);
  layer->GetFirstGroupMember(pasted, &member);
  EXPECT_EQ(member, 3);
  int32_t groupOf = 0;
  layer->GetElementGroup(4, &groupOf);
  EXPECT_EQ(groupOf, pasted);
  std::vector<int32_t> selected;
  for (int32_t id = layer->GetFirstSelectedElement(); id; id = layer->GetNextSelectedElement()) selected.push_back(id);
  EXPECT_EQ(selected, (std::vector<int32_t>{1, 3}));
  // The second string stays; the pasted layer's own counter does not replace the larger one.
  AnnValue v = 0;
  layer->GetProperty(LPROP_TEXT2, &v);
  EXPECT_EQ(plat::SysToU16(reinterpret_cast<plat::BSTR>(v)), u"second");
  plat::SysFreeString(reinterpret_cast<plat::BSTR>(v));
}

// A stream whose writes fail after a given number of bytes.
class FailingStream : public plat::IStream {
 public:
  explicit FailingStream(uint32_t budget) : budget_(budget) {}
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  plat::HRESULT Read(void*, uint32_t, uint32_t* read) override {
    if (read) *read = 0;
    return plat::S_FALSE;
  }
  plat::HRESULT Write(const void*, uint32_t bytes, uint32_t* written) override {
    if (bytes > budget_) {
      if (written) *written = 0;
      return plat::STG_E_WRITEFAULT;
    }
    budget_ -= bytes;
    position_ += bytes;
    size_ = std::max(size_, position_);
    if (written) *written = bytes;
    return plat::S_OK;
  }
  plat::HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override {
    int64_t base = origin == plat::STREAM_SEEK_SET ? 0 : origin == plat::STREAM_SEEK_CUR ? int64_t(position_) : int64_t(size_);
    position_ = uint64_t(base + move);
    if (newPosition) *newPosition = position_;
    return plat::S_OK;
  }
  plat::HRESULT SetSize(uint64_t) override { return plat::S_OK; }

 private:
  uint32_t budget_;
  uint64_t position_ = 0;
  uint64_t size_ = 0;
};

TEST_F(LayerStreamTest, EveryFailedWriteIsReported) {
  int32_t g = 0;
  layer->CreateGroup(nullptr, 0, &g);
  layer->AddElementToGroup(g, Place(TOOL_RECTANGLE, 10, 20, 110, 80));
  // The header's check value and body size are written twice: first as 0, then patched.
  size_t full = Saved(layer).size() + 8;
  for (uint32_t budget = 0; budget < full; ++budget) {
    FailingStream s(budget);
    EXPECT_EQ(layer->Save(&s, false), ERR_STREAM) << "budget " << budget;
  }
  FailingStream enough{uint32_t(full)};
  EXPECT_EQ(layer->Save(&enough, false), ANN_OK);
}

TEST_F(LayerStreamTest, TruncatedStreamsFailAtEveryLength) {
  int32_t g = 0;
  layer->CreateGroup(nullptr, 0, &g);
  layer->AddElementToGroup(g, Place(TOOL_RECTANGLE, 10, 20, 110, 80));
  Place(TOOL_ELLIPSE, 200, 100, 300, 250);
  std::vector<uint8_t> bytes = Saved(layer);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    AnnLayer* target = NewLayer();
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    EXPECT_NE(LoadBytes(target, part), ANN_OK) << "cut at " << cut;
    engine.DeleteLayer(reinterpret_cast<AnnLayerHandle>(target));
  }
}

// Patches the 32-bit word at a byte offset.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
  return bytes;
}

size_t findWord(const std::vector<uint8_t>& bytes, uint32_t word, size_t from = 0) {
  for (size_t i = from; i + 4 <= bytes.size(); ++i)
    if (uint32_t(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t(bytes[i + 3]) << 24) == word) return i;
  return bytes.size();
}

TEST_F(LayerStreamTest, DamagedFieldsAreRefused) {
  Name(layer, u"Copper Lantra");
  int32_t g = 0;
  layer->CreateGroup(nullptr, 0, &g);
  layer->AddElementToGroup(g, Place(TOOL_RECTANGLE, 10, 20, 110, 80));
  std::vector<uint8_t> bytes = Saved(layer);
  size_t header = 16;  // body size field
  size_t elementCount = findWord(bytes, 36753) + 4;
  size_t groupCount = findWord(bytes, 36766) + 4;
  size_t type = findWord(bytes, 4098, groupCount);
  size_t begin = findWord(bytes, 36756);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    int32_t result;
  } cases[] = {
      {"bad magic", patched(bytes, 0, 1234), ERR_STREAM},
      {"bad version", patched(bytes, 4, 1), ERR_STREAM},
      {"huge body size", patched(bytes, header, 0xFFFFFFF0u), ERR_STREAM},
      {"huge name length", patched(bytes, 20, 0x7FFFFFF0u), ERR_STREAM},
      {"odd name length", patched(bytes, 20, 27), ERR_STREAM},
      {"huge element count", patched(bytes, elementCount, 0x7FFFFFFF), ERR_STREAM},
      {"negative element count", patched(bytes, elementCount, 0xFFFFFFFFu), ERR_STREAM},
      {"huge group count", patched(bytes, groupCount, 0x10000000), ERR_STREAM},
      {"type below the kinds", patched(bytes, type, 4096), ERR_STREAM},
      {"type above the kinds", patched(bytes, type, 4107), ERR_STREAM},
      {"bad element begin", patched(bytes, begin, 1), ERR_STREAM},
      {"bad body begin", patched(bytes, findWord(bytes, 36762), 5), ERR_STREAM},
      {"missing group list", patched(bytes, findWord(bytes, 1792), 1), ERR_STREAM},
  };
  for (const Case& c : cases) {
    AnnLayer* target = NewLayer();
    EXPECT_EQ(LoadBytes(target, c.data), c.result) << c.what;
    EXPECT_EQ(target->GetElementCount(), 0) << c.what;
    engine.DeleteLayer(reinterpret_cast<AnnLayerHandle>(target));
  }
}

// Stored ids and counters at the top of the integer range, or below 1, never make an id that is
// not positive or that two elements (groups) share: the next ids come from the ids still free.
TEST_F(LayerStreamTest, IdsStayPositiveAndUniqueWhateverTheFileHolds) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* what;
    int32_t groupCounter, elementCounter, first, second;
  } cases[] = {
      {"both records at the largest id", kMax, kMax, kMax, kMax},
      {"counters at the largest id", kMax, kMax, 1, 2},
      {"negative counters and ids", -7, -7, -5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Words body = bodyHead(1, c.groupCounter, c.elementCounter, 2, 0);
    body.Append(rectangleRecord(c.first, px(10, 20, 110, 80))).Append(rectangleRecord(c.second, px(50, 60, 150, 160)));
    AnnLayer* l = NewLayer();
    ASSERT_EQ(LoadBytes(l, layerStream(u"", body).bytes), ANN_OK);
    Place(TOOL_RECTANGLE, 5, 5, 50, 50, l);
    std::set<int32_t> ids;
    for (int32_t id = l->GetFirstElement(); id != 0; id = l->GetNextElement()) {
      EXPECT_GT(id, 0);
      EXPECT_TRUE(ids.insert(id).second) << id;
    }
    EXPECT_EQ(ids.size(), 3u);
    std::set<int32_t> groups;
    for (int i = 0; i < 2; ++i) {
      int32_t g = 0;
      ASSERT_EQ(l->CreateGroup(nullptr, 0, &g), ANN_OK);
      EXPECT_GT(g, 0);
      EXPECT_TRUE(groups.insert(g).second) << g;
    }
  }
}

// Stored group ids that are not positive, or that an earlier group already has, give way to fresh
// ones after every stored id; the group first stored with an id keeps it, and its element.
TEST_F(LayerStreamTest, GroupIdsStayPositiveAndUniqueWhateverTheFileHolds) {
  Words body = bodyHead(1, 1, 1, 1, 4);
  body({1792});
  for (int32_t id : {0, 4, -2, 4}) body({1794, 1800, id, 1795});
  body({1793});
  body.Append(rectangleRecord(1, px(10, 20, 110, 80), 4));
  AnnLayer* l = NewLayer();
  ASSERT_EQ(LoadBytes(l, layerStream(u"", body).bytes), ANN_OK);
  std::vector<int32_t> ids;
  int32_t g = 0;
  for (l->GetFirstGroup(&g); g != 0; l->GetNextGroup(&g)) ids.push_back(g);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), 4u);
  EXPECT_EQ(ids[1], 4);
  for (size_t i : {0u, 2u, 3u}) EXPECT_GT(ids[i], 4);
  int32_t ofElement = 0;
  ASSERT_EQ(l->GetElementGroup(1, &ofElement), ANN_OK);
  EXPECT_EQ(ofElement, 4);
}

// A layer whose first element (group) has the largest id and whose others are stored without one
// makes every later id come from the ids free below it, read or pasted. Each such id costs about
// two units of work at most (a look-up among the ids in use, and its share of the group ids
// gathered once), not a walk through the ids in use; the ids come out positive, unique and
// smallest first.
TEST_F(LayerStreamTest, IdsAfterOneAtTheLargestIdCostALookUpEach) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kCount = 2000;
  // The largest id, then count ids stored as 0.
  auto afterLargest = [](int32_t count) {
    std::vector<int32_t> ids(size_t(count) + 1, 0);
    ids.front() = kMax;
    return ids;
  };
  struct Case {
    const char* what;
    int32_t elements, groups;
    bool pastedIntoItself;
  } cases[] = {
      {"elements read after one at the largest id", kCount, 0, false},
      {"groups read after one at the largest id", 0, kCount, false},
      {"elements and groups pasted into the layer they were read into", kCount, kCount, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes =
        layerOfIds(afterLargest(c.elements), afterLargest(c.groups), px(10, 20, 110, 80));
    AnnLayer* target = NewLayer();
    ASSERT_EQ(LoadBytes(target, bytes), ANN_OK);
    int64_t fresh = c.elements + c.groups;  // the ids stored as 0 (the single group's is absent)
    int64_t work = target->IdWork();
    if (c.pastedIntoItself) {
      ASSERT_EQ(LoadBytes(target, bytes, true), ANN_OK);
      fresh = 2 * (c.elements + 1) + 2 * (c.groups + 1);  // every pasted id is taken, or not stored
      work = target->IdWork();
    }
    EXPECT_LE(work, 2 * (fresh + 1));
    const int32_t copies = c.pastedIntoItself ? 2 : 1;
    std::set<int32_t> ids;
    for (int32_t id = target->GetFirstElement(); id != 0; id = target->GetNextElement()) ids.insert(id);
    EXPECT_EQ(ids.size(), size_t(copies * (c.elements + 1)));
    std::set<int32_t> groups;
    int32_t g = 0;
    for (target->GetFirstGroup(&g); g != 0; target->GetNextGroup(&g)) groups.insert(g);
    EXPECT_EQ(groups.size(), size_t(copies * (c.groups + 1)));
    for (const std::set<int32_t>* held : {&ids, &groups}) {
      // The largest id and, below it, the smallest ones: 1, 2, 3 and so on without a gap.
      ASSERT_FALSE(held->empty());
      EXPECT_EQ(*held->rbegin(), kMax);
      EXPECT_EQ(*held->begin(), held->size() > 1 ? 1 : kMax);
      if (held->size() > 1) {
        EXPECT_EQ(*std::prev(held->end(), 2), int32_t(held->size() - 1));
      }
    }
  }
}

// A body damaged after its groups, or inside one, leaves the groups read so far in the layer: read
// or pasted, each keeps an id that is positive, unique and behind the layer's group counter,
// whatever id was stored, so what the layer saves then reads back and saves the same again.
TEST_F(LayerStreamTest, GroupsKeptFromADamagedBodyStayBelowTheGroupCounter) {
  int32_t g = 0;
  layer->CreateGroup(nullptr, 0, &g);
  layer->AddElementToGroup(g, Place(TOOL_RECTANGLE, 10, 20, 110, 80));
  const std::vector<uint8_t> bytes = Saved(layer);
  const size_t groupBegin = findWord(bytes, 1794);
  const size_t groupId = findWord(bytes, 1800, groupBegin) + 4;
  const size_t groupEnd = findWord(bytes, 1795, groupBegin);
  const size_t kind = findWord(bytes, 4098, groupEnd);
  // Inside its group the group's end becomes the start of a name that runs past the bytes.
  struct Case {
    const char* what;
    uint32_t storedId;
    size_t damagedAt;
    uint32_t damage;
    bool merge;
  } cases[] = {
      {"an id past the counter, no such kind after the groups", 50, kind, 4096, false},
      {"no id, no such kind after the groups", 0, kind, 4096, false},
      {"a negative id, cut short inside its group", uint32_t(-3), groupEnd, 1796, false},
      {"no id, cut short inside its group", 0, groupEnd, 1796, false},
      {"pasted, cut short inside its group", 0, groupEnd, 1796, true},
      {"pasted, no such kind after the groups", 0, kind, 4096, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnnLayer* target = NewLayer();
    // A paste goes into a layer whose own element has the id the pasted group names.
    if (c.merge) Place(TOOL_ELLIPSE, 200, 100, 300, 250, target);
    ASSERT_EQ(LoadBytes(target, patched(patched(bytes, groupId, c.storedId), c.damagedAt, c.damage), c.merge),
              ERR_STREAM);
    ASSERT_EQ(target->GetGroupCount(), 1);
    if (c.merge) {
      // Damage ended the paste before its element: the pasted group holds nothing, not the
      // layer's own element either.
      int32_t pasted = 0, members = -1;
      target->GetFirstGroup(&pasted);
      target->GetGroupMemberCount(pasted, &members);
      EXPECT_EQ(members, 0);
    }
    const std::vector<uint8_t> saved = Saved(target);
    AnnLayer* again = NewLayer();
    ASSERT_EQ(LoadBytes(again, saved), ANN_OK);
    EXPECT_EQ(Saved(again), saved);
  }
}

// Pasted, a group stored without an id takes in no element: an element of no group stays in none,
// and every element that names a group is one of its members.
TEST_F(LayerStreamTest, APastedGroupStoredWithoutAnIdTakesInNoElementOfNoGroup) {
  int32_t g = 0;
  layer->CreateGroup(nullptr, 0, &g);
  layer->AddElementToGroup(g, Place(TOOL_RECTANGLE, 10, 20, 110, 80));
  Place(TOOL_ELLIPSE, 200, 100, 300, 250);  // in no group
  const std::vector<uint8_t> bytes = Saved(layer);
  const size_t groupId = findWord(bytes, 1800, findWord(bytes, 1794)) + 4;
  for (const uint32_t storedId : {0u, uint32_t(-7)}) {
    SCOPED_TRACE(int32_t(storedId));
    AnnLayer* target = NewLayer();
    ASSERT_EQ(LoadBytes(target, patched(bytes, groupId, storedId), true), ANN_OK);
    ASSERT_EQ(target->GetElementCount(), 2);
    for (int32_t index = 1; index <= target->GetElementCount(); ++index) {
      int32_t id = 0, of = 0;
      ASSERT_EQ(target->GetElementIdByIndex(index, &id), ANN_OK);
      ASSERT_EQ(target->GetElementGroup(id, &of), ANN_OK);
      if (of == 0) continue;
      std::set<int32_t> members;
      for (int32_t m = 0, r = target->GetFirstGroupMember(of, &m); r == ANN_OK && m != 0; r = target->GetNextGroupMember(of, &m))
        members.insert(m);
      EXPECT_TRUE(members.count(id)) << "element " << id << " names group " << of << ", which does not list it";
    }
  }
}

// A stored coordinate beyond the page's sound range (eight pages either side) costs nothing but
// itself: it is held at the edge of the range and the layer, every element and group included,
// reads back. Saved again, the held value is what is written.
TEST_F(LayerStreamTest, StoredCoordinatesOffThePageAreHeldAtTheLimit) {
  int32_t g = 0;
  layer->CreateGroup(nullptr, 0, &g);
  layer->AddElementToGroup(g, Place(TOOL_RECTANGLE, 10, 20, 110, 80));
  const std::vector<uint8_t> bytes = Saved(layer);
  const size_t elementRect = findWord(bytes, 7, findWord(bytes, 36756)) + 4;
  const size_t groupRect = findWord(bytes, 1803) + 4;
  const int32_t L = kAnnCoordinateLimit;
  struct Case {
    const char* what;
    size_t at;
    uint32_t stored;
    int32_t held;
  } cases[] = {
      {"element rectangle's right edge at the integer limit", elementRect + 8, 0x7FFFFFFF, L},
      {"element rectangle's left edge far left of the page", elementRect, 0x80000000u, -L},
      {"element rectangle's top just past the range", elementRect + 4, uint32_t(-L - 1), -L},
      {"group rectangle's bottom at the integer limit", groupRect + 12, 0x7FFFFFFF, L},
      {"group rectangle's top far above the page", groupRect + 4, uint32_t(-L - 1), -L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnnLayer* target = NewLayer();
    ASSERT_EQ(LoadBytes(target, patched(bytes, c.at, c.stored)), ANN_OK);
    ASSERT_EQ(target->GetElementCount(), 1);
    EXPECT_EQ(target->GetGroupCount(), 1);
    // A group's rect is made again from its members when it is written: an element's held edge
    // is the group's edge too, and a group's own stored rect leaves no trace.
    std::vector<uint8_t> expected = bytes;
    if (c.at >= elementRect && c.at < elementRect + 16) {
      expected = patched(expected, c.at, uint32_t(c.held));
      expected = patched(expected, groupRect + (c.at - elementRect), uint32_t(c.held));
    }
    const std::vector<uint8_t> again = Saved(target);
    EXPECT_EQ(again, expected);
    AnnLayer* third = NewLayer();
    ASSERT_EQ(LoadBytes(third, again), ANN_OK);
    EXPECT_EQ(Saved(third), again);
  }
}

TEST(RectUtil, InflatingStopsAtTheIntegerRange) {
  const plat::RECT r = annInflateRect({INT32_MIN + 1, -5, INT32_MAX - 1, 5}, 4);
  EXPECT_EQ(r.left, INT32_MIN);
  EXPECT_EQ(r.top, -9);
  EXPECT_EQ(r.right, INT32_MAX);
  EXPECT_EQ(r.bottom, 9);
}

}  // namespace
