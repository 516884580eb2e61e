// TIFF pages decoded: the rows of plain pages strip by strip, every other kind through the
// library's own reader, and what a page's directory says of it.
#include "controls/imaging/formats/tiff_handles.h"
#include "controls/imaging/formats/fax_strip.h"
#include "controls/imaging/formats/tiff_kind.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace img::tiff {

namespace {

// Reads the rows of a stripped, contiguous page of 1, 4 or 8 bits per sample (one sample) or
// 8-bit RGB into the bitmap, strip by strip.
bool readStrips(TIFF* t, Bitmap& b, int spp) {
  // Tiled pages return false so the caller falls back to the RGBA reader.
  if (TIFFIsTiled(t)) return false;
  const tmsize_t lineBytes = TIFFScanlineSize(t);
  const int32_t w = b.width(), h = b.height();
  // The row size the bitmap holds, e.g. 1700 pixels at 1 bit gives (1700+7)/8 = 213 bytes; a
  // library scanline of any other size (extra samples, other bit depths) makes the page fall back.
  const tmsize_t expect = spp == 3 ? static_cast<tmsize_t>(w) * 3
                                   : static_cast<tmsize_t>((static_cast<int64_t>(w) * b.bitsPerPixel() + 7) / 8);
  if (lineBytes != expect) return false;
  uint32_t rowsPerStrip = 0;
  // A missing or zero rows-per-strip means the whole page is one strip; clamping to h keeps the
  // buffer no larger than the page.
  if (!TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) || rowsPerStrip == 0) rowsPerStrip = h;
  rowsPerStrip = std::min<uint32_t>(rowsPerStrip, static_cast<uint32_t>(h));
  const tmsize_t stripBytes = lineBytes * static_cast<tmsize_t>(rowsPerStrip);
  std::vector<uint8_t> buf(static_cast<std::size_t>(stripBytes));
  const uint32_t strips = TIFFNumberOfStrips(t);
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  // Fax-coded 1-bit pages go through decodeFaxStrip, which gives how many whole rows it decoded,
  // so a break in the data can be named by row.
  const bool fax = spp == 1 && b.bitsPerPixel() == 1 && isFaxCompression(compression);
  for (uint32_t s = 0; s < strips; ++s) {
    const int64_t y0 = static_cast<int64_t>(s) * rowsPerStrip;
    if (y0 >= h) break;
    const int64_t rows = std::min<int64_t>(rowsPerStrip, h - y0);
    if (fax) {
      const int64_t whole = decodeFaxStrip(t, s, buf.data(), lineBytes, rows, static_cast<uint32_t>(w));
      if (whole < 0) damaged(QStringLiteral("a strip cannot be decoded"));
      // E.g. rowsPerStrip 100, strip 2 (y0 = 200) and 37 whole rows give "breaks off at row 238".
      if (whole < rows) damaged(QStringLiteral("its fax data breaks off at row %1 of %2").arg(y0 + whole + 1).arg(h));
    } else {
      // Cleared first, so rows a short strip does not fill stay zero instead of holding the
      // previous strip's data.
      std::memset(buf.data(), 0, buf.size());
      // Asks for exactly the strip's rows, fewer in the last strip when h is not a multiple of
      // rowsPerStrip.
      if (TIFFReadEncodedStrip(t, s, buf.data(), lineBytes * rows) < 0) damaged(QStringLiteral("a strip cannot be decoded"));
    }
    for (int64_t r = 0; r < rows; ++r) {
      uint8_t* d = b.row(static_cast<int32_t>(y0 + r));
      const uint8_t* src = buf.data() + r * lineBytes;
      // The 24-bit bitmap holds blue first, so each RGB triple is reversed, matching the RGBA path
      // below.
      if (spp == 3) {
        for (int32_t x = 0; x < w; ++x) {
          d[x * 3] = src[x * 3 + 2];
          d[x * 3 + 1] = src[x * 3 + 1];
          d[x * 3 + 2] = src[x * 3];
        }
      } else {
        // Samples are copied as stored; the palette set from pagePalette gives them their colours.
        std::memcpy(d, src, static_cast<std::size_t>(lineBytes));
      }
    }
  }
  return true;
}

}  // namespace

