// Coverage maps of shapes with many points: which pixels of an area of the device a stroke or a
// fill covers, found pixel by pixel and handed back as a region to paint through.
#include "platform/graphics/gdi_raster.h"

#include <QVector>
#include <algorithm>
#include <chrono>
#include <optional>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/gdi_objects.h"
#include "platform/graphics/gdi_steps.h"

namespace plat {

namespace {

thread_local DrawingWork work;

// Rows of runs of pixels, made into one region: rows with the same runs one under the other are
// one band, as the region keeps them.
class RegionBuilder {
 public:
  using Runs = std::vector<std::pair<int, int>>;  // [first, last] pixels, in order, apart

  void Row(int y, const Runs& runs) {
    if (!band_.empty() && y == top_ + height_ && runs == band_) {
      ++height_;
      return;
    }
    Flush();
    band_ = runs;
    top_ = y;
    height_ = 1;
  }
  QRegion Finish() {
    Flush();
    QRegion region;
    if (!rects_.isEmpty()) region.setRects(rects_.constData(), int(rects_.size()));
    return region;
  }

 private:
  void Flush() {
    for (const auto& [first, last] : band_) rects_.append(QRect(first, top_, last - first + 1, height_));
    band_.clear();
  }
  QVector<QRect> rects_;
  Runs band_;
  int top_ = 0, height_ = 0;
};

// One state a pixel of the area: 0 not covered, 1 covered (an odd number of passes, when counted),
// 2 passed an even number of times. The area is kept in tiles of 8 x 8 pixels with the number of
// pixels each has left to cover: a pen that does not count its passes skips what it would draw
// within tiles already covered whole, and once every pixel is covered nothing more changes. A
// pixel or two the pen never reaches keep the map from ever being full, so whether a box of tiles
// is covered whole is answered from running sums of the tiles still open, in four reads however
// large the box: a shape of a million segments over a page covered long ago then costs a look a
// segment, and the small tiles leave few segments near the pixels still open.
class CoverageMap {
 public:
  static constexpr int kTileShift = 3;
  static constexpr int kTile = 1 << kTileShift;

  explicit CoverageMap(const QRect& area)
      : area_(area), width_(area.width()), height_(area.height()), cells_(size_t(width_) * size_t(height_)),
        tilesX_((width_ + kTile - 1) >> kTileShift), tilesY_((height_ + kTile - 1) >> kTileShift),
        open_(size_t(tilesX_) * size_t(tilesY_)), left_(int64_t(width_) * height_),
        openSums_(size_t(tilesX_ + 1) * size_t(tilesY_ + 1)),
        resumEvery_(std::max<int64_t>(64, int64_t(tilesX_) * tilesY_ / 4)) {
    for (int ty = 0; ty < tilesY_; ++ty)
      for (int tx = 0; tx < tilesX_; ++tx)
        open_[size_t(ty) * size_t(tilesX_) + size_t(tx)] =
            std::min(kTile, width_ - (tx << kTileShift)) * std::min(kTile, height_ - (ty << kTileShift));
    Resum();
  }

  bool Full() const { return left_ == 0; }
  int top() const { return area_.top(); }
  int bottom() const { return area_.bottom(); }
  int left() const { return area_.left(); }
  int right() const { return area_.right(); }
  bool Holds(const POINT& p) const { return area_.contains(p.x, p.y); }
  // The first and last device rows of the band of tiles that holds row y.
  int64_t BandTop(int64_t y) const { return ((y - area_.top()) & ~int64_t(kTile - 1)) + area_.top(); }
  int64_t BandBottom(int64_t y) const { return BandTop(y) + kTile - 1; }

  // Whether every pixel of the area in columns x0 to x1 and rows y0 to y1 (device) is covered.
  bool Covered(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    x0 = std::max<int64_t>(x0, area_.left()) - area_.left();
    x1 = std::min<int64_t>(x1, area_.right()) - area_.left();
    y0 = std::max<int64_t>(y0, area_.top()) - area_.top();
    y1 = std::min<int64_t>(y1, area_.bottom()) - area_.top();
    if (x0 > x1 || y0 > y1) return true;
    const int tx0 = int(x0 >> kTileShift), tx1 = int(x1 >> kTileShift);
    const int ty0 = int(y0 >> kTileShift), ty1 = int(y1 >> kTileShift);
    // Tiles only ever close, so sums made before some closed count too many open, never too few:
    // none open by them is none open. They are made again now and then while tiles close.
    if (closedSince_ != 0 && ++asksSince_ >= resumEvery_) Resum();
    if (OpenTiles(tx0, ty0, tx1, ty1) == 0) return true;
    if (closedSince_ == 0) return false;
    for (int ty = ty0; ty <= ty1; ++ty)
      for (int tx = tx0; tx <= tx1; ++tx)
        if (open_[size_t(ty) * size_t(tilesX_) + size_t(tx)] != 0) return false;
    return true;
  }

