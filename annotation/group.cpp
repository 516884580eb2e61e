/*
 * Keeps a group's member ids twice: a vector holds join order and an unordered set answers
 * membership, and every add, remove and clear keeps the two in step. Each change marks the group
 * rectangle stale so that it is recomputed before use. GetFirstMember resets a cursor that
 * GetNextMember then advances, and 0 marks the end. ResizeByHandle moves the edges the grabbed
 * handle controls in image pixels, then stores the rectangle back in logical units along with the
 * scale factors.
 */
#include "annotation/group.h"

#include <algorithm>

#include "annotation/ann_codes.h"
#include "annotation/view.h"
#include "platform/graphics/gdi.h"
#include "platform/ole/ole.h"

AnnGroup::~AnnGroup() {
  plat::SysFreeString(name_);
  plat::SysFreeString(text2);
}

int32_t AnnGroup::AddMember(int32_t elementId) {
  // The set rejects a duplicate first, so the vector never holds an id twice.
  if (!memberSet_.insert(elementId).second) return ERR_BAD_GROUP;
  members_.push_back(elementId);
  rectStale = true;
  return ANN_OK;
}

int32_t AnnGroup::RemoveMember(int32_t elementId) {
  if (!memberSet_.erase(elementId)) return ERR_NOT_IN_GROUP;
  // The member count goes to the list's visit counter, when one is attached. The find cannot miss,
  // because the set held the id.
  CountVisits(members_.size());
  members_.erase(std::find(members_.begin(), members_.end(), elementId));
  rectStale = true;
  return ANN_OK;
}

void AnnGroup::ClearMembers() {
  members_.clear();
  memberSet_.clear();
  rectStale = true;
}

int32_t AnnGroup::GetFirstMember() {
  cursor_ = 0;
  return GetNextMember();
}

int32_t AnnGroup::GetNextMember() {
  if (cursor_ >= members_.size()) return 0;
  return members_[cursor_++];
}

int AnnGroup::ResizeByHandle(int32_t dx, int32_t dy, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return 0;
  // Logical units span 0 to ANN_LOGICAL_SPAN across the image. Example: a left edge of half the
  // span with w = 800 maps to 400 pixels.
  plat::RECT r{plat::MulDiv(rect.left, w, ANN_LOGICAL_SPAN), plat::MulDiv(rect.top, h, ANN_LOGICAL_SPAN),
               plat::MulDiv(rect.right, w, ANN_LOGICAL_SPAN), plat::MulDiv(rect.bottom, h, ANN_LOGICAL_SPAN)};
  int32_t oldW = r.right - r.left, oldH = r.bottom - r.top;
  // Handles 0 to 3 are the corners (top-left, top-right, bottom-left, bottom-right), 4 and 5 the
  // left and right sides, and 6 and 7 the top and bottom.
  bool moveLeft = handle == 0 || handle == 2 || handle == 4;
  bool moveRight = handle == 1 || handle == 3 || handle == 5;
  bool moveTop = handle == 0 || handle == 1 || handle == 6;
  bool moveBottom = handle == 2 || handle == 3 || handle == 7;
  if (moveLeft) r.left += dx;
  if (moveRight) r.right += dx;
  if (moveTop) r.top += dy;
  if (moveBottom) r.bottom += dy;
  // The grabbed handle becomes the one now under the pointer.
  static constexpr int32_t kMirrorX[8] = {1, 0, 3, 2, 5, 4, 6, 7};
  static constexpr int32_t kMirrorY[8] = {2, 3, 0, 1, 4, 5, 7, 6};
  if (handle >= 0 && handle < 8) {
    // Example: dragging handle 1 (top-right) left past the left edge gives r.left > r.right, so
    // the handle becomes 0 (top-left). A vertical crossing then maps 0 to 2.
    if (r.left > r.right) handle = kMirrorX[handle];
    if (r.top > r.bottom) handle = kMirrorY[handle];
  }
  int flags = AnnView::NormalizeRect(&r);
  int32_t newW = r.right - r.left, newH = r.bottom - r.top;
  // A zero old width or height keeps the factor at 1 instead of dividing by zero.
  xFactor = oldW != 0 ? double(newW) / oldW : 1.0;
  yFactor = oldH != 0 ? double(newH) / oldH : 1.0;
  rect = {plat::MulDiv(r.left, ANN_LOGICAL_SPAN, w), plat::MulDiv(r.top, ANN_LOGICAL_SPAN, h),
          plat::MulDiv(r.right, ANN_LOGICAL_SPAN, w), plat::MulDiv(r.bottom, ANN_LOGICAL_SPAN, h)};
  return flags;
}