// The colours of the sample values of a grey or palette page of bps bits.
std::vector<QRgb> pagePalette(TIFF* t, uint16_t bps, uint16_t photometric) {
  // Grey pages get an ascending grey ramp, reversed for min-is-white so that value 0 is white.
  if (photometric != PHOTOMETRIC_PALETTE) {
    std::vector<QRgb> pal = grayPalette(bps);
    if (photometric == PHOTOMETRIC_MINISWHITE) std::reverse(pal.begin(), pal.end());
    return pal;
  }
  // One entry for each sample value; readCurrentPage only calls this with 1, 4 or 8 bits.
  const int n = 1 << bps;
  std::vector<QRgb> pal(static_cast<std::size_t>(n));
  uint16_t *r = nullptr, *g = nullptr, *bl = nullptr;
  if (!TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &bl)) damaged(QStringLiteral("palette page without a palette"));
  // Some writers store 8-bit values in the 16-bit palette.
  bool eight = true;
  // If every entry is at most 255 the values are taken as 8-bit, otherwise only their high byte is
  // used (0xFFFF becomes 255).
  for (int i = 0; i < n; ++i)
    if (r[i] > 255 || g[i] > 255 || bl[i] > 255) eight = false;
  for (int i = 0; i < n; ++i)
    pal[static_cast<std::size_t>(i)] = eight ? qRgb(r[i], g[i], bl[i]) : qRgb(r[i] >> 8, g[i] >> 8, bl[i] >> 8);
  return pal;
}

// What the directory the handle is on says of its page, without decoding its pixels.
PageNature natureOf(TIFF* t) {
  uint16_t bps = 1, spp = 1, comp = COMPRESSION_NONE, photometric = PHOTOMETRIC_MINISWHITE, extra = 0;
  uint16_t* extraKinds = nullptr;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &comp);
  // Same guess for a missing photometric tag as in refuseUnreadableTiffKind.
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
  PageNature n;
  n.code = codeForCompression(t, comp);
  // Extra samples of any kind are taken as transparency.
  if (extra > 0) n.extras |= kExtraTransparency;
  if (bps > 8) n.extras |= kExtraDeepSamples;
  if (photometric == PHOTOMETRIC_SEPARATED) n.extras |= kExtraCmyk;
  if (comp == COMPRESSION_JPEG || comp == COMPRESSION_OJPEG) n.flags |= kPageLossy;
  if (TIFFIsBigEndian(t)) n.flags |= kPageBigEndian;
  // Its data goes into a new file as it is wherever the library writes the compression: old-style
  // JPEG is read only.
  if (comp != COMPRESSION_OJPEG && TIFFIsCODECConfigured(comp)) n.flags |= kPageCopyable;
  judgeTags(t, n);
  // A compression that codeForCompression has no code for, but that is not none, is flagged as
  // another coding.
  if (n.code == kFormatTiff && comp != COMPRESSION_NONE) n.flags |= kPageOtherCoding;
  return n;
}

