// The imaging control's view: zoom, scrolling, painting, pointer and input events, printing.
#include "controls/imaging/imaging_control.h"

#include "controls/imaging/imaging_control_p.h"
#include "controls/imaging/pixel_ops.h"
#include "platform/windows/virtual_keys.h"
#include "runtime/screen.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <array>

namespace img {

// Packs the modifiers into the shift mask the events carry: Shift 1, Ctrl 2, Alt 4, so Shift with
// Alt gives 5; any other modifier adds nothing.
int16_t vbShiftState(Qt::KeyboardModifiers m) {
  int16_t s = 0;
  if (m & Qt::ShiftModifier) s |= 1;
  if (m & Qt::ControlModifier) s |= 2;
  if (m & Qt::AltModifier) s |= 4;
  return s;
}

// Left 1, right 2, middle 4. Press and release pass the single button that changed, so the mask
// has one bit; a move passes every button held, e.g. left and right give 3.
int16_t vbButtons(Qt::MouseButtons b) {
  int16_t v = 0;
  if (b & Qt::LeftButton) v |= 1;
  if (b & Qt::RightButton) v |= 2;
  if (b & Qt::MiddleButton) v |= 4;
  return v;
}

// ---- zoom and scrolling ------------------------------------------------------------------------

namespace {
// SetZoom clamps every factor into this range, so 0.005 becomes 0.01 and 100 becomes 64.
constexpr double kMinZoom = 0.01, kMaxZoom = 64.0;
}

float ImagingControl::ZoomFactor() const { return static_cast<float>(d->zoom); }

// Zero, negative, NaN (which fails factor > 0) and infinite factors throw through fail(). The
// picture point at the top left stays put: scrollX 200 at zoom 2 is picture column 100, which
// becomes scrollX 400 at zoom 4.
void ImagingControl::SetZoom(float factor) {
  if (!(factor > 0) || !std::isfinite(factor)) fail(kErrBadValue, QStringLiteral("Invalid zoom factor"));
  const double old = d->zoom;
  // The offsets in picture pixels must be taken with the old zoom, before it is replaced.
  const double offX = d->scrollX / old, offY = d->scrollY / old;
  d->zoom = std::clamp(static_cast<double>(factor), kMinZoom, kMaxZoom);
  d->scrollX = static_cast<int32_t>(std::lround(offX * d->zoom));
  d->scrollY = static_cast<int32_t>(std::lround(offY * d->zoom));
  // Dropping the reduced copy makes paintReduced build one for the new zoom; updateScrollBars then
  // clamps the rescaled position into the new range.
  d->scaled = QImage();
  updateScrollBars();
  if (d->redraw) update();
}

// 0 fits the width, 1 the height, 2 the whole picture. For a width fit whose height then
// overflows, a vertical bar will appear, so the bar's width is taken off: W 500, picture 1000 x
// 2000, H 400, bar 16 gives 0.5, then 484 / 1000 = 0.484. The max with 1 keeps the factor positive
// in a control narrower than the bar.
void ImagingControl::ZoomToFit(int16_t how) {
  if (how < 0 || how > 2) fail(kErrBadValue, QStringLiteral("Invalid fit %1").arg(how));
  if (!hasImage() || width() <= 0 || height() <= 0) return;
  const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const double W = width(), H = height();
  double z;
  if (how == 0) {
    z = W / d->imgW;
    if (d->imgH * z > H) z = std::max(1.0, W - sb) / d->imgW;
  } else if (how == 1) {
    z = H / d->imgH;
    if (d->imgW * z > W) z = std::max(1.0, H - sb) / d->imgH;
  } else {
    z = std::min(W / d->imgW, H / d->imgH);
  }
  SetZoom(static_cast<float>(z));
}

// View offsets are in picture pixels, scroll positions in zoomed view pixels: at zoom 2, offset 50
// is scroll position 100.
int32_t ImagingControl::ViewOffsetX() const { return static_cast<int32_t>(std::lround(d->scrollX / d->zoom)); }
int32_t ImagingControl::ViewOffsetY() const { return static_cast<int32_t>(std::lround(d->scrollY / d->zoom)); }
// Goes through setScrollPosX, so the value is clamped like any scroll position.
void ImagingControl::setViewOffsetX(int32_t x) { setScrollPosX(static_cast<int32_t>(std::lround(x * d->zoom))); }
void ImagingControl::setViewOffsetY(int32_t y) { setScrollPosY(static_cast<int32_t>(std::lround(y * d->zoom))); }
int32_t ImagingControl::ScrollPosX() const { return d->scrollX; }
int32_t ImagingControl::ScrollPosY() const { return d->scrollY; }

// The value is stored as given; updateScrollBars clamps it into 0..maximum and moves the bar to
// match.
void ImagingControl::setScrollPosX(int32_t x) {
  d->scrollX = x;
  updateScrollBars();
  if (d->redraw) update();
}
void ImagingControl::setScrollPosY(int32_t y) {
  d->scrollY = y;
  updateScrollBars();
  if (d->redraw) update();
}
int32_t ImagingControl::ScrollStepX() const { return d->stepX; }
int32_t ImagingControl::ScrollStepY() const { return d->stepY; }
// Steps below 1 become 1; the step is the bars' single step and the distance of one wheel notch.
void ImagingControl::setScrollStepX(int32_t s) { d->stepX = std::max(1, s); updateScrollBars(); }
void ImagingControl::setScrollStepY(int32_t s) { d->stepY = std::max(1, s); updateScrollBars(); }
int32_t ImagingControl::PointerViewX() const { return d->ptrX; }
int32_t ImagingControl::PointerViewY() const { return d->ptrY; }

bool ImagingControl::ScrollBars() const { return d->scrollBars; }
// With bars off the position is still clamped against the whole view, so code and the wheel can
// still scroll.
void ImagingControl::setScrollBars(bool show) {
  d->scrollBars = show;
  updateScrollBars();
}

// Lays out the scroll bars for the content size and keeps the scroll position in range.
void ImagingControl::updateScrollBars() {
  const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int W = width(), H = height();
  const double cw = d->imgW * d->zoom, ch = d->imgH * d->zoom;
  bool needH = false, needV = false;
  if (!d->fitMode() && hasImage() && d->scrollBars) {
    // Two passes because one bar takes room from the other direction. View 500 x 500, bar 16,
    // content 495 x 510: the first pass finds only a vertical bar; the second finds 495 > 484, so
    // a horizontal one too. A bar only ever adds, so two passes settle it.
    for (int i = 0; i < 2; ++i) {
      needH = cw > W - (needV ? sb : 0);
      needV = ch > H - (needH ? sb : 0);
    }
  }
  const int vw = W - (needV ? sb : 0), vh = H - (needH ? sb : 0);
  // The ceiling makes a part column reachable: content 1000.4 wide in a view 484 wide gives 1001 -
  // 484 = 517.
  const int maxX = std::max(0, static_cast<int>(std::ceil(cw)) - vw);
  const int maxY = std::max(0, static_cast<int>(std::ceil(ch)) - vh);
  // In fit mode the picture is centred and never scrolled.
  if (d->fitMode()) {
    d->scrollX = d->scrollY = 0;
  } else {
    d->scrollX = std::clamp(d->scrollX, 0, maxX);
    d->scrollY = std::clamp(d->scrollY, 0, maxY);
  }
  // d->hbar is tested first, so scrollBar(true) is only asked for when a bar is already held or is
  // now needed.
  if (d->hbar || needH) scrollBar(true)->setVisible(needH);
  if (d->vbar || needV) scrollBar(false)->setVisible(needV);
  if (needH) {
    QScrollBar* bar = scrollBar(true);
    bar->setGeometry(0, H - sb, vw, sb);
    bar->setRange(0, maxX);
    bar->setPageStep(std::max(1, vw));
    bar->setSingleStep(d->stepX);
    // The value is set with the bar's signals blocked, so matching the bar to d->scrollX does not
    // come back through a valueChanged connection.
    QSignalBlocker b(bar);
    bar->setValue(d->scrollX);
  }
  if (needV) {
    QScrollBar* bar = scrollBar(false);
    bar->setGeometry(W - sb, 0, sb, vh);
    bar->setRange(0, maxY);
    bar->setPageStep(std::max(1, vh));
    bar->setSingleStep(d->stepY);
    QSignalBlocker b(bar);
    bar->setValue(d->scrollY);
  }
}

// ---- view properties ---------------------------------------------------------------------------

int32_t ImagingControl::ViewSizeMode() const { return d->sizeMode; }
// The caches are dropped before the bars are laid out again for the new mode.
void ImagingControl::setViewSizeMode(int32_t mode) {
  d->sizeMode = mode;
  d->dropCaches();
  updateScrollBars();
  if (d->redraw) update();
}
int32_t ImagingControl::HighlightBorder() const { return d->highlight; }
void ImagingControl::setHighlightBorder(int32_t v) {
  // An unchanged value returns before asking for a repaint.
  if (d->highlight == v) return;
  d->highlight = v;
  if (d->redraw) update();
}
uint32_t ImagingControl::BackColor() const { return d->back; }
void ImagingControl::setBackColor(uint32_t c) {
  // Only the low 24 bits are kept; qcolorOf reads them with red in the low byte, so 0x0000FF is
  // red.
  d->back = c & 0x00FFFFFF;
  if (d->redraw) update();
}
bool ImagingControl::ViewRedraw() const { return d->redraw; }
// While off, the setters skip update(); turning it on repaints once to catch up. RedrawView and
// Refresh repaint at once whatever this flag says.
void ImagingControl::setViewRedraw(bool on) {
  d->redraw = on;
  if (on) update();
}
void ImagingControl::RedrawView() { repaint(); }
void ImagingControl::Refresh() { repaint(); }

int16_t ImagingControl::MousePointer() const { return d->pointer; }
void ImagingControl::setMousePointer(int16_t p) {
  d->pointer = p;
  applyCursor();
}
QPixmap ImagingControl::MouseIcon() const { return d->icon; }
void ImagingControl::setMouseIcon(const QPixmap& icon) {
  d->icon = icon;
  applyCursor();
}

// Pointer numbers not listed here, and 99 without an icon, fall through to the arrow.
void ImagingControl::applyCursor() {
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (d->pointer) {
    case 2: shape = Qt::CrossCursor; break;
    case 3: shape = Qt::IBeamCursor; break;
    case 5: case 15: case 43: shape = Qt::SizeAllCursor; break;
    case 6: shape = Qt::SizeBDiagCursor; break;
    case 7: shape = Qt::SizeVerCursor; break;
    case 8: shape = Qt::SizeFDiagCursor; break;
    case 9: shape = Qt::SizeHorCursor; break;
    case 10: shape = Qt::UpArrowCursor; break;
    case 11: shape = Qt::WaitCursor; break;
    case 12: shape = Qt::ForbiddenCursor; break;
    case 13: shape = Qt::BusyCursor; break;
    case 30: {
      // The magnifier: a lens with its handle, the hot spot in the lens.
      static const QCursor lens = [] {
        QPixmap pm(24, 24);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 4));
        p.drawEllipse(QRectF(2, 2, 14, 14));
        p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawEllipse(QRectF(2, 2, 14, 14));
        p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
        return QCursor(pm, 9, 9);
      }();
      setCursor(lens);
      return;
    }
    case 99:
      if (!d->icon.isNull()) {
        setCursor(QCursor(d->icon));
        return;
      }
      break;
    default: break;
  }
  setCursor(QCursor(shape));
}

