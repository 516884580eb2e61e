// TIFF pages written: every page a directory of its own added to one open file, a page written anew
// in the compression its options give (one that holds its pixels), a stored page copied as it is
// (tiff_copy.cpp); and one page coded as group 4 in memory for the formats that embed such data.
#include "controls/imaging/formats/format_entry.h"
#include "controls/imaging/formats/tiff_handles.h"
#include "controls/imaging/formats/tiff_reader.h"
#include "platform/text/native_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace img::tiff {

namespace {

uint16_t libtiffCompression(int32_t c) {
  switch (c) {
    case kTiffCcittRle: return COMPRESSION_CCITTRLE;
    case kTiffG3:
    case kTiffG3_2D: return COMPRESSION_CCITTFAX3;
    case kTiffG4: return COMPRESSION_CCITTFAX4;
    case kTiffLzw: return COMPRESSION_LZW;
    case kTiffPackBits: return COMPRESSION_PACKBITS;
    case kTiffJpeg: return COMPRESSION_JPEG;
    case kTiffDeflate: return COMPRESSION_ADOBE_DEFLATE;
    case kTiffNone: return COMPRESSION_NONE;
    default: fail(kErrBadValue, QStringLiteral("TIFF: unknown compression %1").arg(c));
  }
}

bool isFax(int32_t c) { return c == kTiffCcittRle || c == kTiffG3 || c == kTiffG3_2D || c == kTiffG4; }

// A bilevel copy: index 1 is black when the palette's entry 1 is darker.
Bitmap toBilevel(const Bitmap& src) {
  if (src.bitsPerPixel() == 1) return src;
  Bitmap gray = src.toGray8();
  Bitmap out(src.width(), src.height(), 1);
  out.palette() = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
  for (int32_t y = 0; y < src.height(); ++y) {
    const uint8_t* s = gray.row(y);
    uint8_t* d = out.row(y);
    for (int32_t x = 0; x < src.width(); ++x)
      if (s[x] < 128) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  out.resolutionX = src.resolutionX;
  out.resolutionY = src.resolutionY;
  out.resolutionUnit = src.resolutionUnit;
  out.annotation = src.annotation;
  return out;
}

int luminance(QRgb c) { return qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114; }

bool isIdentityGray(const Bitmap& b, bool inverted) {
  const std::size_t n = std::size_t(1) << b.bitsPerPixel();
  if (b.palette().size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    int v = static_cast<int>(i * 255 / (n - 1));
    if (inverted) v = 255 - v;
    if (b.palette()[i] != qRgb(v, v, v)) return false;
  }
  return true;
}

}  // namespace

// oneStrip: every row in one strip (a fax page handed on as one stream of codes).
void writePage(TIFF* t, const Bitmap& src, const SaveOptions& o, bool oneStrip, const std::function<void(TIFF*)>& beside) {
  const int32_t comp = o.tiffCompression;
  Bitmap b;
  if (isFax(comp)) {
    b = toBilevel(src);
    // Fax pages are written white-is-zero; a palette with black first is flipped on the way.
    if (luminance(b.palette()[0]) < luminance(b.palette()[1])) {
      for (auto& byte : b.data()) byte = static_cast<uint8_t>(~byte);
      b.palette() = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
    } else {
      b.palette() = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
    }
  } else if (comp == kTiffJpeg) {
    b = (src.bitsPerPixel() <= 8 && src.isGray()) ? src.toGray8() : src.toColor24();
  } else {
    b = src;
  }
  const int bpp = b.bitsPerPixel();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(b.width()));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(b.height()));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, libtiffCompression(comp));
  std::vector<uint16_t> cmap;
  bool invertBits = false;
  if (bpp == 24) {
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    if (comp == kTiffJpeg) {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    } else {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    }
  } else {
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bpp);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    if (bpp == 1 && isIdentityGray(b, true)) {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    } else if (isIdentityGray(b, false)) {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else if (bpp == 1 && b.palette().size() >= 2 && b.palette()[0] == qRgb(0, 0, 0) && b.palette()[1] == qRgb(255, 255, 255)) {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else if (comp == kTiffJpeg) {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      const std::size_t n = std::size_t(1) << bpp;
      cmap.assign(n * 3, 0);
      for (std::size_t i = 0; i < n; ++i) {
        const QRgb c = i < b.palette().size() ? b.palette()[i] : qRgb(0, 0, 0);
        cmap[i] = static_cast<uint16_t>(qRed(c) * 257);
        cmap[n + i] = static_cast<uint16_t>(qGreen(c) * 257);
        cmap[2 * n + i] = static_cast<uint16_t>(qBlue(c) * 257);
      }
      TIFFSetField(t, TIFFTAG_COLORMAP, cmap.data(), cmap.data() + n, cmap.data() + 2 * n);
    }
  }
  (void)invertBits;
  if (comp == kTiffG3 || comp == kTiffG3_2D)
    TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, comp == kTiffG3_2D ? GROUP3OPT_2DENCODING : 0);
  if (comp == kTiffJpeg) {
    TIFFSetField(t, TIFFTAG_JPEGQUALITY, jpegQualityFor(o.jpegLuminance));
    if (bpp == 24) {
      // The colour sampling asked for; TIFF has no sampling of the rows alone, so that one keeps
      // every colour sample.
      const uint16_t across = o.jpegSubSampling == 1 || o.jpegSubSampling == 2 ? 2 : 1;
      const uint16_t down = o.jpegSubSampling == 2 ? 2 : 1;
      TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, across, down);
      TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
  }
  // Continuous tone (8-bit grey, colour) packs far better as differences between neighbours;
  // palette indices and bilevel pixels do not, so they are written as they are.
  if (comp == kTiffLzw || comp == kTiffDeflate) {
    uint16_t photometric = PHOTOMETRIC_PALETTE;
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool continuous = bpp == 24 || (bpp == 8 && photometric == PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PREDICTOR, continuous ? PREDICTOR_HORIZONTAL : PREDICTOR_NONE);
  }
  if (b.resolutionX > 0 && b.resolutionY > 0) {
    TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(b.resolutionX));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(b.resolutionY));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT,
                 static_cast<uint16_t>(b.resolutionUnit >= 1 && b.resolutionUnit <= 3 ? b.resolutionUnit : 1));
  }
  if (beside) beside(t);
  if (!src.annotation.empty())
    TIFFSetField(t, static_cast<ttag_t>(kAnnotationTag), static_cast<uint32_t>(src.annotation.size()), src.annotation.data());
  const uint32_t rps = oneStrip ? static_cast<uint32_t>(b.height())
                       : comp == kTiffJpeg ? std::max<uint32_t>(16, TIFFDefaultStripSize(t, 0) / 16 * 16)
                                           : TIFFDefaultStripSize(t, 0);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
  const std::size_t lineBytes = bpp == 24 ? static_cast<std::size_t>(b.width()) * 3
                                          : static_cast<std::size_t>((static_cast<int64_t>(b.width()) * bpp + 7) / 8);
  std::vector<uint8_t> line(lineBytes);
  for (int32_t y = 0; y < b.height(); ++y) {
    const uint8_t* s = b.row(y);
    if (bpp == 24) {
      for (int32_t x = 0; x < b.width(); ++x) {
        line[static_cast<std::size_t>(x) * 3] = s[x * 3 + 2];
        line[static_cast<std::size_t>(x) * 3 + 1] = s[x * 3 + 1];
        line[static_cast<std::size_t>(x) * 3 + 2] = s[x * 3];
      }
    } else {
      std::memcpy(line.data(), s, lineBytes);
    }
    if (TIFFWriteScanline(t, line.data(), static_cast<uint32_t>(y), 0) < 0)
      writeFailed(plat::pathFromNative(TIFFFileName(t)), QStringLiteral("a row of the page cannot be written"));
  }
  if (!TIFFWriteDirectory(t)) writeFailed(plat::pathFromNative(TIFFFileName(t)), QStringLiteral("the page cannot be written"));
}

