#pragma once
// TIFF files written and read straight through the TIFF library, not through the program's codecs:
// pages of kinds the program reads but never writes itself (16-bit samples, transparency, CMYK,
// JPEG data in chosen colour samplings, tiles, separate planes), and what a file holds, told by the
// library alone (the stored data of each page, its tags, its pixels as the library decodes them).
#include <QFile>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <tiffio.h>
#include <vector>

namespace testsupport {

struct TiffPageSpec {
  const char* what;
  uint32_t width = 40, height = 30;
  uint16_t bitsPerSample = 8, samplesPerPixel = 3, photometric = PHOTOMETRIC_RGB, compression = COMPRESSION_LZW;
  uint16_t extraSamples = 0;  // samples beyond the colours: associated alpha
  bool tiled = false;
  bool separatePlanes = false;
  uint16_t subsampleAcross = 1, subsampleDown = 1;  // JPEG in YCbCr
  int jpegQuality = 92;
  uint32_t seed = 1;  // the pattern of its samples
};

// The samples of a page: ramps that differ in every sample's low byte, so a page that loses
// precision or a channel shows it, and smooth enough that JPEG data keeps them well.
inline std::vector<uint8_t> tiffSamples(const TiffPageSpec& p) {
  const uint32_t samples = p.samplesPerPixel;
  const uint32_t bytes = p.bitsPerSample == 16 ? 2 : 1;
  std::vector<uint8_t> data;
  if (p.bitsPerSample == 1) {
    const uint32_t row = (p.width + 7) / 8;
    data.assign(static_cast<std::size_t>(row) * p.height, 0);
    for (uint32_t y = 0; y < p.height; ++y)
      for (uint32_t x = 0; x < p.width; ++x)
        if (((x / 3 + y / 2 + p.seed) % 3) == 0) data[y * row + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return data;
  }
  data.resize(static_cast<std::size_t>(p.width) * p.height * samples * bytes);
  std::size_t at = 0;
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x)
      for (uint32_t s = 0; s < samples; ++s) {
        // Alpha stays high enough that every colour still shows.
        const bool alpha = s >= samples - p.extraSamples;
        const uint32_t ramp = s % 3 == 0 ? x * 50000 / p.width : s % 3 == 1 ? y * 50000 / p.height : (x + y) * 50000 / (p.width + p.height);
        uint32_t v = alpha ? 40000 + x * 15000 / p.width + y * 8000 / p.height
                           : ramp + s * 2000 + p.seed * 331 + (x * 7 + y * 13) % 61;
        if (p.compression == COMPRESSION_JPEG) v = std::min<uint32_t>(255, x * 150 / p.width + s * 25 + y * 60 / p.height) * 257;
        if (bytes == 2) {
          const uint16_t w = static_cast<uint16_t>(v);
          std::memcpy(&data[at], &w, 2);
          at += 2;
        } else {
          data[at++] = static_cast<uint8_t>(v >> 8);
        }
      }
  return data;
}

// Writes the pages into one file, in the byte order asked; false when the library refused.
inline bool writeTiffPages(const QString& path, const std::vector<TiffPageSpec>& pages, bool bigEndian = false) {
  TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), bigEndian ? "wb" : "wl");
  if (!t) return false;
  bool ok = true;
  for (const TiffPageSpec& p : pages) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bitsPerSample);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.samplesPerPixel);
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, p.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 200.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (p.extraSamples) {
      std::vector<uint16_t> kinds(p.extraSamples, EXTRASAMPLE_UNASSALPHA);
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, p.extraSamples, kinds.data());
    }
    if (p.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    if (p.compression == COMPRESSION_JPEG) {
      TIFFSetField(t, TIFFTAG_JPEGQUALITY, p.jpegQuality);
      if (p.samplesPerPixel == 3) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, p.subsampleAcross, p.subsampleDown);
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      } else {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
      }
    } else {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
    }
    if (p.compression == COMPRESSION_LZW || p.compression == COMPRESSION_ADOBE_DEFLATE)
      TIFFSetField(t, TIFFTAG_PREDICTOR, p.bitsPerSample >= 8 ? PREDICTOR_HORIZONTAL : PREDICTOR_NONE);
    const std::vector<uint8_t> data = tiffSamples(p);
    const uint32_t planes = p.separatePlanes ? p.samplesPerPixel : 1;
    const uint32_t perPixel = p.separatePlanes ? 1 : p.samplesPerPixel;
    const uint32_t sampleBytes = p.bitsPerSample == 16 ? 2 : 1;
    const std::size_t rowBytes =
        p.bitsPerSample == 1 ? (p.width + 7) / 8 : static_cast<std::size_t>(p.width) * perPixel * sampleBytes;
    // The rows of one plane, taken from the interleaved samples.
    auto planeRow = [&](uint32_t plane, uint32_t y) {
      std::vector<uint8_t> row(rowBytes);
      if (planes == 1) {
        std::memcpy(row.data(), &data[y * rowBytes], rowBytes);
      } else {
        for (uint32_t x = 0; x < p.width; ++x)
          std::memcpy(&row[x * sampleBytes], &data[(static_cast<std::size_t>(y) * p.width + x) * p.samplesPerPixel * sampleBytes + plane * sampleBytes],
                      sampleBytes);
      }
      return row;
    };
    if (p.tiled) {
      const uint32_t tw = 16, th = 16;
      TIFFSetField(t, TIFFTAG_TILEWIDTH, tw);
      TIFFSetField(t, TIFFTAG_TILELENGTH, th);
      const std::size_t tileRow = static_cast<std::size_t>(tw) * perPixel * sampleBytes;
      for (uint32_t plane = 0; plane < planes && ok; ++plane)
        for (uint32_t ty = 0; ty < p.height && ok; ty += th)
          for (uint32_t tx = 0; tx < p.width && ok; tx += tw) {
            std::vector<uint8_t> tile(tileRow * th, 0);
            for (uint32_t y = 0; y < th && ty + y < p.height; ++y) {
              const std::vector<uint8_t> row = planeRow(plane, ty + y);
              const std::size_t from = static_cast<std::size_t>(tx) * perPixel * sampleBytes;
              const std::size_t n = std::min(tileRow, row.size() - from);
              std::memcpy(&tile[y * tileRow], &row[from], n);
            }
            ok = TIFFWriteTile(t, tile.data(), tx, ty, 0, static_cast<uint16_t>(plane)) >= 0;
          }
    } else {
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.compression == COMPRESSION_JPEG ? 16u : 8u);
      for (uint32_t plane = 0; plane < planes && ok; ++plane)
        for (uint32_t y = 0; y < p.height && ok; ++y) {
          std::vector<uint8_t> row = planeRow(plane, y);
          ok = TIFFWriteScanline(t, row.data(), y, static_cast<uint16_t>(plane)) >= 0;
        }
    }
    ok = ok && TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return ok;
}