// ---- painting ----------------------------------------------------------------------------------

void ImagingControl::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  paintView(p, e->rect());
}

// The fitted copy depends on the control's size, so it is dropped and made again on the next
// paint.
void ImagingControl::resizeEvent(QResizeEvent*) {
  d->fitted = QImage();
  updateScrollBars();
}

namespace {
// The colour is stored as 0x00BBGGRR.
QColor qcolorOf(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Black dashes over a white line: the gaps show white, so the outline shows on any picture.
void dashedRect(QPainter& p, const QRectF& r) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 1));
  p.drawRect(r);
  p.setPen(QPen(Qt::black, 1, Qt::DashLine));
  p.drawRect(r);
}
}  // namespace

// The box leaves 3 pixels on each side. A copy made for the same box is reused; a copy smaller
// than the box both ways is enlarged to fill it, keeping the aspect, by repeating pixels.
void ImagingControl::ensureFitted() const {
  const QSize box = rect().size() - QSize(6, 6);
  if (!d->fitted.isNull() && d->fittedFor == box) return;
  d->fitted = makeThumbnail(d->bmp, std::max(1, box.width()), std::max(1, box.height()));
  if (d->fitted.width() < box.width() && d->fitted.height() < box.height())
    d->fitted = d->fitted.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
  d->fittedFor = box;
}

