// PCX and its multi-page form DCX. Every header field is checked before it is used; the decoded
// stream is sized from the width with 64-bit arithmetic, and every run is clamped to it.
#include "controls/imaging/byte_io.h"
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"
#include "runtime/replacing_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace img {

namespace {

// Reads and writes PCX pictures and DCX files, which are a magic number, a zero-ended table of
// 32-bit page offsets and PCX pages laid end to end. decodePcxAs checks the 128-byte header and
// expands the whole pixel stream into one buffer of bytesPerLine × planes × height bytes. It then
// unpacks each line into a Bitmap of 1, 4, 8 or 24 bits, taking the palette from the header, the
// trailing 768-byte block, a gray ramp or kEga. encodePcx does the reverse, compressing each plane
// of each line on its own. DCX pages are located by dcxPageTable, from memory or through DcxReader
// on a held file, and DcxPageWriter fills in its table only when finish() is called after the last
// page.
constexpr uint32_t kDcxMagic = 0x3ADE68B1;
// The page table of a written file has room for every page a DCX may hold, and its end mark.
constexpr uint32_t kDcxHeaderBytes = 4 + 4 * (kDcxMaxPages + 1);

// Sixteen colours used when a 4-bit page's header palette is all zero, and written into the header
// slots that a saved page does not fill.
const QRgb kEga[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
                       0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};

// A PCX picture, alone or as a page of a DCX file: damage is reported under the name of the file
// the user opened.
Bitmap decodePcxAs(std::span<const uint8_t> data, const char* format);

}  // namespace

// A standalone PCX reports damage under the PCX name; DCX pages call decodePcxAs with DCX instead.
Bitmap decodePcx(std::span<const uint8_t> data) { return decodePcxAs(data, "PCX"); }