// What the library tells of one page of a file: its stored data piece by piece, the tags that say
// what the data is, and its pixels as the library's own reader gives them (RGBA).
struct TiffPageSeen {
  bool read = false;
  std::vector<std::vector<uint8_t>> pieces;
  uint16_t bitsPerSample = 0, samplesPerPixel = 0, photometric = 0, compression = 0, extraSamples = 0, planar = 0;
  uint16_t subsampleAcross = 0, subsampleDown = 0;
  bool tiled = false, bigEndian = false;
  std::vector<uint8_t> jpegTables;
  std::vector<uint8_t> annotation;  // the program's private tag
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> rgba;       // empty where the library's reader takes no such page

  // The pixels as the library decodes them, as opaque colour; null where it does not.
  QImage picture() const {
    if (rgba.size() != static_cast<std::size_t>(width) * height || rgba.empty()) return QImage();
    QImage out(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t p = rgba[static_cast<std::size_t>(y) * width + x];
        out.setPixel(static_cast<int>(x), static_cast<int>(y), qRgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)));
      }
    return out;
  }
};

inline TiffPageSeen seeTiffPage(const QString& path, int page, uint32_t annotationTag = 65000) {
  TiffPageSeen s;
  TIFFSetWarningHandler(nullptr);
  TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (!t) return s;
  if (TIFFSetDirectory(t, static_cast<tdir_t>(page - 1))) {
    s.read = true;
    s.tiled = TIFFIsTiled(t);
    s.bigEndian = TIFFIsBigEndian(t);
    const uint32_t n = s.tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    for (uint32_t k = 0; k < n; ++k) {
      std::vector<uint8_t> piece(static_cast<std::size_t>(TIFFGetStrileByteCount(t, k)));
      const auto size = static_cast<tmsize_t>(piece.size());
      if ((s.tiled ? TIFFReadRawTile(t, k, piece.data(), size) : TIFFReadRawStrip(t, k, piece.data(), size)) != size) piece.clear();
      s.pieces.push_back(std::move(piece));
    }
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &s.bitsPerSample);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &s.samplesPerPixel);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &s.planar);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &s.photometric);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &s.compression);
    uint16_t* kinds = nullptr;
    TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &s.extraSamples, &kinds);
    if (s.photometric == PHOTOMETRIC_YCBCR) TIFFGetFieldDefaulted(t, TIFFTAG_YCBCRSUBSAMPLING, &s.subsampleAcross, &s.subsampleDown);
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(t, TIFFTAG_JPEGTABLES, &count, &data) && data)
      s.jpegTables.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + count);
    if (TIFFGetField(t, annotationTag, &count, &data) && data)
      s.annotation.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + count);
    uint32_t& w = s.width;
    uint32_t& h = s.height;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    char why[1024];
    if (TIFFRGBAImageOK(t, why)) {
      s.rgba.resize(static_cast<std::size_t>(w) * h);
      if (!TIFFReadRGBAImageOriented(t, w, h, s.rgba.data(), ORIENTATION_TOPLEFT, 0)) s.rgba.clear();
    }
  }
  TIFFClose(t);
  return s;
}

