// Fonts: the QFont a LOGFONTA stands for, the font its text is drawn and measured with, and the
// family a face name is drawn in.
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/graphics/gdi_objects.h"

namespace plat {

LOGFONTA LogFontFromFont(const QFont& font) {
  LOGFONTA lf;
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9.75;
  // Character height in pixels, given negative as a character height.
  lf.lfHeight = -static_cast<int32_t>(std::lround(points * 96.0 / 72.0));
  lf.lfWeight = font.bold() ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.italic() ? 1 : 0;
  lf.lfUnderline = font.underline() ? 1 : 0;
  lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  const QByteArray face = font.family().toLatin1().left(LF_FACESIZE - 1);
  std::memcpy(lf.lfFaceName, face.constData(), static_cast<std::size_t>(face.size()));
  return lf;
}

TextFont TextFontOf(const QFont& font) {
  TextFont text{font, 1.0, 1.0};
  if (font.pixelSize() > kExactFontPixels) {
    text.font.setPixelSize(kReferenceFontPixels);
    text.font.setHintingPreference(QFont::PreferNoHinting);
    text.scaleX = text.scaleY = double(font.pixelSize()) / kReferenceFontPixels;
  }
  const int stretch = font.stretch();
  if (stretch != QFont::AnyStretch) {
    text.font.setStretch(QFont::AnyStretch);
    text.scaleX *= stretch / 100.0;
  }
  return text;
}

namespace {

// A face name no installed family bears may stand for one by the desktop's aliases (as metric
// twins stand for the faces documents name): finding out asks the font configuration and makes a
// font, some half a millisecond, and the text library then keeps a font per name, so that a page
// of thousands of names took seconds to draw. Each name is looked up once, and at most this many
// in any second; a name past them is drawn, for that while, in the face the desktop gives a name
// it does not know, which is what the name gets anyway unless it is an alias.
constexpr int kFaceLookupsPerSecond = 64;

// The family a face name is drawn in.
QString familyOf(const QString& face) {
  if (face.isEmpty()) return face;
  static std::mutex guard;
  const std::lock_guard<std::mutex> lock(guard);
  static const QSet<QString> installed = [] {
    QSet<QString> names;
    for (const QString& family : QFontDatabase::families()) names.insert(family.toCaseFolded());
    return names;
  }();
  if (installed.contains(face.toCaseFolded())) return face;
  static QHash<QString, QString> lookedUp;
  if (auto it = lookedUp.constFind(face); it != lookedUp.constEnd()) return *it;
  static std::chrono::steady_clock::time_point since{};
  static int lookups = 0;
  const auto now = std::chrono::steady_clock::now();
  if (now - since >= std::chrono::seconds(1)) {
    since = now;
    lookups = 0;
  }
  if (lookups >= kFaceLookupsPerSecond) {
    static const QString unknown = QFontInfo(QFont(QStringLiteral("Face No Font Bears"))).family();
    return unknown;
  }
  ++lookups;
  if (lookedUp.size() >= 4096) lookedUp.clear();  // names come from files: no end to how many
  return *lookedUp.insert(face, QFontInfo(QFont(face)).family());
}

}  // namespace

QFont FontFromLogFont(const LOGFONTA& lf) {
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  QFont f(familyOf(QString::fromLatin1(face)));
  f.setStyleStrategy(QFont::NoAntialias);
  f.setHintingPreference(QFont::PreferFullHinting);
  // Heights come from files and from scaling by zoom and resolution: any int, INT_MIN included.
  // Beyond the largest size a font is drawn at, it is drawn at that size.
  const int64_t h = std::clamp<int64_t>(lf.lfHeight, -kLargestFontPixels, kLargestFontPixels);
  int64_t px;
  if (h < 0) {
    px = -h;  // character height
  } else if (h > 0) {
    // Cell height: shrink the character height until ascent + descent fits.
    QFont probe = f;
    probe.setPixelSize(int(h));
    const TextFont text = TextFontOf(probe);
    const QFontMetricsF fm(text.font);
    const int cell = qRound(fm.ascent() * text.scaleY) + qRound(fm.descent() * text.scaleY);
    px = std::lround(double(h) * double(h) / std::max(1, cell));
  } else {
    px = 16;
  }
  f.setPixelSize(int(std::clamp<int64_t>(px, 1, kLargestFontPixels)));
  // Weights go by hundreds, as faces are made: a page of many weights between them asks the text
  // library for no more fonts than one of the nine.
  // A stored weight may be any int: past the heaviest it is the heaviest.
  if (lf.lfWeight > 0)
    f.setWeight(QFont::Weight(std::clamp<int64_t>((int64_t(lf.lfWeight) + 50) / 100 * 100, 100, 900)));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  if (lf.lfWidth > 0) {
    const TextFont text = TextFontOf(f);
    const int avg = std::max(1, qRound(QFontMetricsF(text.font).averageCharWidth() * text.scaleX));
    f.setStretch(std::clamp(int(std::lround(100.0 * lf.lfWidth / avg)), 1, 4000));
  }
  return f;
}

}  // namespace plat
