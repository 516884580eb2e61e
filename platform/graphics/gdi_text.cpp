// Text output and measuring on device contexts.
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "platform/graphics/gdi_objects.h"

namespace plat {

namespace {

// The selected font's text font with its metrics, and its values in device pixels: across (X)
// and down (Y).
struct TextMetrics {
  // Falls back to the stock font when none is selected. `font` refers into that object, and `fm`,
  // declared after it, is built from it.
  explicit TextMetrics(DeviceContext* dc)
      : object(dc->state.font ? dc->state.font : StockFont()), font(object->textFont), scaleX(object->textScaleX),
        scaleY(object->textScaleY), fm(font) {}
  // Metrics come in the text font's units and are scaled to device pixels, then rounded: 10.4 at
  // scaleX 1.5 is 15.6, so 16.
  int X(qreal v) const { return qRound(v * scaleX); }
  int Y(qreal v) const { return qRound(v * scaleY); }
  int Ascent() const { return Y(fm.ascent()); }
  int Descent() const { return Y(fm.descent()); }
  int Advance(const QString& s) const { return X(fm.horizontalAdvance(s)); }
  HGDIOBJ object;
  const QFont& font;
  double scaleX, scaleY;
  QFontMetricsF fm;
};

}  // namespace

// A negative count, or missing text with characters to draw, fails. Zero characters succeed
// without drawing, and so does a call that BeginDrawing turns away.
bool TextOutW(HDC dc, int32_t x, int32_t y, const char16_t* text, int count) {
  if (!IsDc(dc) || (!text && count > 0) || count < 0) return false;
  if (count == 0) return true;
  if (!BeginDrawing(dc)) return true;
  CurrentDrawingWork().characters += count;
  QString s = QString::fromUtf16(text, count);
  const TextMetrics tm(dc);
  uint32_t align = dc->state.textAlign;
  // Measuring shapes the text once more, so it is done only where the width is used.
  const bool needsWidth = (align & (TA_CENTER | TA_RIGHT | TA_UPDATECP)) || dc->state.bkMode == OPAQUE;
  const int width = needsWidth ? tm.Advance(s) : 0;
  POINT ref = (align & TA_UPDATECP) ? dc->state.position : POINT{x, y};
  double dx = 0;
  // TA_CENTER shares its bit with TA_RIGHT, so it is tested whole and first; a width of 40,
  // centred, gives dx -20.
  if ((align & TA_CENTER) == TA_CENTER) dx = -width / 2.0;
  else if (align & TA_RIGHT) dx = -width;
  double dy;
  // Text is drawn on its baseline, so top alignment moves it down by the ascent and bottom
  // alignment up by the descent; TA_BASELINE holds TA_BOTTOM's bit, hence the whole test.
  if ((align & TA_BASELINE) == TA_BASELINE) dy = 0;
  else if (align & TA_BOTTOM) dy = -tm.Descent();
  else dy = tm.Ascent();
  QPainter& p = *dc->painter;
  // Every drawing call sets the pen, brush and font it draws with, so only the placement is put
  // back afterwards; saving and restoring the whole painter state per call costs more than the text.
  const QTransform placement = p.transform();
  // The escapement, in tenths of a degree, turns the text about its reference point; it is negated
  // because device y grows downwards.
  p.translate(ref.x, ref.y);
  int32_t esc = dc->state.font ? dc->state.font->logFont.lfEscapement : 0;
  if (esc) p.rotate(-esc / 10.0);
  // The background is laid before any scaling, in device pixels, from the cell's top for the
  // ascent plus the descent.
  if (dc->state.bkMode == OPAQUE) {
    double top = dy - tm.Ascent();
    p.fillRect(QRectF(dx, top, width, tm.Ascent() + tm.Descent()), ToQColor(dc->state.bkColour));
  }
  // The drawing point is divided back by the scale: dx -20 at scaleX 2 becomes -10, which lands
  // again at -20.
  if (tm.scaleX != 1.0 || tm.scaleY != 1.0) p.scale(tm.scaleX, tm.scaleY);
  p.setFont(tm.font);
  p.setPen(ToQColor(dc->state.textColour));
  p.drawText(QPointF(dx / tm.scaleX, dy / tm.scaleY), s);
  p.setTransform(placement);
  // Centred text leaves the current position where it is; the x and y arguments are ignored while
  // the current position is used.
  if (align & TA_UPDATECP) dc->state.position.x += ((align & TA_CENTER) == TA_CENTER) ? 0 : width;
  return true;
}

// The height is the ascent plus the descent; no characters give a width of 0 without shaping any
// text.
bool GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size) {
  if (!IsDc(dc) || !size || count < 0 || (!text && count)) return false;
  const TextMetrics tm(dc);
  size->cx = count ? tm.Advance(QString::fromUtf16(text, count)) : 0;
  size->cy = tm.Ascent() + tm.Descent();
  return true;
}

bool GetTextMetricsA(HDC dc, TEXTMETRICA* tm) {
  if (!IsDc(dc) || !tm) return false;
  const TextMetrics m(dc);
  const QFont& font = m.object->font;
  *tm = TEXTMETRICA{};
  tm->tmAscent = m.Ascent();
  tm->tmDescent = m.Descent();
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  // This is the height beyond the font's pixel size, floored at 0: a height of 19 at size 16 gives
  // 3.
  tm->tmInternalLeading = std::max(0, tm->tmHeight - font.pixelSize());
  tm->tmExternalLeading = std::max(0, m.Y(m.fm.leading()));
  tm->tmAveCharWidth = m.X(m.fm.averageCharWidth());
  tm->tmMaxCharWidth = m.X(m.fm.maxWidth());
  tm->tmWeight = font.weight();
  tm->tmItalic = font.italic() ? 1 : 0;
  tm->tmUnderlined = font.underline() ? 1 : 0;
  tm->tmStruckOut = font.strikeOut() ? 1 : 0;
  tm->tmDigitizedAspectX = dc->dpiX;
  tm->tmDigitizedAspectY = dc->dpiY;
  tm->tmCharSet = dc->state.font ? dc->state.font->logFont.lfCharSet : 0;
  return true;
}

// Only UTF-16 code units can be asked for, and widths must hold last - first + 1 entries. B is the
// advance less both bearings, floored at 0: an advance of 10 with bearings 1 and 2 gives 7.
bool GetCharABCWidthsW(HDC dc, uint32_t first, uint32_t last, ABC* widths) {
  if (!IsDc(dc) || !widths || last < first || last > 0xFFFF) return false;
  const TextMetrics tm(dc);
  for (uint32_t c = first; c <= last; ++c) {
    QChar ch{char16_t(c)};
    int adv = tm.X(tm.fm.horizontalAdvance(ch));
    int a = tm.X(tm.fm.leftBearing(ch));
    int cc = tm.X(tm.fm.rightBearing(ch));
    widths[c - first] = {a, uint32_t(std::max(0, adv - a - cc)), cc};
  }
  return true;
}

bool GetCharWidth32W(HDC dc, uint32_t first, uint32_t last, int32_t* widths) {
  if (!IsDc(dc) || !widths || last < first || last > 0xFFFF) return false;
  const TextMetrics tm(dc);
  for (uint32_t c = first; c <= last; ++c) widths[c - first] = tm.X(tm.fm.horizontalAdvance(QChar(char16_t(c))));
  return true;
}
}  // namespace plat
