#pragma once
// A named set of elements of one layer. Membership is by element id; an active group is selected,
// moved and resized as one unit.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/graphics/gdi_types.h"
#include "platform/ole/ole_types.h"

class AnnGroup {
 public:
  explicit AnnGroup(int32_t id = 0) : id_(id) {}
  ~AnnGroup();
  AnnGroup(const AnnGroup&) = delete;
  AnnGroup& operator=(const AnnGroup&) = delete;

  // Id and name are set through the layer's group list, which finds groups by them.
  int32_t Id() const { return id_; }
  plat::BSTR Name() const { return name_; }

  // The member ids in the order they joined.
  const std::vector<int32_t>& Members() const { return members_; }
  // ERR_BAD_GROUP when the id is already a member.
  int32_t AddMember(int32_t elementId);
  // ERR_NOT_IN_GROUP when absent.
  int32_t RemoveMember(int32_t elementId);
  // Removes, in one pass, every member the predicate picks; answers whether one was.
  template <typename Pick>
  bool RemoveMembersIf(Pick&& pick) {
    const size_t before = members_.size();
    CountVisits(before);
    size_t kept = 0;
    for (int32_t id : members_) {
      if (pick(id))
        memberSet_.erase(id);
      else
        members_[kept++] = id;
    }
    members_.resize(kept);
    rectStale = true;
    return kept != before;
  }
  void ClearMembers();
  int32_t GetMemberCount() const { return int32_t(members_.size()); }
  int32_t GetFirstMember();
  int32_t GetNextMember();
  bool HasMember(int32_t elementId) const { return memberSet_.count(elementId) != 0; }
  // Moves the edges of the grabbed handle by (dx, dy) image pixels, turning the handle into the
  // one under the pointer when an edge passes the opposite one, and sets the scale factors.
  // Returns the normalisation flags (4 left/right swapped, 2 top/bottom swapped).
  int ResizeByHandle(int32_t dx, int32_t dy, int32_t imageWidth, int32_t imageHeight);

  plat::BSTR text2 = nullptr;
  int32_t userValue = 0;
  bool active = false;
  bool selected = false;
  bool resizing = false;
  bool rectStale = true;
  plat::RECT rect{};
  plat::RECT startRect{};
  int32_t handle = 0;
  double xFactor = 1.0;
  double yFactor = 1.0;

 private:
  friend class AnnGroupList;
  void CountVisits(size_t members) {
    if (visits_) *visits_ += int64_t(members);
  }
  int32_t id_ = 0;
  plat::BSTR name_ = nullptr;
  std::vector<int32_t> members_;
  std::unordered_set<int32_t> memberSet_;  // the same ids, for membership tests
  size_t cursor_ = 0;
  // The group's place in its list and its rank there (creation or load order).
  std::list<std::unique_ptr<AnnGroup>>::iterator where_;
  uint64_t rank_ = 0;
  int64_t* visits_ = nullptr;  // the list's count of members visited by removals
};