// An empty rectangle without a picture or outside fit mode. Control 500 x 400 with a fitted copy
// of 494 x 300 gives a top left of 3, 50.
QRect ImagingControl::FittedPictureRect() const {
  if (!hasImage() || !d->fitMode()) return {};
  ensureFitted();
  const QSize size = d->fitted.size();
  return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

namespace {
// Pictures up to this many pixels keep a whole copy in screen colours for painting at 100 % and
// above; larger ones convert only what is in view (a bilevel page of 60000 x 60000 pixels takes
// 450 MB as it is, and would take 14 GB in screen colours; a photograph of 24 megapixels would
// take a tenth of a second to convert before its first paint).
constexpr int64_t kWholeDisplayCopyPixels = int64_t(1) << 22;
// Reduced copies are kept of pictures whose first, halved copy takes up to this many bytes.
constexpr int64_t kReducedCopyBytes = int64_t(64) << 20;
}  // namespace

// Returns the deepest halving level still at least w x h, where -1 is the picture itself, and
// makes each missing level from the one above it, kept in d->reduced. Picture 4000 x 3000 for 900
// x 675: levels 0 (2000 x 1500) and 1 (1000 x 750) are made, 500 x 375 is too small, so 1 is
// returned. A picture whose first halved copy would pass 64 MiB at 3 bytes a pixel always gets -1.
int ImagingControl::reductionFor(int w, int h) const {
  int level = -1;
  if (int64_t(d->bmp.width() / 2) * (d->bmp.height() / 2) * 3 > kReducedCopyBytes) return level;
  for (;;) {
    const Bitmap& from = reduction(level);
    const int lw = from.width() / 2, lh = from.height() / 2;
    if (lw < w || lh < h || lw < 1 || lh < 1) return level;
    if (static_cast<std::size_t>(level + 1) == d->reduced.size()) d->reduced.push_back(halved(from));
    ++level;
  }
}

// Level must be -1 or below d->reduced.size().
const Bitmap& ImagingControl::reduction(int level) const {
  return level < 0 ? d->bmp : d->reduced[static_cast<std::size_t>(level)];
}

// sw x sh is the whole zoomed page; wanted is the area to paint in page coordinates. The kept part
// is made again only when the zoom changes or wanted leaves the part held.
void ImagingControl::paintReduced(QPainter& p, const QRect& target, const QRect& client) {
  const double z = d->zoom;
  const QPoint scroll(d->scrollX, d->scrollY);
  const int sw = std::max(1, static_cast<int>(std::lround(d->imgW * z)));
  const int sh = std::max(1, static_cast<int>(std::lround(d->imgH * z)));
  const QRect page(0, 0, sw, sh);
  const QRect wanted = target.translated(scroll).intersected(page);
  if (wanted.isEmpty()) return;
  if (d->scaled.isNull() || d->scaledZoom != z || !d->scaledRect.contains(wanted)) {
    // The whole part the view shows, so that a paint of a smaller area later finds it made. Once
    // the view scrolls away from the part made at this zoom, half a view more each way: the next
    // scroll steps find their rows made rather than reducing the whole view again each time.
    const bool scrolling = !d->scaled.isNull() && d->scaledZoom == z;
    QRect shown = client.translated(scroll).intersected(page) | wanted;
    // A client of 800 x 600 adds 400 columns and 300 rows on each side, cut to the page.
    if (scrolling) shown = shown.adjusted(-client.width() / 2, -client.height() / 2, client.width() / 2, client.height() / 2).intersected(page);
    d->scaledFrom = reductionFor(sw, sh);
    d->scaled = reducedPart(reduction(d->scaledFrom), sw, sh, shown);
    d->scaledRect = shown;
    d->scaledZoom = z;
  }
  // The source rectangle is taken relative to the kept part, which starts at d->scaledRect's top
  // left.
  p.drawImage(wanted.topLeft() - scroll, d->scaled, wanted.translated(-d->scaledRect.topLeft()));
}

// Fit mode draws the centred fitted copy; below zoom 1 the reduced copy is drawn, at 1 the pixels
// are copied, above 1 an enlarged part is built and kept; outlines are drawn over all of these.
void ImagingControl::paintView(QPainter& p, const QRect& area) {
  // The back colour goes only where the page does not cover the view.
  QRegion uncovered(area);
  if (hasImage() && !d->fitMode())
    uncovered -= QRect(-d->scrollX, -d->scrollY, static_cast<int>(d->imgW * d->zoom), static_cast<int>(d->imgH * d->zoom));
  for (const QRect& r : uncovered) p.fillRect(r, qcolorOf(d->back));
  if (hasImage()) {
    if (d->fitMode()) {
      // The whole picture scaled into the control, centred.
      ensureFitted();
      p.drawImage(FittedPictureRect().topLeft(), d->fitted);
    } else {
      const double z = d->zoom;
      // The visible bars are taken off, so the picture is never painted under them.
      const QRect client(0, 0, width() - (d->vbar && d->vbar->isVisible() ? d->vbar->width() : 0),
                         height() - (d->hbar && d->hbar->isVisible() ? d->hbar->height() : 0));
      const QRect target = area.intersected(client);
      // The tolerance lets a factor that only rounds to 1.0 count as exact.
      if (z < 1.0 - 1e-9) {
        paintReduced(p, target, client);
      } else {
        // Up to 1 << 22 pixels (e.g. 2048 x 2048) one converted copy is made once and kept; larger
        // pictures convert each row as it is needed.
        const bool wholeCopy = int64_t(d->imgW) * d->imgH <= kWholeDisplayCopyPixels;
        if (wholeCopy && d->display.isNull()) d->display = d->bmp.toQImage().convertToFormat(QImage::Format_RGB32);
        // Columns from..to-1 of a picture row in screen colours; element 0 is column from.
        std::vector<QRgb> rowBuffer;
        // A palette picture's pixels in view go through one table of its colours.
        const int bpp = d->bmp.bitsPerPixel();
        // Palette indices beyond the palette show black; each entry is made opaque.
        std::array<QRgb, 256> colours{};
        if (!wholeCopy && bpp <= 8) {
          colours.fill(qRgb(0, 0, 0));
          const std::vector<QRgb>& palette = d->bmp.palette();
          for (std::size_t i = 0; i < palette.size() && i < colours.size(); ++i) colours[i] = palette[i] | 0xFF000000u;
        }
        // Returns columns from..to-1 of row sy in screen colours. The whole copy gives a pointer
        // into it; otherwise the row is converted into rowBuffer, so the pointer holds only until
        // the next call. Rows of 24 bits are stored blue, green, red. At 4 bits column 5 is the
        // low half of byte 2; at 1 bit column 10 is bit 5 of byte 1.
        auto pictureRow = [&](int sy, int from, int to) -> const QRgb* {
          if (wholeCopy) return reinterpret_cast<const QRgb*>(d->display.constScanLine(sy)) + from;
          rowBuffer.resize(static_cast<std::size_t>(to - from));
          if (d->bmp.bitsPerPixel() == 24) {
            const uint8_t* in = d->bmp.row(sy) + static_cast<std::ptrdiff_t>(from) * 3;
            for (std::size_t i = 0; i < rowBuffer.size(); ++i, in += 3) rowBuffer[i] = qRgb(in[2], in[1], in[0]);
          } else {
            const uint8_t* in = d->bmp.row(sy);
            for (int x = from; x < to; ++x) {
              const unsigned v = bpp == 8   ? in[x]
                                 : bpp == 4 ? (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu
                                            : (in[x >> 3] >> (7 - (x & 7))) & 1u;
              rowBuffer[static_cast<std::size_t>(x - from)] = colours[v];
            }
          }
          return rowBuffer.data();
        };
        // src is the painted area in picture pixels, cut to the picture.
        if (std::abs(z - 1.0) < 1e-9) {
          const QRect src = QRect(target.translated(d->scrollX, d->scrollY)).intersected(QRect(0, 0, d->imgW, d->imgH));
          if (!src.isEmpty() && wholeCopy) {
            p.drawImage(src.topLeft() - QPoint(d->scrollX, d->scrollY), d->display, src);
          } else if (!src.isEmpty()) {
            QImage part(src.size(), QImage::Format_RGB32);
            for (int y = 0; y < src.height(); ++y)
              std::memcpy(part.scanLine(y), pictureRow(src.top() + y, src.left(), src.right() + 1),
                          static_cast<std::size_t>(src.width()) * 4);
            p.drawImage(src.topLeft() - QPoint(d->scrollX, d->scrollY), part);
          }
        } else {
          // Enlarged: the visible part of the client is built by repeating source pixels and
          // kept, so a repaint of the same view is a plain copy and a vertical scroll builds
          // only the rows that come into view.
          const QRect content = client.intersected(QRect(-d->scrollX, -d->scrollY, static_cast<int>(d->imgW * z),
                                                         static_cast<int>(d->imgH * z)));
          // d->zoomed is a ring of rows: enlarged-page row a lives in ring row a mod ch, so a
          // vertical scroll overwrites only the rows that left the view. With ch 600, held top
          // 1000 and new top 1040, rows 1600..1639 are built into ring rows 400..439. A jump of ch
          // rows or more builds every row.
          if (!content.isEmpty()) {
            const int cw = content.width(), ch = content.height();
            // The double modulo keeps the result in 0..ch-1 even for a negative a.
            auto ringRow = [ch](int a) { return ((a % ch) + ch) % ch; };
            const int top = content.top() + d->scrollY;
            const bool sameColumns = !d->zoomed.isNull() && d->zoomed.size() == content.size() &&
                                     d->zoomedRect.left() == content.left() && d->zoomedScrollX == d->scrollX &&
                                     d->zoomedZoom == z;
            int from = top, to = top + ch;  // enlarged-page rows to build
            if (sameColumns) {
              const int held = d->zoomedTop;
              if (top >= held && top < held + ch) from = held + ch;
              else if (top < held && top + ch > held) to = held;
            } else if (d->zoomed.size() != content.size()) {
              d->zoomed = QImage(content.size(), QImage::Format_RGB32);
            }
            if (from < to) {
              // The source column of each view column, cut, at most the last column: zoom 4,
              // scrollX 10, content left 0 gives 2 for column 0 and 3 for column 2.
              std::vector<int> xmap(static_cast<std::size_t>(cw));
              for (int tx = 0; tx < cw; ++tx)
                xmap[static_cast<std::size_t>(tx)] = std::min(d->imgW - 1, static_cast<int>((content.left() + tx + d->scrollX) / z));
              uchar* bits = d->zoomed.bits();
              const auto stride = static_cast<std::size_t>(d->zoomed.bytesPerLine());
              // Only the span of source columns in view is fetched, so in[] is indexed from
              // firstColumn.
              const int firstColumn = xmap.front(), endColumn = xmap.back() + 1;
              int prevSy = -1;
              const QRgb* prev = nullptr;
              for (int a = from; a < to; ++a) {
                const int sy = std::min(d->imgH - 1, static_cast<int>(a / z));
                auto* out = reinterpret_cast<QRgb*>(bits + stride * static_cast<std::size_t>(ringRow(a)));
                // Neighbouring rows from the same source row are copied from the last one built;
                // at zoom 4 each source row is built once and copied three times. prev points into
                // d->zoomed, not the reused rowBuffer, so it stays valid.
                if (sy == prevSy) {
                  std::memcpy(out, prev, static_cast<std::size_t>(cw) * 4);
                  continue;
                }
                const QRgb* in = pictureRow(sy, firstColumn, endColumn);
                for (int tx = 0; tx < cw; ++tx) out[tx] = in[xmap[static_cast<std::size_t>(tx)] - firstColumn];
                prevSy = sy;
                prev = out;
              }
            }
            // Records what the ring now holds, for the next paint's test.
            d->zoomedRect = content;
            d->zoomedScrollX = d->scrollX;
            d->zoomedTop = top;
            d->zoomedZoom = z;
            const QRect part = target.intersected(content);
            // Drawn in two pieces where the ring wraps.
            for (int y = part.top(); y <= part.bottom();) {
              const int r = ringRow(y + d->scrollY);
              const int n = std::min(part.bottom() + 1 - y, ch - r);
              p.drawImage(QPoint(part.left(), y), d->zoomed, QRect(part.left() - content.left(), r, part.width(), n));
              y += n;
            }
          }
        }
      }
      // Floating area, selection and rubber band.
      auto toView = [&](const QRect& r) {
        // Converts a rectangle in picture pixels to view coordinates at the current zoom and
        // scroll.
        return QRectF(r.left() * z - d->scrollX, r.top() * z - d->scrollY, r.width() * z, r.height() * z);
      };
      p.save();
      // The clip keeps the outlines off the scroll bars.
      p.setClipRect(client);
      if (d->areaActive && !d->floatBmp.isNull()) {
        const QRect fr(d->floatPos, QSize(d->floatBmp.width(), d->floatBmp.height()));
        p.drawImage(toView(fr), d->floatImage);
        // One pixel in from the right and bottom, so the outline lies on the area's last pixels.
        dashedRect(p, toView(fr).adjusted(0, 0, -1, -1));
      }
      if ((d->selVisible || d->rubber) && !d->sel.isEmpty()) dashedRect(p, toView(d->sel).adjusted(0, 0, -1, -1));
      p.restore();
    }
  }
  // A 3-pixel pen centred 1.5 pixels in keeps the whole frame inside the control.
  if (d->highlight == 3) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette().color(QPalette::Highlight), 3));
    p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
  }
}