// Whether two pages are stored alike: the same data piece by piece and the same tags that tell what
// it is (their layers aside), so the same pixels as the library decodes them.
inline ::testing::AssertionResult sameStoredPage(const TiffPageSeen& a, const TiffPageSeen& b) {
  if (!a.read || !b.read) return ::testing::AssertionFailure() << "a page the library cannot read";
  auto differs = [](const char* what) { return ::testing::AssertionFailure() << "the " << what << " differ"; };
  if (a.pieces != b.pieces) return differs("stored pieces");
  if (a.bitsPerSample != b.bitsPerSample || a.samplesPerPixel != b.samplesPerPixel || a.extraSamples != b.extraSamples)
    return differs("samples");
  if (a.photometric != b.photometric || a.compression != b.compression || a.jpegTables != b.jpegTables) return differs("codings");
  if (a.planar != b.planar || a.tiled != b.tiled || a.subsampleAcross != b.subsampleAcross || a.subsampleDown != b.subsampleDown)
    return differs("layouts");
  if (a.rgba != b.rgba) return differs("decoded pixels");
  return ::testing::AssertionSuccess();
}

// A private tag of the kind scanners and archives add, known to a handle of the library as a writer
// of such files registers it.
constexpr uint32_t kPrivateTag = 65100;
inline void knowPrivateTag(TIFF* t) {
  static const TIFFFieldInfo info[] = {
      {kPrivateTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1, const_cast<char*>("Private")}};
  TIFFMergeFieldInfo(t, info, 1);
}

inline int tiffPageCount(const QString& path) {
  TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (!t) return 0;
  const int n = static_cast<int>(TIFFNumberOfDirectories(t));
  TIFFClose(t);
  return n;
}

}  // namespace testsupport
