#include "runtime/window_place.h"

#include <algorithm>

namespace rt {

QPoint frameOnScreen(QPoint frameTopLeft, QSize frameSize, const QRect& available) {
  if (available.isEmpty()) return frameTopLeft;
  // The right and bottom limits first, then the left and top ones, so that the latter win.
  int x = std::min(frameTopLeft.x(), available.x() + available.width() - frameSize.width());
  int y = std::min(frameTopLeft.y(), available.y() + available.height() - frameSize.height());
  x = std::max(x, available.x());
  y = std::max(y, available.y());
  return {x, y};
}

QPoint frameCentredOver(const QRect& ownerFrame, QSize frameSize, const QRect& available) {
  const QPoint centre(ownerFrame.x() + ownerFrame.width() / 2, ownerFrame.y() + ownerFrame.height() / 2);
  return frameOnScreen(centre - QPoint(frameSize.width() / 2, frameSize.height() / 2), frameSize, available);
}

}  // namespace rt