  // Covers pixels first to last of row y (device, inclusive; parts outside the area are left out).
  void Cover(int64_t y, int64_t first, int64_t last) {
    if (y < area_.top() || y > area_.bottom()) return;
    first = std::max<int64_t>(first, area_.left()) - area_.left();
    last = std::min<int64_t>(last, area_.right()) - area_.left();
    if (first > last) return;
    const size_t row = size_t(y - area_.top());
    uint8_t* cells = cells_.data() + row * size_t(width_);
    int32_t* tiles = open_.data() + (row >> kTileShift) * size_t(tilesX_);
    for (int64_t x = first; x <= last;) {
      const int64_t end = std::min(last, x | (kTile - 1));
      if (tiles[x >> kTileShift] == 0) {  // covered whole already
        x = end + 1;
        continue;
      }
      work.coverageVisits += end - x + 1;
      int32_t fresh = 0;
      for (int64_t i = x; i <= end; ++i) {
        fresh += cells[i] == 0;
        cells[i] = 1;
      }
      if (fresh != 0 && (tiles[x >> kTileShift] -= fresh) == 0) ++closedSince_;
      left_ -= fresh;
      x = end + 1;
    }
  }

  // Steps first to last of a one-pixel line, every one of them inside the area, with the pen's
  // dashes: each covers its pixel, or, counted, passes over it once more.
  void Walk(const LineSteps& line, int64_t first, int64_t last, DashState& dash, bool counted) {
    const StepWalk start(line, first);
    int64_t x = start.X() - area_.left(), y = start.Y() - area_.top();
    const int64_t alongX = line.alongX ? line.sx : 0, alongY = line.alongX ? 0 : line.sy;
    const int64_t acrossX = line.alongX ? 0 : line.sx, acrossY = line.alongX ? line.sy : 0;
    int64_t rest = start.rest;
    const int64_t twoMinor = 2 * line.minor, twoMajor = 2 * line.major;
    const bool solid = dash.pattern->empty();
    uint8_t* cells = cells_.data();
    for (int64_t i = first; i <= last; ++i) {
      if (solid || dash.on()) {
        uint8_t& cell = cells[size_t(y) * size_t(width_) + size_t(x)];
        if (counted) {
          cell = cell == 1 ? 2 : 1;
        } else if (cell == 0) {
          cell = 1;
          if (--open_[size_t(y >> kTileShift) * size_t(tilesX_) + size_t(x >> kTileShift)] == 0) ++closedSince_;
          --left_;
        }
      }
      if (!solid) dash.step();
      x += alongX;
      y += alongY;
      rest += twoMinor;
      if (rest >= twoMajor) {
        rest -= twoMajor;
        x += acrossX;
        y += acrossY;
      }
    }
    work.coverageVisits += last - first + 1;
  }

  Coverage Regions() const {
    RegionBuilder covered, even;
    RegionBuilder::Runs a, b;
    for (int y = 0; y < height_; ++y) {
      const uint8_t* row = cells_.data() + size_t(y) * size_t(width_);
      a.clear();
      b.clear();
      runs(row, [](uint8_t c) { return c != 0; }, &a);
      runs(row, [](uint8_t c) { return c == 2; }, &b);
      covered.Row(area_.top() + y, a);
      even.Row(area_.top() + y, b);
    }
    return {covered.Finish(), even.Finish()};
  }

