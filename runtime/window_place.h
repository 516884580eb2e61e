#pragma once
// Where a window's frame goes on the screen: plain arithmetic on rectangles, so that the rules are
// the same with a window manager and without one, and can be checked without a display.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace rt {

// The top-left corner that keeps a frame of the given size on the available area. Where the frame
// is larger than the area, its top-left corner (title bar, system menu and the left of the close
// button's row) stays on the area rather than its bottom-right.
QPoint frameOnScreen(QPoint frameTopLeft, QSize frameSize, const QRect& available);

// The top-left corner of a frame of the given size centred over another window's frame, kept on
// the available area.
QPoint frameCentredOver(const QRect& ownerFrame, QSize frameSize, const QRect& available);

// The frame's size around a client area of the given size.
inline QSize outerSize(QSize client, const QMargins& frame) {
  return client.grownBy(frame);
}

}  // namespace rt