// A compression that cannot hold a page gives way to one that keeps every pixel: fax codes hold
// black and white only (any other page takes LZW), JPEG greys and colours (black and white takes
// group 4, a palette LZW).
int32_t compressionHolding(PixelKind kind, int32_t c) {
  if (isFax(c) && kind != PixelKind::Bilevel) return kTiffLzw;
  if (c == kTiffJpeg && kind == PixelKind::Bilevel) return kTiffG4;
  if (c == kTiffJpeg && kind == PixelKind::Palette) return kTiffLzw;
  return c;
}

namespace {

// Every page a directory of its own, added to one open file: no page is read back or walked past.
class TiffPageWriter final : public PageWriter {
 public:
  TiffPageWriter(int fd, const QString& path, const SaveOptions& o) : path_(path), bigEndian_(o.tiffByteOrder == 1) {
    begin();
    std::string mode = "w";
    mode += bigEndian_ ? "b" : "l";
    if (o.bigTiff) mode += "8";
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    errno = 0;
    t_ = own < 0 ? nullptr : TIFFFdOpen(own, plat::nativePath(path).constData(), mode.c_str());
    if (!t_) {
      if (own >= 0) ::close(own);
      writeFailed(path, QStringLiteral("the file cannot be made"));
    }
  }
  ~TiffPageWriter() override {
    if (t_) TIFFClose(t_);
  }
  PageNature addPage(const Bitmap& page, const SaveOptions& o) override {
    return addPageOf(page, o, nullptr, 0);
  }
  PageNature addPageOf(const Bitmap& page, const SaveOptions& o, const HeldFile* origin, int32_t originPage) override {
    if (page.isNull()) fail(kErrNoImage, QStringLiteral("No picture to save"));
    begin();
    errno = 0;
    SaveOptions resolved = o;
    resolved.tiffCompression = compressionHolding(pixelKindOf(page), o.tiffCompression);
    // What the page's stored form held beside its picture goes with it, read from that page as the
    // file that was opened stores it. Asked to, it never goes without it: a file another program
    // wrote into since no longer holds it, and nothing is written (a save that lets those tags go
    // asked first, and hands no origin).
    const Reader* from = origin ? readerOf(*origin) : nullptr;
    if (from && !origin->unchanged())
      fail(kErrDamaged, changedWhileOpenText(origin->path()) +
                            QStringLiteral(" Its page %1 cannot be written with its tags. Nothing was saved.").arg(originPage));
    bool beside = false;
    if (from) {
      Handle in;
      from->openPage(originPage, in, true);
      const SubDirectories dirs = writeSubDirectories(*from, originPage, in.t, t_, path_);
      const bool colours = sameColours(in.t, page);
      writePage(t_, page, resolved, false,
                [&](TIFF* out) { beside = copyTags(in.t, out, Carry::BesideData, colours, dirs, originPage, path_); });
    } else {
      writePage(t_, page, resolved);
    }
    PageNature n;
    n.code = tiffFormatFor(static_cast<TiffCompression>(resolved.tiffCompression));
    n.extras = beside ? kExtraTiffTags : 0;
    n.flags = static_cast<uint8_t>(kPageCopyable | (resolved.tiffCompression == kTiffJpeg ? kPageLossy : 0) |
                                   (bigEndian_ ? kPageBigEndian : 0));
    return n;
  }
  PageNature copyPage(const HeldFile& file, int32_t page, const PageNature&, const std::vector<uint8_t>& layer) override {
    // Only a TIFF file holds its pages as TIFF pages; whether this one goes over as it is stored is
    // the format's one rule, asked of the page as its file stores it.
    const Reader* from = readerOf(file);
    if (!from || !copiesAsStored(from->nature(page), bigEndian_)) return {};
    begin();
    errno = 0;
    return copyStoredPage(t_, path_, *from, page, layer, bigEndian_, strip_);
  }
  void finish() override {
    errno = 0;
    if (!TIFFFlush(t_)) writeFailed(path_, QStringLiteral("the file cannot be completed"));
    TIFFClose(t_);
    t_ = nullptr;
  }