 private:
  // The running sums of open tiles: entry (ty, tx) counts the open tiles above and left of it.
  void Resum() {
    const size_t stride = size_t(tilesX_) + 1;
    for (int ty = 0; ty < tilesY_; ++ty) {
      int32_t row = 0;
      for (int tx = 0; tx < tilesX_; ++tx) {
        row += open_[size_t(ty) * size_t(tilesX_) + size_t(tx)] != 0;
        openSums_[size_t(ty + 1) * stride + size_t(tx + 1)] = openSums_[size_t(ty) * stride + size_t(tx + 1)] + row;
      }
    }
    closedSince_ = 0;
    asksSince_ = 0;
  }
  // Open tiles in columns tx0 to tx1 and rows ty0 to ty1 of tiles, as the sums last made say.
  int32_t OpenTiles(int tx0, int ty0, int tx1, int ty1) const {
    const size_t stride = size_t(tilesX_) + 1;
    auto at = [&](int ty, int tx) { return openSums_[size_t(ty) * stride + size_t(tx)]; };
    return at(ty1 + 1, tx1 + 1) - at(ty0, tx1 + 1) - at(ty1 + 1, tx0) + at(ty0, tx0);
  }

  template <typename In>
  void runs(const uint8_t* row, In in, RegionBuilder::Runs* out) const {
    for (int x = 0; x < width_;) {
      if (!in(row[x])) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < width_ && in(row[x])) ++x;
      out->emplace_back(area_.left() + from, area_.left() + x - 1);
    }
  }

  QRect area_;
  int width_, height_;
  std::vector<uint8_t> cells_;
  int tilesX_, tilesY_;
  std::vector<int32_t> open_;  // pixels not yet covered, per tile
  int64_t left_;               // pixels not yet covered in all
  std::vector<int32_t> openSums_;
  int64_t resumEvery_;            // asks between two makings of the sums, while tiles close
  int64_t closedSince_ = 0, asksSince_ = 0;
};

// Segment s of one-pixel lines through the points, stepped as the line calls step them, with the
// pen's dashes.
void thinSegment(const CoverageRequest& r, int s, CoverageMap& map, DashState& dash) {
  const POINT a = r.points[s], b = r.points[(s + 1) % r.count];
  const LineSteps line(a.x, a.y, b.x, b.y);
  const int64_t steps = line.Steps();
  if (steps == 0) return;
  // A segment over tiles covered whole changes nothing: its steps are passed over in one go.
  if (!r.counted && map.Covered(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y))) {
    dash.skip(steps);
    return;
  }
  int64_t first = 0, last = steps - 1;
  if (!map.Holds(a) || !map.Holds(b)) stepsWithin(line, map, &first, &last);
  if (first > last) {
    dash.skip(steps);
    return;
  }
  dash.skip(first);
  if (r.counted) {
    map.Walk(line, first, last, dash, true);
  } else {
    // A band of tiles at a time: the steps of the line within it are passed over when the tiles
    // they cross are covered already.
    for (int64_t i = first; i <= last;) {
      const int64_t y = line.Y(i), bandEnd = line.sy > 0 ? map.BandBottom(y) : map.BandTop(y);
      int64_t j = line.alongX ? line.FirstStepAcross(std::abs(bandEnd - line.y0) + 1) - 1 : i + std::abs(bandEnd - y);
      j = std::min(j, last);
      const int64_t x0 = line.X(i), x1 = line.X(j);
      if (map.Covered(std::min(x0, x1), std::min(y, bandEnd), std::max(x0, x1), std::max(y, bandEnd)))
        dash.skip(j - i + 1);
      else
        map.Walk(line, i, j, dash, false);
      i = j + 1;
    }
  }
  dash.skip(steps - 1 - last);
}

// The pen's round-ended band of radius r around the segment a-b: the two discs at its ends and
// the strip between them.
class Band {
 public:
  Band(const POINT& a, const POINT& b, double r) : a_(a), b_(b), r_(r) {
    const double vx = double(b.x) - a.x, vy = double(b.y) - a.y;
    length_ = std::hypot(vx, vy);
    if (length_ > 0) {
      ux_ = vx / length_;
      uy_ = vy / length_;
    }
  }

  // Columns the band can reach between heights y0 and y1: [*from, *to].
  void Reach(double y0, double y1, double* from, double* to) const {
    const double top = std::min(a_.y, b_.y), bottom = std::max(a_.y, b_.y);
    auto xAt = [&](double y) {
      if (a_.y == b_.y) return double(a_.x);
      return a_.x + (std::clamp(y, top, bottom) - a_.y) * (double(b_.x) - a_.x) / (double(b_.y) - a_.y);
    };
    double lo = xAt(y0 - r_), hi = xAt(y1 + r_);
    if (lo > hi) std::swap(lo, hi);
    if (a_.y == b_.y) {
      lo = std::min(a_.x, b_.x);
      hi = std::max(a_.x, b_.x);
    }
    *from = lo - r_;
    *to = hi + r_;
  }

