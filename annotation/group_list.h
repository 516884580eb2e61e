#pragma once
// The groups of one layer in creation or load order, found by id and by name without a walk: a
// layer of tens of thousands of groups answers "which group is this" as fast as a layer of one.
// Where ids or names repeat, the group earliest in the list is the one found.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "annotation/group.h"

class AnnGroupList {
 public:
  using List = std::list<std::unique_ptr<AnnGroup>>;

  AnnGroupList() = default;
  AnnGroupList(const AnnGroupList&) = delete;
  AnnGroupList& operator=(const AnnGroupList&) = delete;

  size_t Size() const { return order_.size(); }
  bool Empty() const { return order_.empty(); }
  auto begin() const { return order_.begin(); }
  auto end() const { return order_.end(); }
  auto rbegin() const { return order_.rbegin(); }
  auto rend() const { return order_.rend(); }

  AnnGroup* Find(int32_t id) const;
  // The first group whose name equals the text exactly; a null name finds a group without one.
  AnnGroup* FindByName(plat::BSTR name) const;
  bool AnySelected() const;

  AnnGroup* Append(std::unique_ptr<AnnGroup> g);
  std::unique_ptr<AnnGroup> Take(AnnGroup* g);
  void Clear();
  void SetId(AnnGroup* g, int32_t id);
  // The group's name becomes a copy of the text (false when there is no memory for it) / the
  // string itself, which the group then owns.
  bool SetName(AnnGroup* g, plat::BSTR name);
  void TakeName(AnnGroup* g, plat::BSTR name);

  // The host's enumeration, in list order; 0 at the end. A group deleted meanwhile is skipped.
  int32_t FirstId();
  int32_t NextId();

  // For tests: how many members the removals from these groups have visited.
  int64_t MemberVisits() const { return memberVisits_; }

 private:
  using Ranked = std::map<uint64_t, AnnGroup*>;  // by rank: the first is the earliest in the list
  void Index(AnnGroup* g);
  void Unindex(AnnGroup* g);
  Ranked& NameBucket(plat::BSTR name);

  List order_;
  std::unordered_map<int32_t, Ranked> byId_;
  std::unordered_map<std::u16string, Ranked> byName_;
  Ranked unnamed_;
  uint64_t nextRank_ = 0;
  List::iterator cursor_ = order_.end();  // the next group FirstId / NextId answers
  int64_t memberVisits_ = 0;
};