// ---- input -------------------------------------------------------------------------------------

namespace {
// Converts view pixels to twips through rt::Screen.
float twipsX(double px) { return static_cast<float>(rt::Screen::ToTwipsX(px)); }
float twipsY(double px) { return static_cast<float>(rt::Screen::ToTwipsY(px)); }
}  // namespace

// The pointer is kept in view pixels for PointerViewX and Y; d->pressed remembers buttons pressed
// in this control, for Click on release.
void ImagingControl::mousePressEvent(QMouseEvent* e) {
  const QPointF pos = e->position();
  d->ptrX = static_cast<int32_t>(pos.x());
  d->ptrY = static_cast<int32_t>(pos.y());
  d->pressed |= e->button();
  Q_EMIT MouseDown(vbButtons(e->button()), vbShiftState(e->modifiers()), twipsX(pos.x()), twipsY(pos.y()));
}

void ImagingControl::mouseMoveEvent(QMouseEvent* e) {
  const QPointF pos = e->position();
  d->ptrX = static_cast<int32_t>(pos.x());
  d->ptrY = static_cast<int32_t>(pos.y());
  Q_EMIT MouseMove(vbButtons(e->buttons()), vbShiftState(e->modifiers()), twipsX(pos.x()), twipsY(pos.y()));
}