  // Where the line across at height y meets the band: [*from, *to], false when it does not.
  bool Across(double y, double* from, double* to) const {
    double lo = INFINITY, hi = -INFINITY;
    for (const POINT& c : {a_, b_}) {
      const double dy = y - c.y;
      if (dy * dy > r_ * r_) continue;
      const double half = std::sqrt(r_ * r_ - dy * dy);
      lo = std::min(lo, c.x - half);
      hi = std::max(hi, c.x + half);
    }
    if (length_ > 0) {
      // Between the ends: 0 <= along <= length and |beside| <= r, each linear in x.
      const double ry = y - a_.y;
      double x0 = -INFINITY, x1 = INFINITY;
      auto within = [&](double slope, double offset, double low, double high) {  // low <= slope dx + offset <= high
        if (slope == 0) {
          if (offset < low || offset > high) x0 = INFINITY;
          return;
        }
        double p = (low - offset) / slope, q = (high - offset) / slope;
        if (p > q) std::swap(p, q);
        x0 = std::max(x0, a_.x + p);
        x1 = std::min(x1, a_.x + q);
      };
      within(ux_, ry * uy_, 0, length_);
      within(-uy_, ry * ux_, -r_, r_);
      if (x0 <= x1) {
        lo = std::min(lo, x0);
        hi = std::max(hi, x1);
      }
    }
    if (lo > hi) return false;
    *from = lo;
    *to = hi;
    return true;
  }

 private:
  POINT a_, b_;
  double r_;
  double length_ = 0, ux_ = 0, uy_ = 0;
};

// The largest whole number not above v, for values well within 64 bits (as std::floor, without a
// call into the maths library for every row of every band).
int64_t floorOf(double v) {
  const int64_t i = int64_t(v);
  return double(i) > v ? i - 1 : i;
}

// Rows y0 to y1 of the pen's band of one segment: passed over when the tiles the band can reach in
// them are covered already, else halved until a few rows are left, which are then covered row by
// row. A band of tiles of which one is still open is so looked at only near that tile.
void wideRows(const Band& band, int64_t y0, int64_t y1, CoverageMap& map) {
  double lo = 0, hi = 0;
  band.Reach(double(y0) + 0.5, double(y1) + 0.5, &lo, &hi);
  if (map.Covered(floorOf(lo) - 1, y0, -floorOf(-hi) + 1, y1)) return;
  if (y1 - y0 >= 4) {
    const int64_t middle = y0 + (y1 - y0) / 2;
    wideRows(band, y0, middle, map);
    wideRows(band, middle + 1, y1, map);
    return;
  }
  for (int64_t y = y0; y <= y1; ++y) {
    // Rows take the pixels whose centres lie inside, an outline that runs through a centre
    // taking it on its right and lower side only, as the painter's filler does: the row is
    // measured a hair above its centre.
    double from = 0, to = 0;
    if (band.Across(double(y) + 0.5 - 1e-9, &from, &to)) map.Cover(y, floorOf(from + 0.5), floorOf(to + 0.5) - 1);
  }
}

// Segment s of wide lines with round ends and joins, which are the union of the round-ended
// bands of every segment.
void wideSegment(const CoverageRequest& r, int s, CoverageMap& map) {
  const double radius = r.width / 2.0;
  const POINT a = r.points[s], b = r.points[(s + 1) % r.count];
  // Rows whose centre lies within the band's height.
  const int64_t top = int64_t(std::ceil(std::min(a.y, b.y) - radius - 0.5));
  const int64_t bottom = std::min<int64_t>(int64_t(std::floor(std::max(a.y, b.y) + radius - 0.5)), map.bottom());
  // A segment whose whole reach lies in tiles covered whole is passed over before its band is
  // worked out.
  const int64_t reachLeft = int64_t(std::floor(std::min(a.x, b.x) - radius)) - 1;
  const int64_t reachRight = int64_t(std::ceil(std::max(a.x, b.x) + radius)) + 1;
  if (map.Covered(reachLeft, top, reachRight, bottom)) return;
  const Band band(a, b, radius);
  // A band of tiles at a time.
  for (int64_t y0 = std::max<int64_t>(top, map.top()); y0 <= bottom;) {
    const int64_t y1 = std::min(bottom, map.BandBottom(y0));
    wideRows(band, y0, y1, map);
    y0 = y1 + 1;
  }
}

