#pragma once
// Internal: shapes of many points drawn through a coverage map at device resolution. The painter
// strokes and fills a path in time that grows with its edges times their length, so a
// self-crossing outline of a million points takes it minutes; here each pixel of the part of the
// device a call can change is decided once (a pen that has covered the whole part stops there),
// and the pen or brush is then laid through the pixels covered in one fill. One-pixel lines pass
// through exactly the pixels the line calls step through; wide lines and fills take the pixels
// whose centres lie inside the outline, as the painter does, so that they differ from the
// painter's at most where an outline runs exactly through a pixel's centre.
#include <QRect>
#include <QRegion>
#include <cstdint>

#include "platform/graphics/gdi.h"

namespace plat {

// Line and polygon calls with at least this many points are drawn through coverage.
inline constexpr int kCoveragePoints = 2048;

// The pixels a shape covers within an area of the device. A one-pixel pen whose raster operation
// a second pass changes again (exclusive-or and its kind) counts every pass over a pixel: `even`
// then holds the pixels passed an even number of times, which take the operation twice.
struct Coverage {
  QRegion covered;
  QRegion even;
};

enum class CoverageShape { ThinLine, WideLine, Fill };

struct CoverageRequest {
  CoverageShape shape = CoverageShape::ThinLine;
  const POINT* points = nullptr;
  int count = 0;
  bool closed = false;      // lines: back to the first point at the end
  int penStyle = PS_SOLID;  // one-pixel lines: the dash pattern
  bool counted = false;     // one-pixel lines: every pass over a pixel counts
  int32_t width = 1;        // wide lines: the pen's width, round ends and joins
  bool winding = false;     // fills: non-zero winding, else alternate
  // Fills: pixels the caller lays afterwards with a pen that ignores what lies under it. Rows of
  // the area these cover whole would not show the fill, so it is not found there.
  const QRegion* hidden = nullptr;
  QRect area;               // the part of the device that can change (inclusive edges)
};

// The coverage of the request, made once and kept for later calls with the same shape and area
// (while they fit in a bounded number of bytes, per thread). Under a DrawingBudget whose time is
// up, the making stops, null is answered, and the next call for the same shape goes on with it.
const Coverage* CoverageOf(const CoverageRequest& request);

}  // namespace plat