// The page the handle is on (page numbers it in messages).
Bitmap readCurrentPage(TIFF* t, int32_t page, int16_t* formatOut, StoredExtras* extras) {
  uint32_t w = 0, h = 0;
  uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG, comp = COMPRESSION_NONE;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h))
    damaged(QStringLiteral("page has no size"));
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &comp);
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  if (formatOut) *formatOut = codeForCompression(t, comp);
  // Both outputs are filled before any decoding, so they are set even when decoding later raises.
  if (extras) *extras = natureOf(t).extras;

  Bitmap b;
  bool done = false;
  const bool gray = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
  // Only single-sample 1, 4 or 8-bit contiguous grey or palette pages, and contiguous 8-bit RGB,
  // try the strip reader.
  if (spp == 1 && planar == PLANARCONFIG_CONTIG && (bps == 1 || bps == 4 || bps == 8) &&
      (gray || photometric == PHOTOMETRIC_PALETTE)) {
    b = Bitmap(w, h, bps);
    b.palette() = pagePalette(t, bps, photometric);
    done = readStrips(t, b, 1);
  } else if (spp == 3 && bps == 8 && planar == PLANARCONFIG_CONTIG && photometric == PHOTOMETRIC_RGB) {
    b = Bitmap(w, h, 24);
    done = readStrips(t, b, 3);
  }
  if (!done) {
    // Everything else (tiles, YCbCr, CMYK, 16-bit, separate planes, JPEG) through libtiff's RGBA reader.
    refuseUnreadableTiffKind(t);
    b = Bitmap(w, h, 24);
    std::vector<uint32_t> rgba;
    const uint64_t count = static_cast<uint64_t>(w) * h;
    rgba.resize(static_cast<std::size_t>(count));
    // JPEG pages in YCbCr are set to be converted to RGB by the library before the RGBA reader
    // sees them.
    if (comp == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR)
      TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    // Asks for top-left orientation so that row 0 of the buffer is the top row of the page.
    if (!TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0))
      damaged(QStringLiteral("page %1 cannot be decoded").arg(page));
    for (uint32_t y = 0; y < h; ++y) {
      uint8_t* d = b.row(static_cast<int32_t>(y));
      const uint32_t* s = rgba.data() + static_cast<std::size_t>(y) * w;
      for (uint32_t x = 0; x < w; ++x) {
        // Each packed pixel is split into blue, green and red bytes; alpha is dropped.
        d[x * 3] = static_cast<uint8_t>(TIFFGetB(s[x]));
        d[x * 3 + 1] = static_cast<uint8_t>(TIFFGetG(s[x]));
        d[x * 3 + 2] = static_cast<uint8_t>(TIFFGetR(s[x]));
      }
    }
    // Grey single-sample pages that took the RGBA path, such as 16-bit grey, end as 8-bit grey.
    if (gray && spp == 1) b = b.toGray8();
  }
  float xr = 0, yr = 0;
  uint16_t unit = RESUNIT_INCH;
  // Resolution is kept only when both axes are present; non-finite values become 0, and a unit
  // outside 1..3 becomes 1.
  if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(t, TIFFTAG_YRESOLUTION, &yr)) {
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    b.resolutionX = std::isfinite(xr) ? xr : 0;
    b.resolutionY = std::isfinite(yr) ? yr : 0;
    b.resolutionUnit = static_cast<int16_t>(unit >= 1 && unit <= 3 ? unit : 1);
  }
  b.annotation = pageAnnotation(t);
  return b;
}

}  // namespace img::tiff

namespace img {

int32_t tiffPageCount(std::span<const uint8_t> data) {
  tiff::Handle h;
  tiff::openMemory(h, data);
  // Counting walks every directory in the chain.
  return static_cast<int32_t>(TIFFNumberOfDirectories(h.t));
}

Bitmap decodeTiff(std::span<const uint8_t> data, int32_t page, int16_t* formatOut) {
  tiff::Handle h;
  tiff::openMemory(h, data);
  // The page by walking the chain (counting the pages only when the page is not there).
  if (page < 1 || page > tiff::kMaxPages || !TIFFSetDirectory(h.t, static_cast<tdir_t>(page - 1))) {
    const auto pages = static_cast<int32_t>(TIFFNumberOfDirectories(h.t));
    // A page number outside the counted pages is a bad page; a page that exists but cannot be set
    // is damage.
    if (page < 1 || page > pages) fail(kErrBadPage, QStringLiteral("TIFF: page %1 does not exist (%2 pages)").arg(page).arg(pages));
    tiff::damaged(QStringLiteral("page %1 cannot be read").arg(page));
  }
  return tiff::readCurrentPage(h.t, page, formatOut);
}

Bitmap decodeTiffFor(std::span<const uint8_t> data, const char* format) {
  // While naming lives, damage found in page 1 is reported as a file of format; the previous name
  // is restored on return.
  const tiff::NamedFormat naming(format);
  return decodeTiff(data, 1);
}

}  // namespace img