// Edge s of a polygon filled by its rule, within a band of the rows of the area that are found
// (rows[0] to rows[count - 1], in order). A pixel is inside when the outline winds around its
// centre (non-zero winding) or crosses the row an odd number of times left of it (alternate):
// every edge adds its crossing of each row's centre line to the first pixel right of it, and a
// running sum along the row then gives each pixel's winding.
void fillEdge(const CoverageRequest& r, int s, const int* rows, int count, std::vector<int32_t>& crossings) {
  const QRect& area = r.area;
  const size_t stride = size_t(area.width()) + 1;
  POINT a = r.points[s], b = r.points[(s + 1) % r.count];
  if (a.y == b.y) return;
  const int32_t dir = a.y < b.y ? 1 : -1;
  if (a.y > b.y) std::swap(a, b);
  // Rows whose centre lies in [a.y, b.y): j from a.y to b.y - 1.
  const int64_t top = a.y, bottom = int64_t(b.y) - 1;
  if (bottom < rows[0] || top > rows[count - 1]) return;
  // The painter's own filler steps the crossing in 16.16 fixed point, from half a pixel right of
  // the upper end, by the slope cut to 16 fractional bits, and takes the pixel whose left edge it
  // has reached: stepped the same way, a crossing lands on the very pixel it lands on.
  const int64_t slope = b.x == a.x ? 0 : int64_t(double(int64_t(b.x) - a.x) / double(int64_t(b.y) - a.y) * 65536.0);
  const int64_t start = int64_t(a.x) * 65536 + 32768 + (slope >> 1);
  auto cross = [&](size_t row, int64_t at) {
    const int64_t x = (at >> 16) - area.left();
    crossings[row * stride + size_t(std::clamp<int64_t>(x, 0, area.width()))] += dir;
  };
  if (rows[count - 1] - rows[0] == count - 1) {  // rows one under another
    const int64_t first = std::max<int64_t>(top, rows[0]), last = std::min<int64_t>(bottom, rows[count - 1]);
    int64_t at = start + (first - a.y) * slope;
    for (int64_t j = first; j <= last; ++j, at += slope) cross(size_t(j - rows[0]), at);
    work.coverageVisits += last - first + 1;
    return;
  }
  const int* from = std::lower_bound(rows, rows + count, top);
  const int* to = std::upper_bound(from, rows + count, bottom);
  for (const int* j = from; j != to; ++j) cross(size_t(j - rows), start + (*j - a.y) * slope);
  work.coverageVisits += to - from;
}

// The rows of the area a fill is found in: those the hidden pixels do not cover whole.
std::vector<int> rowsShown(const QRect& area, const QRegion* hidden) {
  std::vector<int> rows;
  if (!hidden) {
    rows.resize(size_t(area.height()));
    for (int j = 0; j < area.height(); ++j) rows[size_t(j)] = area.top() + j;
    return rows;
  }
  // How far from the area's left edge each row is covered without a gap, from the region's
  // rectangles in their order (by rows, then left to right).
  std::vector<int> reach(size_t(area.height()), area.left() - 1);
  for (const QRect& rect : *hidden)
    for (int y = std::max(rect.top(), area.top()); y <= std::min(rect.bottom(), area.bottom()); ++y) {
      int& covered = reach[size_t(y - area.top())];
      if (rect.left() <= covered + 1) covered = std::max(covered, rect.right());
    }
  for (int j = 0; j < area.height(); ++j)
    if (reach[size_t(j)] < area.right()) rows.push_back(area.top() + j);
  return rows;
}

