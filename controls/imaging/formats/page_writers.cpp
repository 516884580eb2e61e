// What the entries share: the kind of a page's pixels, and the writer of a format of one page.
#include "controls/imaging/formats/format_entry.h"

#include "runtime/replacing_file.h"

#include <QStringList>

#include <cerrno>
#include <unistd.h>

namespace img {

PixelKind pixelKindOf(const Bitmap& b) {
  // Tested in order: over 8 bits per pixel is colour whatever the palette, a palette not grey is
  // Palette, grey of 2 to 8 bits is Grey; only a 1-bit grey page reaches the palette test.
  if (b.bitsPerPixel() > 8) return PixelKind::Colour;
  if (!b.isGray()) return PixelKind::Palette;
  if (b.bitsPerPixel() != 1) return PixelKind::Grey;
  // Two entries: black and white in either order is a page of ink on paper, any other two greys
  // are greys.
  const std::vector<QRgb>& p = b.palette();
  // A palette of black then white, or white then black, is Bilevel; one of a mid grey and white is
  // Grey.
  const bool blackWhite = p.size() >= 2 && ((qGray(p[0]) == 0 && qGray(p[1]) == 255) || (qGray(p[0]) == 255 && qGray(p[1]) == 0));
  return blackWhite ? PixelKind::Bilevel : PixelKind::Grey;
}

QString lostWords(PixelKind k) {
  switch (k) {
    // A bilevel page gives an empty string; palette and colour pages share their words.
    case PixelKind::Bilevel: return QString();
    case PixelKind::Grey: return QStringLiteral("its shades of grey");
    case PixelKind::Palette:
    case PixelKind::Colour: return QStringLiteral("its colours");
  }
  return QString();
}

QString extrasWords(StoredExtras extras) {
  // Each set bit adds its phrase in this fixed order: transparency and comments give
  // "transparency, comments"; no bits give an empty string.
  QStringList l;
  if (extras & kExtraTransparency) l << QStringLiteral("transparency");
  if (extras & kExtraDeepSamples) l << QStringLiteral("samples of more than 8 bits");
  if (extras & kExtraCmyk) l << QStringLiteral("CMYK colours");
  if (extras & kExtraExif) l << QStringLiteral("EXIF data");
  if (extras & kExtraXmp) l << QStringLiteral("XMP data");
  if (extras & kExtraIptc) l << QStringLiteral("IPTC data");
  if (extras & kExtraIcc) l << QStringLiteral("a colour profile");
  if (extras & kExtraComment) l << QStringLiteral("comments");
  if (extras & kExtraMore) l << QStringLiteral("further pictures or data");
  if (extras & kExtraTiffTags) l << QStringLiteral("tags beside the picture");
  if (extras & kExtraUncopiedTags) l << QStringLiteral("TIFF tags that cannot be copied (sub-images, unreadable tags)");
  return l.join(QStringLiteral(", "));
}

PageRoute copyOnePage(const FormatEntry& e, const PageSource& page, const WriteChoice& choice) {
  PageRoute r;
  // A byte-for-byte copy needs a stored page of this very entry, an entry of one page, no options
  // chosen and no annotation layer; otherwise every extra of the page is lost, and a lossy entry
  // makes the result approximate.
  r.copy = page.stored && page.from == &e && e.maxPages == 1 && !choice.optionsChosen && !page.hasLayer;
  r.loses = r.copy ? 0 : page.nature.extras;
  r.approximate = !r.copy && e.lossy;
  return r;
}

void writeAllTo(int fd, std::span<const uint8_t> bytes, const QString& path) {
  // Any nonzero result of writeAll is raised as an error of writing this path.
  if (const int err = plat::writeAll(fd, bytes.data(), bytes.size())) rt::raiseWriting(path, err);
}

namespace {

// Writes at most one page to fd_, which it never closes; a second page, added or copied, stops in
// onlyOne.
class OnePageWriter final : public PageWriter {
 public:
  OnePageWriter(int fd, QString path, Encoder encode, int16_t format) : fd_(fd), path_(std::move(path)), encode_(encode), format_(format) {}
  PageNature addPage(const Bitmap& page, const SaveOptions& o) override {
    // Checked before any byte goes out, so a second page never reaches the file.
    onlyOne();
    writeAllTo(fd_, encode_(page, o), path_);
    written_ = true;
    const FormatEntry* e = formatEntry(format_);
    // The nature returned: this format, 0, and kPageLossy only if the entry is lossy.
    return {format_, 0, static_cast<uint8_t>(e && e->lossy ? kPageLossy : 0)};
  }
  // The file of one page as it is, byte for byte: a file of this format that was not changed.
  PageNature copyPage(const HeldFile& file, int32_t page, const PageNature& nature, const std::vector<uint8_t>& layer) override {
    // An empty nature, with nothing written and the writer still open to a page, for any page but
    // 1, a page with a layer, or a file of another entry.
    if (page != 1 || !layer.empty() || &file.pages().entry() != formatEntry(format_)) return {};
    onlyOne();
    const QByteArray bytes = file.readAll();
    writeAllTo(fd_, {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())}, path_);
    written_ = true;
    return nature;
  }
  // Nothing is held back: each page was written whole.
  void finish() override {}

 private:
  void onlyOne() const {
    if (written_)
      fail(kErrWrite, QStringLiteral("%1 files hold one page: %2 cannot take another").arg(formatName(format_), path_));
  }
  int fd_;
  QString path_;
  Encoder encode_;
  int16_t format_;
  bool written_ = false;
};

}  // namespace

std::unique_ptr<PageWriter> onePageWriter(int fd, const QString& path, Encoder encode, int16_t format) {
  return std::make_unique<OnePageWriter>(fd, path, encode, format);
}

}  // namespace img
