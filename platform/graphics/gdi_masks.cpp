// Rectangles filled under the mask operation, gathered and drawn together. A page of translucent
// rectangles one over another would otherwise composite every one of them over all its pixels:
// 20,000 of them over a page took minutes. And-ing commutes, so the pixels each colour covers
// are found with a sweep down the rows (for each of the 24 colour bits, how many rectangles that
// clear it cover a pixel), and every pixel is and-ed once with its combined colour.
#include <QPainter>
#include <algorithm>
#include <array>
#include <vector>

#include "platform/graphics/gdi_objects.h"

namespace plat {

namespace {

bool solidBrush(HGDIOBJ brush, bool* none) {
  *none = !brush || brush->kind != GdiObject::Kind::Brush || brush->brush.lbStyle == BS_HOLLOW;
  return *none || brush->brush.lbStyle == BS_SOLID;
}

void add(PendingMasks& m, const QRect& r, COLORREF colour) {
  if (!r.isEmpty()) m.Add({r, ToQColor(colour).rgb()}, r);
}

}  // namespace

bool GatherMaskedRectangle(DeviceContext* dc, const QRect& outer, const QRect& inner, int32_t border) {
  if (!dc->painter || dc->state.rop != R2_MASKPEN || !DrawsDevicePixels(*dc->painter)) return false;
  bool noBrush = false;
  if (!solidBrush(dc->state.brush, &noBrush)) return false;
  const HGDIOBJ pen = dc->state.pen;
  if (border && (!pen || (border == 1 && pen->penStyle >= PS_DASH && pen->penStyle <= PS_DASHDOTDOT))) return false;
  PendingMasks& m = dc->masks;
  ReadyToGather(dc, m);
  const bool hasInner = inner.isValid() && !inner.isEmpty();
  if (hasInner && !noBrush) add(m, inner, dc->state.brush->brush.lbColor);
  if (border) {
    const COLORREF colour = pen->penColour;
    if (!hasInner) {
      add(m, outer, colour);
    } else {
      for (const QRect& side : BorderSides(outer, inner)) add(m, side, colour);
    }
  }
  return true;
}

void FlushMasks(DeviceContext* dc) {
  const PendingMasks m = dc->masks.Take();
  if (m.items.empty() || !dc->painter) return;
  QPainter& p = *dc->painter;
  const QRect area = m.bounds & paintableArea(dc, m.clip);
  if (area.isEmpty()) return;

  // Where each rectangle starts and stops covering rows; one that clears no bit changes nothing.
  struct Edge {
    int row;
    int sign;
    const MaskedFill* fill;
  };
  std::vector<Edge> edges;
  for (const MaskedFill& f : m.items) {
    const QRect r = f.rect & area;
    if (r.isEmpty() || (f.colour & 0xFFFFFF) == 0xFFFFFF) continue;
    edges.push_back({r.top(), 1, &f});
    edges.push_back({r.bottom() + 1, -1, &f});
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.row < b.row; });

  PrepareFills(p, QPainter::RasterOp_SourceAndDestination, m.clip);

  // Per colour bit, the change in the number of rectangles clearing it, column by column.
  const int width = area.width();
  std::array<std::vector<int32_t>, 24> change;
  for (auto& c : change) c.assign(size_t(width) + 1, 0);
  std::vector<QRgb> colours(static_cast<size_t>(width));
  for (size_t e = 0; e < edges.size();) {
    const int row = edges[e].row;
    for (; e < edges.size() && edges[e].row == row; ++e) {
      const MaskedFill& f = *edges[e].fill;
      const QRect r = f.rect & area;
      const size_t from = size_t(r.left() - area.left()), to = size_t(r.right() - area.left()) + 1;
      for (int bit = 0; bit < 24; ++bit)
        if (!(f.colour & (1u << bit))) {
          change[size_t(bit)][from] += edges[e].sign;
          change[size_t(bit)][to] -= edges[e].sign;
        }
    }
    if (e == edges.size()) break;
    // The rows down to the next edge take the same colours.
    const int height = edges[e].row - row;
    std::fill(colours.begin(), colours.end(), 0xFFFFFFFFu);
    for (int bit = 0; bit < 24; ++bit) {
      const std::vector<int32_t>& c = change[size_t(bit)];
      int32_t covering = 0;
      for (int x = 0; x < width; ++x)
        if ((covering += c[size_t(x)]) != 0) colours[size_t(x)] &= ~(1u << bit);
    }
    for (int x = 0; x < width;) {
      const QRgb colour = colours[size_t(x)];
      int end = x + 1;
      while (end < width && colours[size_t(end)] == colour) ++end;
      if (colour != 0xFFFFFFFFu) {
        p.fillRect(QRect(area.left() + x, row, end - x, height), QColor::fromRgb(colour));
        ++CurrentDrawingWork().maskFills;
      }
      x = end;
    }
  }
}

}  // namespace plat
