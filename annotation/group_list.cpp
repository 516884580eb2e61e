/*
 * Owns the groups in a std::list, whose iterators stay valid when other nodes are inserted or
 * erased. It indexes them in hash maps by id and by name, and each key leads to a map ordered by
 * rank, so the first entry is the earliest group. Every change to an id or name goes Unindex,
 * change, Index, because both indexes are keyed on the old values. One cursor serves FirstId and
 * NextId, and Take steps it past a group before removing it.
 */
#include "annotation/group_list.h"

#include <algorithm>

#include "platform/ole/ole.h"

AnnGroupList::Ranked& AnnGroupList::NameBucket(plat::BSTR name) {
  // Null names have a bucket of their own, so FindByName can still find a group without a name.
  return name ? byName_[plat::SysToU16(name)] : unnamed_;
}

void AnnGroupList::Index(AnnGroup* g) {
  byId_[g->id_].emplace(g->rank_, g);
  NameBucket(g->name_).emplace(g->rank_, g);
}

void AnnGroupList::Unindex(AnnGroup* g) {
  auto erase = [&](auto& buckets, const auto& key) {
    auto it = buckets.find(key);
    if (it == buckets.end()) return;
    // Erasing by rank removes only this group from a key that others may share. An emptied bucket
    // is dropped, because Find and FindByName read begin() of any bucket they find.
    it->second.erase(g->rank_);
    if (it->second.empty()) buckets.erase(it);
  };
  erase(byId_, g->id_);
  if (g->name_)
    erase(byName_, plat::SysToU16(g->name_));
  else
    unnamed_.erase(g->rank_);
}

AnnGroup* AnnGroupList::Find(int32_t id) const {
  auto it = byId_.find(id);
  return it != byId_.end() ? it->second.begin()->second : nullptr;
}

AnnGroup* AnnGroupList::FindByName(plat::BSTR name) const {
  if (!name) return unnamed_.empty() ? nullptr : unnamed_.begin()->second;
  auto it = byName_.find(plat::SysToU16(name));
  return it != byName_.end() ? it->second.begin()->second : nullptr;
}

bool AnnGroupList::AnySelected() const {
  return std::any_of(order_.begin(), order_.end(), [](const auto& g) { return g->selected; });
}

AnnGroup* AnnGroupList::Append(std::unique_ptr<AnnGroup> g) {
  AnnGroup* raw = g.get();
  // Ranks only grow, so a later group sorts after every earlier one in each bucket, even after
  // renames.
  raw->rank_ = nextRank_++;
  raw->visits_ = &memberVisits_;
  const bool cursorAtEnd = cursor_ == order_.end();
  raw->where_ = order_.insert(order_.end(), std::move(g));
  // An enumeration that had run out goes on with the new group, as one by position would.
  if (cursorAtEnd) cursor_ = raw->where_;
  Index(raw);
  return raw;
}

std::unique_ptr<AnnGroup> AnnGroupList::Take(AnnGroup* g) {
  Unindex(g);
  // The cursor is stepped before the erase, so it never points at a freed node.
  if (cursor_ == g->where_) ++cursor_;
  std::unique_ptr<AnnGroup> owned = std::move(*g->where_);
  order_.erase(g->where_);
  // Marks the group as in no list.
  g->where_ = order_.end();
  g->visits_ = nullptr;
  return owned;
}

void AnnGroupList::Clear() {
  byId_.clear();
  byName_.clear();
  unnamed_.clear();
  order_.clear();
  cursor_ = order_.end();
}

void AnnGroupList::SetId(AnnGroup* g, int32_t id) {
  Unindex(g);
  g->id_ = id;
  Index(g);
}

bool AnnGroupList::SetName(AnnGroup* g, plat::BSTR name) {
  plat::BSTR copy = nullptr;
  if (name && !plat::SysReAllocString(&copy, name)) return false;
  TakeName(g, copy);
  return true;
}

void AnnGroupList::TakeName(AnnGroup* g, plat::BSTR name) {
  Unindex(g);
  plat::SysFreeString(g->name_);
  g->name_ = name;
  Index(g);
}

int32_t AnnGroupList::FirstId() {
  cursor_ = order_.begin();
  return NextId();
}

int32_t AnnGroupList::NextId() {
  if (cursor_ == order_.end()) return 0;
  return (*cursor_++)->Id();
}
