#pragma once
// Internal: how one-pixel lines are stepped, pixel by pixel, and the dash patterns of the
// platform's cosmetic pens. Shared by the files of this folder only: a line drawn straight onto a
// device and one gathered into a coverage map pass through exactly the same pixels.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/graphics/gdi.h"

namespace plat {

// The dash patterns of the platform's cosmetic (one-pixel) pens: lengths of dashes and gaps.
inline const std::vector<int>& dashPattern(int style) {
  static const std::vector<int> solid{};
  static const std::vector<int> dash{18, 6};
  static const std::vector<int> dot{3, 3};
  static const std::vector<int> dashdot{9, 6, 3, 6};
  static const std::vector<int> dashdotdot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    default: return solid;
  }
}

struct DashState {
  const std::vector<int>* pattern;
  size_t index = 0;
  int left = 0;
  bool on() const { return pattern->empty() || index % 2 == 0; }
  void step() {
    if (pattern->empty()) return;
    if (left == 0) left = (*pattern)[0];
    if (--left == 0) {
      index = (index + 1) % pattern->size();
      left = (*pattern)[index];
    }
  }
  // As `count` calls of step(), in one go: the pattern repeats, so only the place in it counts.
  void skip(int64_t count) {
    if (pattern->empty() || count <= 0) return;
    int64_t period = 0, at = 0;
    for (size_t i = 0; i < pattern->size(); ++i) {
      if (i < index) at += (*pattern)[i];
      period += (*pattern)[i];
    }
    if (left != 0) at += (*pattern)[index] - left;
    at = (at + count % period) % period;
    index = 0;
    while (at >= (*pattern)[index]) at -= (*pattern)[index++];
    left = int((*pattern)[index] - at);
  }
};

// The pixels of a one-pixel line, as the stepping from (x0, y0) towards (x1, y1) chooses them, in
// closed form: step i moves i pixels along the longer axis, and along the shorter one by i times
// its share rounded to the nearest pixel (halves away from the start). There are as many steps as
// pixels along the longer axis; the end point is not one of them.
struct LineSteps {
  LineSteps(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
      : x0(x0), y0(y0), sx(x0 < x1 ? 1 : -1), sy(y0 < y1 ? 1 : -1) {
    const int64_t dx = std::abs(int64_t(x1) - x0), dy = std::abs(int64_t(y1) - y0);
    alongX = dx >= dy;
    major = std::max(dx, dy);
    minor = std::min(dx, dy);
  }
  int64_t Steps() const { return major; }
  int64_t Across(int64_t i) const {
    return int64_t((__int128(2) * i * minor + major) / (2 * __int128(major)));
  }
  // The first step at least k pixels across from the start (Steps() when there is none).
  int64_t FirstStepAcross(int64_t k) const {
    if (k <= 0) return 0;
    if (minor == 0) return major;
    const __int128 need = (2 * __int128(k) - 1) * major, share = 2 * __int128(minor);
    return int64_t(std::min<__int128>((need + share - 1) / share, major));
  }
  int64_t X(int64_t i) const { return x0 + sx * (alongX ? i : Across(i)); }
  int64_t Y(int64_t i) const { return y0 + sy * (alongX ? Across(i) : i); }

  int64_t x0, y0;
  int sx, sy;
  bool alongX = true;
  int64_t major = 0, minor = 0;
};

// The steps of a line one after another from a given one, placed as LineSteps places them, with
// one division to start and none after.
struct StepWalk {
  StepWalk(const LineSteps& line, int64_t from) : line(line), along(from), rest(line.major) {
    if (from == 0) return;
    const __int128 number = __int128(2) * from * line.minor + line.major, share = 2 * __int128(line.major);
    across = int64_t(number / share);
    rest = int64_t(number % share);
  }
  int64_t X() const { return line.x0 + line.sx * (line.alongX ? along : across); }
  int64_t Y() const { return line.y0 + line.sy * (line.alongX ? across : along); }
  void Next() {
    ++along;
    rest += 2 * line.minor;
    if (rest >= 2 * line.major) {
      rest -= 2 * line.major;
      ++across;
    }
  }

  const LineSteps& line;
  int64_t along, across = 0, rest = 0;
};

// Narrows [*first, *last] to the steps whose coordinate, which moves monotonically with the step
// (growing when sign > 0), lies within [low, high].
template <typename Coordinate>
void narrowSteps(const Coordinate& at, int sign, int64_t low, int64_t high, int64_t* first, int64_t* last) {
  if (*first > *last) return;
  auto before = [&](int64_t i) { return sign > 0 ? at(i) < low : at(i) > high; };  // true up to a step
  auto after = [&](int64_t i) { return sign > 0 ? at(i) > high : at(i) < low; };   // true from a step on
  int64_t lo = *first, hi = *last + 1;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (before(mid)) lo = mid + 1;
    else hi = mid;
  }
  const int64_t from = lo;
  hi = *last + 1;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (after(mid)) hi = mid;
    else lo = mid + 1;
  }
  *first = from;
  *last = lo - 1;
}

// The steps of the line whose pixels lie in the area (inclusive edges): [*first, *last], empty
// (first > last) when none do.
template <typename Area>
void stepsWithin(const LineSteps& line, const Area& area, int64_t* first, int64_t* last) {
  *first = 0;
  *last = line.Steps() - 1;
  narrowSteps([&](int64_t i) { return line.X(i); }, line.sx, area.left(), area.right(), first, last);
  narrowSteps([&](int64_t i) { return line.Y(i); }, line.sy, area.top(), area.bottom(), first, last);
}

}  // namespace plat
