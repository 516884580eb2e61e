// Rectangles painted in opaque colours, gathered and laid together. A selected annotation shows
// eight grab handles, each a framed square of five fills, so a page of 100,000 selected
// rectangles took 4.5 million fills of the painter on every paint, most of them soon covered by
// the next. A colour laid over whatever lies under it hides what was there, so the pixels of such
// rectangles show the last one over them: the rectangles are taken from the last back, each
// claiming the pixels no later one claimed (a pixel is claimed once; a row already claimed whole
// costs one step), and each colour is then laid in one fill through the pixels that show it.
// The result is the one the painter gives filling them one by one, pixel for pixel.
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/graphics/gdi_objects.h"

namespace plat {

namespace {

// Fewer rectangles than this are filled one by one: the work of laying them together would cost
// more than it saves.
constexpr size_t kFewRectangles = 16;
// What one fill of the painter costs, in the pixels a walk over the area costs as much as. Laying
// together walks every pixel of the area the rectangles span; rectangles that cover less than
// that (a few apart from one another) are filled one by one.
constexpr int64_t kFillCostPixels = 256;
// More than this wait no longer: the rectangles gathered are laid and gathering starts again,
// so that the memory they take stays bounded.
constexpr size_t kMostRectangles = size_t(1) << 18;
// The pixels of the area worked on at once (a band of whole rows).
constexpr int64_t kBandPixels = int64_t(1) << 20;

bool opaqueOperation(int rop) { return rop == R2_COPYPEN || rop == R2_BLACK || rop == R2_WHITE; }

bool framed(const OpaqueRectangle& r) { return r.inner != r.outer; }

void fillOne(QPainter& p, const OpaqueRectangle& r) {
  const QColor border = QColor::fromRgb(r.border), fill = QColor::fromRgb(r.fill);
  FillFramedRectangle(p, r.outer, r.inner, framed(r) ? &border : nullptr, r.filled ? &fill : nullptr);
}

// Whether filling the rectangles one by one, within the area, costs more than laying them
// together: their pixels and the painter's calls against a walk over the area.
bool worthLayingTogether(const std::vector<OpaqueRectangle>& rectangles, const QRect& area) {
  const int64_t walk = int64_t(area.width()) * area.height();
  int64_t oneByOne = 0;
  for (const OpaqueRectangle& r : rectangles) {
    const QRect shown = r.outer & area;
    oneByOne += int64_t(shown.width()) * shown.height() + kFillCostPixels * (framed(r) ? 4 : 1);
    if (oneByOne >= walk) return true;
  }
  return false;
}

// The pixels of a band of rows, each claimed once by the colour laid over it last. A row keeps a
// bit per column, set once the column is claimed, so that a span finds its free pixels a word of
// 64 at a time, and a count of the free ones, so that a row claimed whole is passed over at once.
class BandClaims {
 public:
  BandClaims(int width, int rows)
      : width_(width), words_((width + 63) / 64), claimed_(size_t(words_) * size_t(rows)),
        colour_(new QRgb[size_t(width) * size_t(rows)]), rowFree_(size_t(rows)) {}

  void Reset(int rows) {
    rows_ = rows;
    std::fill_n(claimed_.begin(), size_t(words_) * size_t(rows), uint64_t(0));
    std::fill_n(rowFree_.begin(), size_t(rows), width_);
    free_ = int64_t(width_) * rows;
  }
  bool Full() const { return free_ == 0; }
  bool RowFull(int y) const { return rowFree_[size_t(y)] == 0; }

  // Columns from..to (inclusive, within the band's width) of row y take the colour where free.
  void Claim(int y, int from, int to, QRgb colour) {
    uint64_t* bits = &claimed_[size_t(y) * size_t(words_)];
    QRgb* colours = &colour_[size_t(y) * size_t(width_)];
    const int last = to >> 6;
    for (int w = from >> 6; w <= last; ++w) {
      uint64_t fresh = ~bits[w];
      if (w == from >> 6) fresh &= ~uint64_t(0) << (from & 63);
      if (w == last) fresh &= ~uint64_t(0) >> (63 - (to & 63));
      if (!fresh) continue;
      bits[w] |= fresh;
      rowFree_[size_t(y)] -= std::popcount(fresh);
      free_ -= std::popcount(fresh);
      for (; fresh; fresh &= fresh - 1) colours[w * 64 + std::countr_zero(fresh)] = colour;
    }
  }