// Click needs a left button pressed here and released inside the control. The bit is cleared
// before MouseUp, and the QPointer stops Click if a MouseUp handler deleted the control.
void ImagingControl::mouseReleaseEvent(QMouseEvent* e) {
  const QPointF pos = e->position();
  d->ptrX = static_cast<int32_t>(pos.x());
  d->ptrY = static_cast<int32_t>(pos.y());
  const bool wasPressed = d->pressed & e->button();
  d->pressed &= ~e->button();
  QPointer<ImagingControl> self(this);
  Q_EMIT MouseUp(vbButtons(e->button()), vbShiftState(e->modifiers()), twipsX(pos.x()), twipsY(pos.y()));
  if (self && wasPressed && e->button() == Qt::LeftButton && rect().contains(pos.toPoint())) Q_EMIT Click();
}

// Marking the button pressed again lets the release after a double click raise Click too.
void ImagingControl::mouseDoubleClickEvent(QMouseEvent* e) {
  d->pressed |= e->button();
  if (e->button() == Qt::LeftButton) Q_EMIT DblClick();
}

// Keys with a virtual key code raise KeyDown; others go to the base class.
void ImagingControl::keyPressEvent(QKeyEvent* e) {
  const auto code = static_cast<int16_t>(plat::VirtualKeyFromQtKey(e->key()));
  if (code) Q_EMIT KeyDown(code, vbShiftState(e->modifiers()));
  else QWidget::keyPressEvent(e);
  // Enter is not the view's: it goes on to the window, whose default button it presses.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) e->ignore();
}