// The pixels of a band of rows whose running sum of crossings says they are inside.
void fillRows(const CoverageRequest& r, const int* band, int rows, const std::vector<int32_t>& crossings,
              RegionBuilder& builder) {
  const int width = r.area.width();
  RegionBuilder::Runs runs;
  for (int j = 0; j < rows; ++j) {
    const int32_t* row = crossings.data() + size_t(j) * size_t(width + 1);
    runs.clear();
    int32_t sum = 0;
    int from = -1;
    for (int x = 0; x <= width; ++x) {
      const bool inside = x < width && ((sum += row[x]), r.winding ? sum != 0 : (sum & 1) != 0);
      if (inside && from < 0) from = x;
      if (!inside && from >= 0) {
        runs.emplace_back(r.area.left() + from, r.area.left() + x - 1);
        from = -1;
      }
    }
    builder.Row(band[j], runs);
  }
  work.coverageVisits += int64_t(rows) * width;
}

using Clock = std::chrono::steady_clock;
thread_local std::optional<Clock::time_point> deadline;  // while a drawing budget lasts
thread_local bool leftUndone = false;

// The making of one coverage, a segment or an edge at a time, so that it can stop when a draw's
// time is up and go on at the next draw.
class CoverageJob {
 public:
  explicit CoverageJob(const CoverageRequest& request)
      : r_(request), points_(request.points, request.points + std::max(request.count, 0)),
        dash_{&dashPattern(request.penStyle)} {
    r_.points = points_.data();
    if (request.hidden) {
      hidden_ = *request.hidden;
      r_.hidden = &*hidden_;
    }
    if (r_.count < 2) {
      done_ = true;
      return;
    }
    // Only the part of the area the shape can reach is mapped, so that a pen that has covered all
    // it can reach stops there.
    int64_t left = points_[0].x, top = points_[0].y, right = left, bottom = top;
    for (const POINT& p : points_) {
      left = std::min<int64_t>(left, p.x);
      right = std::max<int64_t>(right, p.x);
      top = std::min<int64_t>(top, p.y);
      bottom = std::max<int64_t>(bottom, p.y);
    }
    auto held = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    if (r_.shape == CoverageShape::WideLine) {
      // Exactly the rows the pen's bands visit, and the columns their rows take (a pixel more on
      // each side for an odd width, whose edges fall on pixel borders where rounding may tip
      // them): a pen strewn over the page can then cover the whole map.
      const double radius = r_.width / 2.0;
      const int64_t spare = r_.width % 2;
      top = int64_t(std::ceil(double(top) - radius - 0.5));
      bottom = int64_t(std::floor(double(bottom) + radius - 0.5));
      left = int64_t(std::floor(double(left) - radius + 0.5)) - spare;
      right = int64_t(std::floor(double(right) + radius + 0.5)) - 1 + spare;
    }
    r_.area &= QRect(QPoint(held(left), held(top)), QPoint(held(right), held(bottom)));
    if (r_.area.isEmpty()) {
      done_ = true;
      return;
    }
    if (r_.shape == CoverageShape::Fill) {
      bandRows_ = std::max(1, int((size_t(1) << 18) / (size_t(r_.area.width()) + 1)));
      rows_ = rowsShown(r_.area, r_.hidden);
    } else {
      map_ = std::make_unique<CoverageMap>(r_.area);
    }
  }
  const std::vector<POINT>& Points() const { return points_; }
  const QRegion* Hidden() const { return hidden_ ? &*hidden_ : nullptr; }
  bool Done() const { return done_; }
  Coverage& Result() { return coverage_; }

  // Works on until the coverage is made (true) or the deadline passes.
  bool Advance() {
    int sinceLook = 0;
    auto timeUp = [&] {
      if (!deadline || ++sinceLook < 256) return false;
      sinceLook = 0;
      return Clock::now() >= *deadline;
    };
    if (r_.shape == CoverageShape::Fill) {
      // The rows found, a band of them at a time (band_ the index of its first).
      while (!done_) {
        if (size_t(band_) >= rows_.size()) {
          finish({builder_.Finish(), {}});
          break;
        }
        const int rows = std::min(bandRows_, int(rows_.size()) - band_);
        const int* band = rows_.data() + band_;
        if (next_ == 0) crossings_.assign(size_t(rows) * size_t(r_.area.width() + 1), 0);
        for (; next_ < r_.count; ++next_) {
          if (timeUp()) return false;
          fillEdge(r_, next_, band, rows, crossings_);
        }
        fillRows(r_, band, rows, crossings_, builder_);
        next_ = 0;
        band_ += rows;
      }
      return true;
    }
    const int segments = r_.closed ? r_.count : r_.count - 1;
    for (; next_ < segments && !(map_->Full() && !r_.counted); ++next_) {
      if (timeUp()) return false;
      if (r_.shape == CoverageShape::ThinLine) thinSegment(r_, next_, *map_, dash_);
      else wideSegment(r_, next_, *map_);
    }
    finish(map_->Regions());
    return true;
  }