  // The runs of one colour each row holds, left to right, handed to `run(row, from, to, colour)`.
  template <typename Run>
  void Runs(Run run) const {
    for (int y = 0; y < rows_; ++y) {
      const uint64_t* bits = &claimed_[size_t(y) * size_t(words_)];
      const QRgb* colours = &colour_[size_t(y) * size_t(width_)];
      auto isClaimed = [bits](int x) { return (bits[x >> 6] >> (x & 63)) & 1; };
      for (int x = 0; x < width_;) {
        if (!bits[x >> 6] && (x & 63) == 0) {
          x += 64;
          continue;
        }
        if (!isClaimed(x)) {
          ++x;
          continue;
        }
        int end = x + 1;
        while (end < width_ && isClaimed(end) && colours[end] == colours[x]) ++end;
        run(y, x, end - 1, colours[x]);
        x = end;
      }
    }
  }

 private:
  int width_;
  int words_;
  int rows_ = 0;
  int64_t free_ = 0;
  std::vector<uint64_t> claimed_;
  std::unique_ptr<QRgb[]> colour_;  // read only where claimed, so never cleared
  std::vector<int32_t> rowFree_;
};

// The columns of row y (absolute) that rectangle r paints, in its colours, handed to `span`.
template <typename Span>
void rowSpans(const OpaqueRectangle& r, int y, Span span) {
  const bool hasInner = r.inner.isValid() && !r.inner.isEmpty();
  if (!hasInner || y < r.inner.top() || y > r.inner.bottom()) {
    if (framed(r)) span(r.outer.left(), r.outer.right(), r.border);
    return;
  }
  if (framed(r) && r.inner.left() > r.outer.left()) span(r.outer.left(), r.inner.left() - 1, r.border);
  if (r.filled) span(r.inner.left(), r.inner.right(), r.fill);
  if (framed(r) && r.inner.right() < r.outer.right()) span(r.inner.right() + 1, r.outer.right(), r.border);
}

// Lays the rectangles, within the area, as one fill per colour through the pixels that show it.
void layTogether(QPainter& p, const std::vector<OpaqueRectangle>& rectangles, const QRect& area,
                 const std::optional<QRegion>& clip) {
  const int width = area.width(), height = area.height();
  const int bandRows = int(std::clamp<int64_t>(kBandPixels / width, 1, height));
  const int bands = (height + bandRows - 1) / bandRows;
  // Which rectangles reach each band, in the order they were drawn.
  std::vector<uint32_t> first(size_t(bands) + 1, 0);
  auto bandsOf = [&](const QRect& r, int* top, int* bottom) {
    if (r.right() < area.left() || r.left() > area.right()) return false;
    const int from = std::max(r.top(), area.top()), to = std::min(r.bottom(), area.bottom());
    if (from > to) return false;
    *top = (from - area.top()) / bandRows;
    *bottom = (to - area.top()) / bandRows;
    return true;
  };
  for (const OpaqueRectangle& r : rectangles)
    if (int top = 0, bottom = 0; bandsOf(r.outer, &top, &bottom))
      for (int b = top; b <= bottom; ++b) ++first[size_t(b) + 1];
  for (size_t b = 0; b < size_t(bands); ++b) first[b + 1] += first[b];
  std::vector<uint32_t> members(first.back());
  std::vector<uint32_t> at(first.begin(), first.end() - 1);
  for (uint32_t i = 0; i < rectangles.size(); ++i)
    if (int top = 0, bottom = 0; bandsOf(rectangles[i].outer, &top, &bottom))
      for (int b = top; b <= bottom; ++b) members[at[size_t(b)]++] = i;

  std::unordered_map<QRgb, std::vector<QRect>> runs;
  BandClaims claims(width, bandRows);
  for (int b = 0; b < bands; ++b) {
    const int top = area.top() + b * bandRows, rows = std::min(bandRows, area.bottom() + 1 - top);
    claims.Reset(rows);
    for (uint32_t m = first[size_t(b) + 1]; m > first[size_t(b)] && !claims.Full(); --m) {
      const OpaqueRectangle& r = rectangles[members[m - 1]];
      const int from = std::max(r.outer.top(), top), to = std::min(r.outer.bottom(), top + rows - 1);
      for (int y = from; y <= to; ++y)
        if (!claims.RowFull(y - top))
          rowSpans(r, y, [&](int left, int right, QRgb colour) {
          left = std::max(left, area.left());
          right = std::min(right, area.right());
          if (left <= right) claims.Claim(y - top, left - area.left(), right - area.left(), colour);
        });
    }
    claims.Runs([&](int y, int from, int to, QRgb colour) {
      runs[colour].push_back(QRect(area.left() + from, top + y, to - from + 1, 1));
    });
  }

  // Each colour through its pixels: rows of single-row runs, left to right, are the banded form a
  // region keeps.
  for (auto& [colour, pieces] : runs) {
    QRegion pixels;
    pixels.setRects(pieces.data(), int(pieces.size()));
    p.save();
    p.setClipRegion(clip ? clip->intersected(pixels) : pixels);
    p.fillRect(pixels.boundingRect(), QColor::fromRgb(colour));
    p.restore();
    ++CurrentDrawingWork().rectangleFills;
  }
}

}  // namespace

void FillFramedRectangle(QPainter& p, const QRect& outer, const QRect& inner, const QColor* border,
                         const QColor* fill) {
  const bool hasInner = inner.isValid() && !inner.isEmpty();
  if (hasInner && fill) {
    p.fillRect(inner, *fill);
    ++CurrentDrawingWork().rectangleFills;
  }
  if (!border) return;
  if (!hasInner) {
    p.fillRect(outer, *border);
    ++CurrentDrawingWork().rectangleFills;
    return;
  }
  for (const QRect& side : BorderSides(outer, inner)) p.fillRect(side, *border);
  CurrentDrawingWork().rectangleFills += 4;
}

bool GatherOpaqueRectangle(DeviceContext* dc, const QRect& outer, const QRect& inner, int32_t border) {
  if (!dc->painter || !opaqueOperation(dc->state.rop)) return false;
  const HGDIOBJ brush = dc->state.brush;
  const bool hollow = !brush || brush->kind != GdiObject::Kind::Brush || brush->brush.lbStyle == BS_HOLLOW;
  const bool hasInner = inner.isValid() && !inner.isEmpty();
  if (hasInner && !hollow && brush->brush.lbStyle != BS_SOLID) return false;
  const HGDIOBJ pen = dc->state.pen;
  if (border == 1 && pen->penStyle >= PS_DASH && pen->penStyle <= PS_DASHDOTDOT) return false;
  if (!border && (!hasInner || hollow)) return true;  // it paints nothing
  PendingOpaque& o = dc->opaque;
  ReadyToGather(dc, o, kMostRectangles);
  OpaqueRectangle r;
  r.outer = outer;
  r.inner = border ? inner : outer;
  if (border) r.border = ropColour(dc, pen->penColour).rgb();
  r.filled = hasInner && !hollow;
  if (r.filled) r.fill = ropColour(dc, brush->brush.lbColor).rgb();
  o.Add(r, outer);
  return true;
}

void FlushOpaque(DeviceContext* dc) {
  const PendingOpaque o = dc->opaque.Take();
  if (o.items.empty() || !dc->painter) return;
  QPainter& p = *dc->painter;
  PrepareFills(p, QPainter::CompositionMode_SourceOver, o.clip);
  // Only a painter that paints device pixels one for one, fully opaque, leaves each pixel in the
  // colour of the last rectangle over it; any other is given the rectangles one by one, in order.
  if (o.items.size() >= kFewRectangles && DrawsDevicePixels(p) && p.opacity() == 1.0) {
    const QRect area = o.bounds & paintableArea(dc, o.clip);
    if (area.isEmpty()) return;
    if (worthLayingTogether(o.items, area)) {
      layTogether(p, o.items, area, o.clip);
      return;
    }
  }
  for (const OpaqueRectangle& r : o.items) fillOne(p, r);
}

}  // namespace plat