void ImagingControl::keyReleaseEvent(QKeyEvent* e) {
  const auto code = static_cast<int16_t>(plat::VirtualKeyFromQtKey(e->key()));
  if (code) Q_EMIT KeyUp(code, vbShiftState(e->modifiers()));
  else QWidget::keyReleaseEvent(e);
}

// In fit mode or without a picture the wheel goes to the base class. One notch is 120; deltas
// below 120 both ways give no step and return. Shift turns the vertical wheel into horizontal
// scrolling. One notch up with step 20 lowers scrollY by 20, clamped; Scroll is raised even when
// clamping kept the position.
void ImagingControl::wheelEvent(QWheelEvent* e) {
  if (d->fitMode() || !hasImage()) return QWidget::wheelEvent(e);
  const QPoint steps = e->angleDelta() / 120;
  if (steps.isNull()) return;
  if (e->modifiers() & Qt::ShiftModifier) setScrollPosX(d->scrollX - steps.y() * d->stepX);
  else {
    setScrollPosX(d->scrollX - steps.x() * d->stepX);
    setScrollPosY(d->scrollY - steps.y() * d->stepY);
  }
  Q_EMIT Scroll();
}

// Only drags with a source in this application are accepted.
void ImagingControl::dragEnterEvent(QDragEnterEvent* e) {
  if (e->source()) e->acceptProposedAction();
}
void ImagingControl::dragMoveEvent(QDragMoveEvent* e) {
  if (e->source()) e->acceptProposedAction();
}
// A drop whose source is not a widget is neither accepted nor reported.
void ImagingControl::dropEvent(QDropEvent* e) {
  auto* src = qobject_cast<QWidget*>(e->source());
  if (!src) return;
  e->acceptProposedAction();
  const QPointF pos = e->position();
  Q_EMIT DragDrop(src, twipsX(pos.x()), twipsY(pos.y()));
}