namespace {
Bitmap decodePcxAs(std::span<const uint8_t> data, const char* format) {
  ByteReader r(data, format);
  // The reads below cover the first 68 header bytes, up to and including bytesPerLine; seek(128)
  // later skips the rest.
  if (data.size() < 128) r.damaged("header is truncated");
  if (r.u8() != 0x0A) r.damaged("not a PCX file");
  const uint8_t version = r.u8();
  const uint8_t encoding = r.u8();
  const uint8_t bitsPerPlane = r.u8();
  const uint16_t xmin = r.u16le(), ymin = r.u16le(), xmax = r.u16le(), ymax = r.u16le();
  const uint16_t hdpi = r.u16le(), vdpi = r.u16le();
  auto headerPalette = r.take(48);
  // This byte is read and dropped so that planes comes from offset 65 and bytesPerLine from 66.
  r.u8();
  const uint8_t planes = r.u8();
  const uint16_t bytesPerLine = r.u16le();
  if (version > 5 || encoding > 1) r.damaged("unknown version or encoding");
  if (xmax < xmin || ymax < ymin) r.damaged("invalid size");
  // The size is computed in 64 bits, so xmin 0 and xmax 65535 give 65536 without overflow; xmin 0
  // and xmax 639 give 640.
  const int64_t width = int64_t(xmax) - xmin + 1, height = int64_t(ymax) - ymin + 1;
  int outBpp = 0;
  // Each accepted layout maps to an output depth: 1 bit in 2–4 planes or 2 bits in 1 plane become
  // a 4-bit index, and 8 bits in 3 or 4 planes become 24-bit colour.
  if (bitsPerPlane == 1 && planes == 1) outBpp = 1;
  else if ((bitsPerPlane == 1 && (planes == 2 || planes == 3 || planes == 4)) || (bitsPerPlane == 2 && planes == 1) ||
           (bitsPerPlane == 4 && planes == 1))
    outBpp = 4;
  else if (bitsPerPlane == 8 && planes == 1) outBpp = 8;
  else if (bitsPerPlane == 8 && (planes == 3 || planes == 4)) outBpp = 24;
  else r.damaged("unsupported planes and bits");
  // These are the bytes one plane line needs: width 640 needs 80 bytes at 1 bit and 640 at 8 bits;
  // width 13 at 2 bits needs (26+7)/8 = 4.
  const int64_t minLine = (width * bitsPerPlane + 7) / 8;
  if (bytesPerLine < minLine) r.damaged("line length shorter than the width");
  Bitmap::checkedSize(width, height, outBpp);
  // total is every plane of every line; for example, 80 bytes × 4 planes × 480 lines gives 153600.
  const uint64_t lineBytes = static_cast<uint64_t>(bytesPerLine) * planes;
  const uint64_t total = lineBytes * static_cast<uint64_t>(height);
  // RLE output is bounded by 32 bytes per input byte plus slack: a 100-byte body accepts at most
  // 100×32+64 = 3264 decoded bytes.
  const uint64_t body = data.size() - 128;
  // A two-byte run gives at most 63 bytes: a stream too short for the size is refused up front.
  if (encoding == 1 ? total > body * 32 + 64 : total > body) r.damaged("pixel data is truncated");

  // Decode the whole stream, runs allowed across lines, clamped to the buffer.
  std::vector<uint8_t> stream(static_cast<std::size_t>(total));
  // Pixel data starts right after the fixed 128-byte header.
  r.seek(128);
  if (encoding == 0) {
    // Unencoded data has already passed total <= body, so take yields the whole stream.
    auto s = r.take(total);
    std::memcpy(stream.data(), s.data(), s.size());
  } else {
    std::size_t o = 0;
    while (o < stream.size()) {
      if (r.atEnd()) r.damaged("run-length data is truncated");
      uint8_t v = r.u8();
      std::size_t n = 1;
      // A byte with both top bits set holds a count of 0–63 and is followed by the value, so 0xC5
      // 0x20 gives five 0x20 bytes and 0xC0 gives none. Any other byte stands for itself once.
      if ((v & 0xC0) == 0xC0) {
        n = v & 0x3F;
        if (r.atEnd()) r.damaged("run-length data is truncated");
        v = r.u8();
      }
      // Runs may cross line ends because the stream is one buffer; only the last run is cut, so
      // that it cannot pass the end.
      n = std::min(n, stream.size() - o);
      std::memset(stream.data() + o, v, n);
      o += n;
    }
  }

  Bitmap b(static_cast<int32_t>(width), static_cast<int32_t>(height), outBpp);
  // Resolution is taken only when both values are nonzero, and it is given in inches.
  if (hdpi > 0 && vdpi > 0) {
    b.resolutionX = hdpi;
    b.resolutionY = vdpi;
    b.resolutionUnit = kUnitInch;
  }
  if (outBpp == 1) {
    // A 1-bit page reads 0 as black and 1 as white, whatever the header palette says.
    b.palette() = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  } else if (outBpp == 4) {
    // The header's 48 bytes are 16 RGB triples; if all of them are zero, kEga is used instead.
    std::vector<QRgb> pal(16);
    bool empty = true;
    for (int i = 0; i < 16; ++i) {
      pal[static_cast<std::size_t>(i)] = qRgb(headerPalette[i * 3], headerPalette[i * 3 + 1], headerPalette[i * 3 + 2]);
      if (headerPalette[i * 3] | headerPalette[i * 3 + 1] | headerPalette[i * 3 + 2]) empty = false;
    }
    if (empty) pal.assign(kEga, kEga + 16);
    b.palette() = pal;
  } else if (outBpp == 8) {
    std::vector<QRgb> pal(256);
    // The 8-bit palette is a 0x0C mark 769 bytes before the end, followed by 768 RGB bytes;
    // without it the page is shown in gray.
    if (data.size() >= 128 + 769 && data[data.size() - 769] == 0x0C) {
      const uint8_t* p = data.data() + data.size() - 768;
      for (int i = 0; i < 256; ++i) pal[static_cast<std::size_t>(i)] = qRgb(p[i * 3], p[i * 3 + 1], p[i * 3 + 2]);
      b.palette() = pal;
    } else {
      b.setGrayPalette();
    }
  }
  for (int64_t y = 0; y < height; ++y) {
    // Line y starts y × lineBytes into the stream, so each plane of the line is bytesPerLine
    // further on.
    const uint8_t* line = stream.data() + static_cast<std::size_t>(y) * lineBytes;
    uint8_t* d = b.row(static_cast<int32_t>(y));
    // These layouts match the Bitmap's packed row, so the row is copied directly. Only minLine
    // bytes are taken (capped at the stride), which drops the padding of bytesPerLine.
    if (outBpp == 1 || outBpp == 8 || (outBpp == 4 && bitsPerPlane == 4)) {
      std::memcpy(d, line, static_cast<std::size_t>(std::min<int64_t>(minLine, b.stride())));
    } else if (outBpp == 4 && bitsPerPlane == 2) {
      // Four 2-bit pixels share a byte, first pixel highest: x = 5 reads byte 1 shifted right by
      // 4.
      for (int64_t x = 0; x < width; ++x) b.setIndex(static_cast<int32_t>(x), static_cast<int32_t>(y), (line[x / 4] >> (6 - 2 * (x % 4))) & 3);
    } else if (outBpp == 4) {
      for (int64_t x = 0; x < width; ++x) {
        uint32_t v = 0;
        // Bit p of the index comes from plane p, byte x/8, bit 7 − x%8; x = 10 reads bit 5 of byte
        // 1 in each plane.
        for (int p = 0; p < planes; ++p) v |= static_cast<uint32_t>((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p;
        b.setIndex(static_cast<int32_t>(x), static_cast<int32_t>(y), v);
      }
    } else {
      // The planes come red, green, blue and the row is stored blue, green, red; a fourth plane is
      // not read.
      for (int64_t x = 0; x < width; ++x) {
        d[x * 3 + 2] = line[x];
        d[x * 3 + 1] = line[bytesPerLine + x];
        d[x * 3] = line[2 * bytesPerLine + x];
      }
    }
  }
  return b;
}
}  // namespace

namespace {
// Compresses one plane line of n bytes in runs of at most 63, never past n. A lone byte with both
// top bits set still needs a count, so 7,7,7,0xC3 becomes C3 07 C1 C3.
void rleLine(std::vector<uint8_t>& out, const uint8_t* s, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < 63 && s[i + run] == s[i]) ++run;
    if (run > 1 || (s[i] & 0xC0) == 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(s[i]);
    i += run;
  }
}
}  // namespace

std::vector<uint8_t> encodePcx(const Bitmap& src) {
  // A null bitmap is refused before anything is written.
  if (src.isNull()) fail(kErrNoImage, QStringLiteral("No picture to save"));
  // 1-bit pages are written black-is-zero; 4-bit as four planes; 8-bit with its palette; colour as
  // three planes.
  Bitmap b = src;
  int planes = 1, bitsPerPlane = 8;
  // Two colours that are not a gray pair cannot be stored as 1 bit, so the pixel indices are
  // copied into an 8-bit page and the palette is padded to 256 with black.
  if (b.bitsPerPixel() == 1 && !b.isGray()) {
    // A 1-bit file is black and white: two colours of any other kind go as an 8-bit page with them.
    b = Bitmap(src.width(), src.height(), 8);
    b.palette() = src.palette();
    b.palette().resize(256, qRgb(0, 0, 0));
    for (int32_t y = 0; y < src.height(); ++y)
      for (int32_t x = 0; x < src.width(); ++x) b.row(y)[x] = static_cast<uint8_t>(src.index(x, y));
    // Resolution is carried over so that the header still gets the DPI.
    b.resolutionX = src.resolutionX;
    b.resolutionY = src.resolutionY;
  }
  if (b.bitsPerPixel() == 1) {
    bitsPerPlane = 1;
    // If colour 0 is brighter than colour 1, every byte is inverted so that 0 means black in the
    // file, as the decoder reads it.
    const QRgb c0 = b.palette().size() > 0 ? b.palette()[0] : qRgb(0, 0, 0);
    const QRgb c1 = b.palette().size() > 1 ? b.palette()[1] : qRgb(255, 255, 255);
    if (qGray(c0) > qGray(c1))
      for (auto& v : b.data()) v = static_cast<uint8_t>(~v);
  } else if (b.bitsPerPixel() == 4) {
    // A 4-bit page is written as four 1-bit planes, which the decoder turns back into 4-bit
    // indices.
    bitsPerPlane = 1;
    planes = 4;
  } else if (b.bitsPerPixel() == 24) {
    planes = 3;
  }
  const int32_t w = b.width(), h = b.height();
  // Plane lines are rounded up to an even byte count: width 13 at 1 bit gives 2 bytes, and width
  // 641 at 8 bits gives 642.
  uint16_t bytesPerLine = static_cast<uint16_t>((static_cast<int64_t>(w) * bitsPerPlane + 7) / 8);
  if (bytesPerLine & 1) ++bytesPerLine;
  // The header stores the right and bottom edges in 16 bits.
  if (w > 65535 || h > 65535) fail(kErrWrite, QStringLiteral("PCX: picture too large"));
  std::vector<uint8_t> out;
  ByteWriter wr(out, true);
  // The header starts with the PCX mark, version 5 and encoding 1, so every line below is
  // RLE-compressed.
  wr.u8(0x0A);
  wr.u8(5);
  wr.u8(1);
  wr.u8(static_cast<uint8_t>(bitsPerPlane));
  // The origin is 0,0, so xmax = w − 1 and ymax = h − 1 give back the width and height on reading.
  wr.u16(0);
  wr.u16(0);
  wr.u16(static_cast<uint16_t>(w - 1));
  wr.u16(static_cast<uint16_t>(h - 1));
  // A DPI that does not fit in 16 bits is written as 0, which the decoder treats as no resolution.
  wr.u16(static_cast<uint16_t>(b.resolutionX > 0 && b.resolutionX < 65536 ? b.resolutionX : 0));
  wr.u16(static_cast<uint16_t>(b.resolutionY > 0 && b.resolutionY < 65536 ? b.resolutionY : 0));
  // A 1-bit page names its two colours black and white in the header: readers that take the
  // header's colours for such a page otherwise showed the paper as the EGA table's dark blue.
  for (int i = 0; i < 16; ++i) {
    // A 4-bit page writes its own colours, with missing entries taken from kEga; a 1-bit page
    // writes black and white into slots 0 and 1; every other slot comes from kEga.
    const QRgb c = b.bitsPerPixel() == 4 && static_cast<std::size_t>(i) < b.palette().size() ? b.palette()[static_cast<std::size_t>(i)]
                   : b.bitsPerPixel() == 1 && i < 2                                           ? (i == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                                                                                              : kEga[i];
    wr.u8(static_cast<uint8_t>(qRed(c)));
    wr.u8(static_cast<uint8_t>(qGreen(c)));
    wr.u8(static_cast<uint8_t>(qBlue(c)));
  }
  // After the reserved byte come the plane count, the line length and a palette kind of 2 for gray
  // 8-bit pages (1 otherwise), then zeros up to 128 bytes.
  wr.u8(0);
  wr.u8(static_cast<uint8_t>(planes));
  wr.u16(bytesPerLine);
  wr.u16(b.bitsPerPixel() == 8 && b.isGray() ? 2 : 1);
  while (out.size() < 128) out.push_back(0);
  // One buffer holds all planes of a line; it is cleared for each line so that padding and unset
  // bits are zero.
  std::vector<uint8_t> line(static_cast<std::size_t>(bytesPerLine) * planes);
  for (int32_t y = 0; y < h; ++y) {
    std::fill(line.begin(), line.end(), 0);
    const uint8_t* s = b.row(y);
    if (b.bitsPerPixel() == 4) {
      for (int32_t x = 0; x < w; ++x) {
        // Each set bit p of the index goes into plane p: index 5 at x = 10 sets mask 0x20 in byte
        // 1 of planes 0 and 2.
        const uint32_t v = b.index(x, y);
        for (int p = 0; p < 4; ++p)
          if (v & (1u << p)) line[static_cast<std::size_t>(p) * bytesPerLine + static_cast<std::size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    } else if (b.bitsPerPixel() == 24) {
      for (int32_t x = 0; x < w; ++x) {
        // The row's blue, green, red bytes go to the red, green and blue planes in that order.
        line[static_cast<std::size_t>(x)] = s[x * 3 + 2];
        line[static_cast<std::size_t>(bytesPerLine) + static_cast<std::size_t>(x)] = s[x * 3 + 1];
        line[2 * static_cast<std::size_t>(bytesPerLine) + static_cast<std::size_t>(x)] = s[x * 3];
      }
    } else {
      // 1-bit and 8-bit rows are already packed as one plane, so they are copied as they are; the
      // padding byte stays zero.
      std::memcpy(line.data(), s, static_cast<std::size_t>((static_cast<int64_t>(w) * bitsPerPlane + 7) / 8));
    }
    // Each plane is compressed on its own, so no run crosses a plane boundary.
    for (int p = 0; p < planes; ++p) rleLine(out, line.data() + static_cast<std::size_t>(p) * bytesPerLine, bytesPerLine);
  }
  // The trailing 0x0C and 768 palette bytes (missing entries black) form the block the decoder
  // looks for 769 bytes before the end.
  if (b.bitsPerPixel() == 8) {
    out.push_back(0x0C);
    for (std::size_t i = 0; i < 256; ++i) {
      const QRgb c = i < b.palette().size() ? b.palette()[i] : qRgb(0, 0, 0);
      out.push_back(static_cast<uint8_t>(qRed(c)));
      out.push_back(static_cast<uint8_t>(qGreen(c)));
      out.push_back(static_cast<uint8_t>(qBlue(c)));
    }
  }
  return out;
}

namespace {

// A page occupies the bytes from start up to, but not including, end.
struct DcxPage {
  uint64_t start, end;
};

// Where each page of a DCX file lies, from its page table (head: the file's first bytes, at least
// the table) and the file's size.
std::vector<DcxPage> dcxPageTable(std::span<const uint8_t> head, uint64_t fileSize) {
  // Reads offsets until a zero or kDcxMaxPages entries. tableEnd counts the table with its end
  // mark, so 3 pages give 20. Each page ends where the next one starts, and the last ends at the
  // end of the file. Pages are refused if they overlap the table, start past the end, or are empty
  // or out of order.
  ByteReader r(head, "DCX");
  if (r.u32le() != kDcxMagic) r.damaged("not a DCX file");
  std::vector<uint32_t> offsets;
  for (int i = 0; i < kDcxMaxPages; ++i) {
    const uint32_t off = r.u32le();
    if (off == 0) break;
    offsets.push_back(off);
  }
  const uint64_t tableEnd = 4 + 4 * static_cast<uint64_t>(offsets.size() + 1);
  std::vector<DcxPage> pages;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const uint64_t start = offsets[i];
    const uint64_t end = i + 1 < offsets.size() ? offsets[i + 1] : fileSize;
    if (start < tableEnd || start >= fileSize || end > fileSize || end <= start) r.damaged("bad page offset");
    pages.push_back({start, end});
  }
  return pages;
}

}  // namespace

std::vector<std::span<const uint8_t>> dcxPages(std::span<const uint8_t> data) {
  std::vector<std::span<const uint8_t>> pages;
  // The page spans point into data, so data must outlive them.
  for (const DcxPage& p : dcxPageTable(data, data.size()))
    pages.push_back(data.subspan(static_cast<std::size_t>(p.start), static_cast<std::size_t>(p.end - p.start)));
  return pages;
}

namespace {

// Views the array's bytes without copying; the view is valid only while the array lives.
std::span<const uint8_t> bytesOf(const QByteArray& a) { return {reinterpret_cast<const uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())}; }

// The page table of a DCX file on disk.
std::vector<DcxPage> dcxFileTable(const HeldFile& file) {
  // The first kDcxHeaderBytes cover the largest table a DCX may hold.
  return dcxPageTable(bytesOf(file.read(0, kDcxHeaderBytes)), static_cast<uint64_t>(file.size()));
}

QByteArray pageBytes(const HeldFile& file, const DcxPage& p) {
  return file.read(static_cast<int64_t>(p.start), static_cast<int64_t>(p.end - p.start));
}

// The reader of a DCX file held open: its page table read once, a page read by its bytes alone.
class DcxReader final : public PageReader {
 public:
  // The page table is read once here, and a file with no pages is refused.
  explicit DcxReader(const HeldFile& file) : PageReader(file), table_(dcxFileTable(file)) {
    if (table_.empty()) fail(kErrDamaged, QStringLiteral("DCX: %1 holds no page").arg(file.path()));
  }
  const FormatEntry& entry() const override { return *formatEntry(kFormatDcx); }
  int32_t pageCount() const override { return static_cast<int32_t>(table_.size()); }
  // Pages are numbered from 1. The temporary array from pageBytes lives until decodePcxAs returns,
  // since both are in one expression.
  Decoded page(int32_t page) const override {
    if (page < 1 || page > pageCount()) fail(kErrBadPage, QStringLiteral("DCX: page %1 does not exist (%2 pages)").arg(page).arg(pageCount()));
    Decoded d;
    d.format = kFormatDcx;
    d.bitmap = decodePcxAs(bytesOf(pageBytes(file(), table_[static_cast<std::size_t>(page - 1)])), "DCX");
    return d;
  }
  PageNature nature(int32_t) const override { return {kFormatDcx, 0, 0}; }

 private:
  std::vector<DcxPage> table_;
};

}  // namespace

std::unique_ptr<const PageReader> dcxReader(const HeldFile& file) { return std::make_unique<DcxReader>(file); }

int32_t dcxPageCount(std::span<const uint8_t> data) { return static_cast<int32_t>(dcxPages(data).size()); }

// Every page's range is checked before the requested page is decoded.
Bitmap decodeDcx(std::span<const uint8_t> data, int32_t page) {
  const auto pages = dcxPages(data);
  if (page < 1 || page > static_cast<int32_t>(pages.size()))
    fail(kErrBadPage, QStringLiteral("DCX: page %1 does not exist (%2 pages)").arg(page).arg(pages.size()));
  return decodePcxAs(pages[static_cast<std::size_t>(page - 1)], "DCX");
}

std::vector<uint8_t> encodeDcx(const std::vector<std::vector<uint8_t>>& pcxPages) {
  if (pcxPages.size() > static_cast<std::size_t>(kDcxMaxPages)) fail(kErrWrite, QStringLiteral("DCX: at most 1023 pages"));
  std::vector<uint8_t> out;
  ByteWriter w(out, true);
  w.u32(kDcxMagic);
  // The first page follows a table sized for exactly these pages: pages of 500 and 700 bytes get
  // offsets 16 and 516, then the zero mark.
  uint64_t at = 4 + 4 * (pcxPages.size() + 1);
  for (const auto& p : pcxPages) {
    // Each offset must fit the table's 32 bits.
    if (at > 0xFFFFFFFFu) fail(kErrWrite, QStringLiteral("DCX: file too large"));
    w.u32(static_cast<uint32_t>(at));
    at += p.size();
  }
  w.u32(0);
  for (const auto& p : pcxPages) w.bytes(p.data(), p.size());
  return out;
}

namespace {

// The header with room for a full page table first, the pages as they come, the table at the end:
// no page is held back or read again.
class DcxPageWriter final : public PageWriter {
 public:
  // A zeroed header with room for a full table goes first, so pages can be written in order; at_
  // is the file offset of the next page.
  DcxPageWriter(int fd, QString path) : fd_(fd), path_(std::move(path)) {
    std::vector<uint8_t> header(kDcxHeaderBytes, 0);
    writeAllTo(fd_, header, path_);
    at_ = kDcxHeaderBytes;
  }
  PageNature addPage(const Bitmap& page, const SaveOptions&) override {
    if (offsets_.size() >= static_cast<std::size_t>(kDcxMaxPages))
      fail(kErrWrite, QStringLiteral("DCX files hold at most %1 pages: %2 cannot take more").arg(kDcxMaxPages).arg(path_));
    // The offset is recorded only after the page's bytes have been written.
    const std::vector<uint8_t> bytes = encodePcx(page);
    if (at_ + bytes.size() > 0xFFFFFFFFu) fail(kErrWrite, QStringLiteral("DCX: %1 would pass 4 GB, more than a DCX file can hold").arg(path_));
    writeAllTo(fd_, bytes, path_);
    offsets_.push_back(static_cast<uint32_t>(at_));
    at_ += bytes.size();
    return {kFormatDcx, 0, 0};
  }
  // The table is written at offset 0 with pwrite, and unused slots stay zero. Until this runs, the
  // magic is zero and the file does not read as DCX.
  void finish() override {
    std::vector<uint8_t> table;
    ByteWriter w(table, true);
    w.u32(kDcxMagic);
    for (uint32_t o : offsets_) w.u32(o);
    w.u32(0);
    std::size_t done = 0;
    while (done < table.size()) {
      const ssize_t n = ::pwrite(fd_, table.data() + done, table.size() - done, static_cast<off_t>(done));
      // Interrupted writes are retried, and partial writes continue from where they stopped; a
      // zero-byte write is reported as ENOSPC.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) rt::raiseWriting(path_, n < 0 ? errno : ENOSPC);
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  QString path_;
  uint64_t at_ = 0;
  std::vector<uint32_t> offsets_;
};

}  // namespace

std::unique_ptr<PageWriter> dcxWriter(int fd, const QString& path, const SaveOptions&) { return std::make_unique<DcxPageWriter>(fd, path); }

}  // namespace img