 private:
  QString path_;
  bool bigEndian_;
  TIFF* t_ = nullptr;
  std::vector<uint8_t> strip_;  // a stored page's data on its way, one strip at a time
};

}  // namespace

}  // namespace img::tiff

namespace img {

std::unique_ptr<PageWriter> tiffWriter(int fd, const QString& path, const SaveOptions& o) {
  return std::make_unique<tiff::TiffPageWriter>(fd, path, o);
}

namespace {

// A TIFF written into memory.
struct MemOut {
  std::vector<uint8_t> d;
  uint64_t pos = 0;
};
tmsize_t outWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemOut*>(h);
  if (n < 0) return -1;
  if (m->pos + static_cast<uint64_t>(n) > m->d.size()) m->d.resize(static_cast<std::size_t>(m->pos + static_cast<uint64_t>(n)));
  std::memcpy(m->d.data() + m->pos, buf, static_cast<std::size_t>(n));
  m->pos += static_cast<uint64_t>(n);
  return n;
}
toff_t outSize(thandle_t h) { return static_cast<MemOut*>(h)->d.size(); }

}  // namespace

std::vector<uint8_t> encodeFaxG4(const Bitmap& page) {
  tiff::begin();
  MemOut out;
  TIFF* t = TIFFClientOpen("memory", "wl", &out, tiff::memoryRead<MemOut>, outWrite, tiff::memorySeek<MemOut>, tiff::noClose, outSize,
                           tiff::noMap, tiff::noUnmap);
  if (!t) fail(kErrWrite, QStringLiteral("Group 4 data cannot be made"));
  SaveOptions o;
  o.tiffCompression = kTiffG4;
  Bitmap plain = page;
  plain.annotation.clear();
  plain.resolutionX = plain.resolutionY = 0;
  try {
    tiff::writePage(t, plain, o, true);
  } catch (...) {
    TIFFClose(t);
    throw;
  }
  TIFFClose(t);
  tiff::Handle h;
  tiff::openMemory(h, out.d);
  uint64_t* counts = nullptr;
  if (!TIFFGetField(h.t, TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts) fail(kErrWrite, QStringLiteral("Group 4 data cannot be made"));
  std::vector<uint8_t> codes(static_cast<std::size_t>(counts[0]));
  if (TIFFReadRawStrip(h.t, 0, codes.data(), static_cast<tmsize_t>(codes.size())) != static_cast<tmsize_t>(codes.size()))
    fail(kErrWrite, QStringLiteral("Group 4 data cannot be made"));
  return codes;
}

}  // namespace img