 private:
  // The coverage is kept for later draws, and counted in what the kept ones may take; the work
  // that made it (a map of the area, a band of crossings, the runs of every row) is let go.
  void finish(Coverage made) {
    coverage_ = std::move(made);
    done_ = true;
    map_.reset();
    rows_ = {};
    crossings_ = {};
    builder_ = {};
  }

  CoverageRequest r_;
  std::vector<POINT> points_;
  DashState dash_;
  std::unique_ptr<CoverageMap> map_;
  int next_ = 0;  // the next segment or edge
  std::optional<QRegion> hidden_;
  std::vector<int> rows_;  // fills: the rows of the area found, in order
  int band_ = 0, bandRows_ = 0;
  std::vector<int32_t> crossings_;
  RegionBuilder builder_;
  bool done_ = false;
  Coverage coverage_;
};

// Coverages made last (and at most one being made), with the points they were made from, while
// they fit in the budget.
struct Kept {
  CoverageRequest request;
  std::unique_ptr<CoverageJob> job;
  size_t bytes = 0;
  uint64_t used = 0;
};

constexpr size_t kKeptBytes = size_t(64) << 20;

bool sameRequest(const Kept& k, const CoverageRequest& r) {
  const CoverageRequest& q = k.request;
  return q.shape == r.shape && q.count == r.count && q.closed == r.closed && q.penStyle == r.penStyle &&
         q.counted == r.counted && q.width == r.width && q.winding == r.winding && q.area == r.area &&
         (k.job->Hidden() ? r.hidden && *r.hidden == *k.job->Hidden() : !r.hidden) &&
         (r.count == 0 || std::memcmp(k.job->Points().data(), r.points, size_t(r.count) * sizeof(POINT)) == 0);
}

}  // namespace

DrawingWork DrawingWorkSoFar() { return work; }
DrawingWork& CurrentDrawingWork() { return work; }

DrawingBudget::DrawingBudget(int milliseconds) {
  deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  leftUndone = false;
}

DrawingBudget::~DrawingBudget() { deadline.reset(); }

bool DrawingLeftUndone() { return leftUndone; }

const Coverage* CoverageOf(const CoverageRequest& request) {
  thread_local std::vector<std::unique_ptr<Kept>> kept;
  thread_local size_t keptBytes = 0;
  thread_local uint64_t clock = 0;
  thread_local Kept unkept;
  Kept* entry = nullptr;
  for (auto& k : kept)
    if (sameRequest(*k, request)) entry = k.get();
  if (!entry) {
    ++work.coveragesMade;
    auto made = std::make_unique<Kept>();
    made->job = std::make_unique<CoverageJob>(request);
    made->request = request;
    made->request.points = nullptr;
    made->request.hidden = nullptr;
    made->bytes = size_t(std::max(request.count, 0)) * sizeof(POINT) + 256;
    while (!kept.empty() && keptBytes + made->bytes > kKeptBytes) {
      auto oldest = std::min_element(kept.begin(), kept.end(), [](const auto& x, const auto& y) { return x->used < y->used; });
      keptBytes -= (*oldest)->bytes;
      kept.erase(oldest);
    }
    keptBytes += made->bytes;
    kept.push_back(std::move(made));
    entry = kept.back().get();
  }
  entry->used = ++clock;
  if (!entry->job->Done()) {
    if (!entry->job->Advance()) {
      leftUndone = true;
      return nullptr;
    }
    const Coverage& c = entry->job->Result();
    const size_t grown = size_t(c.covered.rectCount() + c.even.rectCount()) * sizeof(QRect);
    entry->bytes += grown;
    keptBytes += grown;
    if (entry->bytes > kKeptBytes) {  // too large to keep: handed out once
      unkept.job = std::move(entry->job);
      keptBytes -= entry->bytes;
      std::erase_if(kept, [&](const auto& k) { return k.get() == entry; });
      return &unkept.job->Result();
    }
  }
  return &entry->job->Result();
}

}  // namespace plat
