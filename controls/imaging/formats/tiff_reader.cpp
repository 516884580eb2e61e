// The reader of an opened TIFF file: its chain walked once, a page reached by its offset.
#include "controls/imaging/formats/tiff_reader.h"

#include "controls/imaging/formats/entries.h"
#include "runtime/errors.h"

#include <algorithm>
#include <unistd.h>

namespace img::tiff {

namespace {

// Every so many pages counted, the counting of the opening (if any) hears of it.
constexpr std::size_t kCountingStep = 1024;

// How an old-style JPEG page was written: its quality tables and colour sampling, from the JPEG
// stream the page points at where it has one, else from a stream header made of its tables. The
// library codes no such page again, so an edited one is written as new-style JPEG at that quality.
std::optional<JpegWriting> oldStyleJpegWriting(TIFF* t, const HeldFile& file) {
  uint64_t at = 0, length = 0;
  if (TIFFGetField(t, TIFFTAG_JPEGIFOFFSET, &at) && TIFFGetField(t, TIFFTAG_JPEGIFBYTECOUNT, &length) && at > 0 &&
      length > 4 && length <= (uint64_t(1) << 26)) {
    const QByteArray stream = file.read(static_cast<int64_t>(at), static_cast<int64_t>(length));
    const JpegWriting w = jpegFileWriting({reinterpret_cast<const uint8_t*>(stream.constData()), static_cast<std::size_t>(stream.size())});
    if (w.luminanceQuality > 0) return w;
  }
  uint16_t spp = 1, across = 2, down = 2;
  uint32_t w = 0, h = 0;
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  if (spp == 3) TIFFGetFieldDefaulted(t, TIFFTAG_YCBCRSUBSAMPLING, &across, &down);
  uint64_t* tables = nullptr;
  if ((spp != 1 && spp != 3) || w == 0 || h == 0 || w > 65535 || h > 65535 || !TIFFGetField(t, TIFFTAG_JPEGQTABLES, &tables) || !tables)
    return std::nullopt;
  std::vector<uint8_t> s = {0xFF, 0xD8};
  auto word = [&s](uint32_t v) {
    s.push_back(static_cast<uint8_t>(v >> 8));
    s.push_back(static_cast<uint8_t>(v));
  };
  for (uint16_t c = 0; c < spp; ++c) {
    const QByteArray q = file.read(static_cast<int64_t>(tables[c]), 64);
    if (q.size() != 64) return std::nullopt;
    s.insert(s.end(), {0xFF, 0xDB, 0x00, 0x43, static_cast<uint8_t>(c)});
    s.insert(s.end(), q.begin(), q.end());
  }
  s.insert(s.end(), {0xFF, 0xC0});
  word(8 + 3 * spp);
  s.push_back(8);
  word(h);
  word(w);
  s.push_back(static_cast<uint8_t>(spp));
  for (uint16_t c = 0; c < spp; ++c)
    s.insert(s.end(), {static_cast<uint8_t>(c + 1), static_cast<uint8_t>(c == 0 ? (across << 4) | down : 0x11), static_cast<uint8_t>(c)});
  s.insert(s.end(), {0xFF, 0xDA});
  word(6 + 2 * spp);
  s.push_back(static_cast<uint8_t>(spp));
  for (uint16_t c = 0; c < spp; ++c) s.insert(s.end(), {static_cast<uint8_t>(c + 1), 0x00});
  s.insert(s.end(), {0x00, 0x3F, 0x00});
  const JpegWriting made = jpegFileWriting(s);
  if (made.luminanceQuality <= 0) return std::nullopt;
  return made;
}

}  // namespace

PageFile Reader::fileFrom(uint64_t first) const {
  PageFile f;
  f.fd = file().fd();
  f.size = static_cast<uint64_t>(file().size());
  f.first = first;
  f.big = big_;
  f.bigEndian = bigEndian_;
  return f;
}

Reader::Reader(const HeldFile& held) : PageReader(held) {
  held.checkUnchanged();
  uint8_t header[4] = {};
  if (::pread(held.fd(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) damaged(QStringLiteral("it cannot be read as TIFF"));
  bigEndian_ = header[0] == 'M';
  big_ = (bigEndian_ ? header[3] : header[2]) == 43;
  // The chain is walked through one handle of the whole file, every page's layer and nature on the
  // way, as far as a page asked for needs: page 1 of a long file costs its own directory alone.
  openOnFile(walk_, fileFrom(0), held.path(), QStringLiteral("it cannot be read as TIFF"));
  learnPage();
}

void Reader::learnPage() const {
  offsets_.push_back(TIFFCurrentDirOffset(walk_.t));
  layers_.push_back(pageAnnotation(walk_.t));
  natures_.push_back(natureOf(walk_.t));
}

std::size_t Reader::known(int32_t pages) const {
  std::lock_guard<std::recursive_mutex> lock(walking_);
  bool firstTold = false;
  // Directories learnt later are of the file that was opened, or of none.
  if (!complete_ && offsets_.size() < static_cast<std::size_t>(std::max(pages, 0))) file().checkUnchanged();
  while (!complete_ && offsets_.size() < static_cast<std::size_t>(std::max(pages, 0))) {
    if (TIFFLastDirectory(walk_.t) || offsets_.size() >= static_cast<std::size_t>(kMaxPages)) {
      complete_ = true;
    } else if (!TIFFReadDirectory(walk_.t)) {
      cutShort_ = complete_ = true;
    } else {
      learnPage();
      if (offsets_.size() % kCountingStep == 0) tellCounting(firstTold);
    }
  }
  if (!complete_ && (TIFFLastDirectory(walk_.t) || offsets_.size() >= static_cast<std::size_t>(kMaxPages))) complete_ = true;
  return offsets_.size();
}

int32_t Reader::pageCount() const { return static_cast<int32_t>(known(kMaxPages)); }

// Page 1 is shown the first time a long file's counting is told, so that it shows its first page
// while the rest is counted.
void Reader::tellCounting(bool& firstTold) const {
  OpeningProgress* counting = OpeningWatch::current();
  if (!counting || counting->path != file().path()) return;
  if (!firstTold && counting->firstPage) {
    firstTold = true;
    counting->firstPage(page(1));
  }
  if (counting->counted && !counting->counted(static_cast<int32_t>(offsets_.size())))
    rt::Raise(rt::kErrCancel, QString(), QStringLiteral("The opening was cancelled."));
}

const FormatEntry& Reader::entry() const { return formats::tiff(); }

void Reader::openPage(int32_t page, Handle& h, bool asStored) const {
  if (page < 1 || static_cast<int32_t>(known(page)) < page)
    fail(kErrBadPage, QStringLiteral("TIFF: page %1 does not exist (%2 pages)").arg(page).arg(pageCount()));
  file().checkUnchanged();
  openOnFile(h, fileFrom(offsetOf(page)), file().path(), QStringLiteral("page %1 cannot be read").arg(page), asStored);
}

Decoded Reader::page(int32_t page) const {
  Handle h;
  openPage(page, h);
  Decoded d;
  d.format = kFormatTiff;
  d.bitmap = readCurrentPage(h.t, page, &d.format, &d.extras);
  return d;
}

Decoded Reader::pageForDisplay(int32_t page, int maxSide, int32_t& fullW, int32_t& fullH) const {
  Handle h;
  openPage(page, h);
  uint32_t w = 0, ht = 0;
  TIFFGetField(h.t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(h.t, TIFFTAG_IMAGELENGTH, &ht);
  Decoded d;
  d.format = kFormatTiff;
  if (!readReducedBilevel(h.t, maxSide, d.bitmap)) {
    d.bitmap = readCurrentPage(h.t, page, &d.format, &d.extras);
  } else {
    const PageNature n = nature(page);
    d.format = n.code;
    d.extras = n.extras;
    d.bitmap.annotation = layer(page);
  }
  fullW = static_cast<int32_t>(w);
  fullH = static_cast<int32_t>(ht);
  return d;
}

OpenedFile Reader::opening() const {
  OpenedFile d;
  d.pages = pageCount();
  std::lock_guard<std::recursive_mutex> lock(walking_);
  d.layers = layers_;
  d.natures = natures_;
  d.cutShort = cutShort_;
  d.tiffByteOrder = bigEndian_ ? 1 : 0;
  d.first = page(1);
  return d;
}

PageNature Reader::nature(int32_t page) const {
  if (page < 1 || static_cast<int32_t>(known(page)) < page) return {};
  std::lock_guard<std::recursive_mutex> lock(walking_);
  return natures_[static_cast<std::size_t>(page - 1)];
}

std::vector<uint8_t> Reader::layer(int32_t page) const {
  if (page < 1 || static_cast<int32_t>(known(page)) < page) return {};
  std::lock_guard<std::recursive_mutex> lock(walking_);
  return layers_[static_cast<std::size_t>(page - 1)];
}

uint64_t Reader::offsetOf(int32_t page) const {
  std::lock_guard<std::recursive_mutex> lock(walking_);
  return offsets_[static_cast<std::size_t>(page - 1)];
}

std::optional<JpegWriting> Reader::writing(int32_t page) const {
  Handle h;
  openPage(page, h);
  TIFF* t = h.t;
  uint16_t comp = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &comp);
  if (comp == COMPRESSION_OJPEG) return oldStyleJpegWriting(t, file());
  if (comp != COMPRESSION_JPEG) return std::nullopt;
  // The page's first piece of data behind the tables the page shares: one whole JPEG stream, whose
  // header tells the quality and the sampling.
  const bool tiled = TIFFIsTiled(t);
  const uint64_t size = TIFFGetStrileByteCount(t, 0);
  if (size < 4 || size > maxBitmapBytes() * 2 + 4096) return std::nullopt;
  std::vector<uint8_t> piece(static_cast<std::size_t>(size));
  const auto n = static_cast<tmsize_t>(size);
  if ((tiled ? TIFFReadRawTile(t, 0, piece.data(), n) : TIFFReadRawStrip(t, 0, piece.data(), n)) != n) return std::nullopt;
  std::vector<uint8_t> stream;
  uint32_t count = 0;
  void* tables = nullptr;
  if (TIFFGetField(t, TIFFTAG_JPEGTABLES, &count, &tables) && tables && count > 4) {
    const auto* b = static_cast<const uint8_t*>(tables);
    stream.assign(b, b + count - 2);  // without its end marker
    stream.insert(stream.end(), piece.begin() + 2, piece.end());  // without its start marker
  } else {
    stream = std::move(piece);
  }
  const JpegWriting w = jpegFileWriting(stream);
  if (w.luminanceQuality <= 0) return std::nullopt;
  return w;
}

const Reader* readerOf(const HeldFile& file) { return dynamic_cast<const Reader*>(&file.pages()); }

}  // namespace img::tiff

namespace img {

std::unique_ptr<const PageReader> tiffReader(const HeldFile& file) { return std::make_unique<tiff::Reader>(file); }

}  // namespace img