// ---- printing ----------------------------------------------------------------------------------

int32_t ImagingControl::PrintLeft() const { return d->prL; }
// Placement is in twips; a width or height of 0 or less means the picture's size on the screen.
int32_t ImagingControl::PrintTop() const { return d->prT; }
int32_t ImagingControl::PrintWidth() const { return d->prW; }
int32_t ImagingControl::PrintHeight() const { return d->prH; }
void ImagingControl::setPrintLeft(int32_t t) { d->prL = t; }
void ImagingControl::setPrintTop(int32_t t) { d->prT = t; }
void ImagingControl::setPrintWidth(int32_t t) { d->prW = t; }
void ImagingControl::setPrintHeight(int32_t t) { d->prH = t; }

// Twips become device pixels at 1440 a inch: 720 twips at 300 dpi is 150 pixels. fail() throws, so
// a null painter or picture stops here; a painter without a device counts as 96 dpi.
void printPicture(QPainter* dc, const QImage& picture, int32_t left, int32_t top, int32_t width, int32_t height) {
  if (!dc || !dc->isActive()) fail(kErrBadValue, QStringLiteral("Invalid device context"));
  if (picture.isNull()) fail(kErrNoImage, QStringLiteral("There is no picture to print"));
  QPaintDevice* dev = dc->device();
  const double dpiX = dev ? dev->logicalDpiX() : 96, dpiY = dev ? dev->logicalDpiY() : 96;
  // A placement without size prints the picture at its size on the screen.
  const double wTw = width > 0 ? width : rt::Screen::ToTwipsX(picture.width());
  const double hTw = height > 0 ? height : rt::Screen::ToTwipsY(picture.height());
  const QRectF target(left * dpiX / 1440.0, top * dpiY / 1440.0, wTw * dpiX / 1440.0, hTw * dpiY / 1440.0);
  // Save and restore keep the smoothing hint out of the caller's painter.
  dc->save();
  dc->setRenderHint(QPainter::SmoothPixmapTransform, true);
  dc->drawImage(target, picture);
  dc->restore();
}

// Checked here as well as in printPicture, so the picture is not fetched when the painter is
// unusable.
void ImagingControl::PrintToDC(QPainter* dc) {
  if (!dc || !dc->isActive()) fail(kErrBadValue, QStringLiteral("Invalid device context"));
  if (!hasImage()) fail(kErrNoImage, QStringLiteral("There is no picture to print"));
  printPicture(dc, Picture(), d->prL, d->prT, d->prW, d->prH);
}

// The painter ends when p goes out of scope. A device it cannot paint on leaves p inactive, and
// PrintToDC then fails with the same error.
void ImagingControl::PrintToDC(QPaintDevice* device) {
  if (!device) fail(kErrBadValue, QStringLiteral("Invalid device context"));
  QPainter p(device);
  PrintToDC(&p);
}

}  // namespace img
