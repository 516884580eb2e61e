// TIFF: many pages, every depth, and a compression of its own for each page; the annotation layer
// of a page travels in a private tag. Long files are read through the file, a page by its offset.
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

int16_t sniff(std::span<const uint8_t> h, const QString&) {
  if (h.size() < 4) return kFormatNone;
  const bool little = h[0] == 'I' && h[1] == 'I' && (h[2] == 42 || h[2] == 43) && h[3] == 0;
  const bool big = h[0] == 'M' && h[1] == 'M' && h[2] == 0 && (h[3] == 42 || h[3] == 43);
  return little || big ? kFormatTiff : kFormatNone;
}

Decoded decode(std::span<const uint8_t> data, int32_t page) {
  Decoded d;
  d.format = kFormatTiff;
  d.bitmap = decodeTiff(data, page, &d.format);
  return d;
}

Decoded readPage(const QString& path, int32_t page) {
  Decoded d;
  d.format = kFormatTiff;
  d.bitmap = readTiffFile(path, page, &d.format);
  return d;
}

Decoded readPageForDisplay(const QString& path, int32_t page, int maxSide, int32_t& fullW, int32_t& fullH) {
  Decoded d;
  d.format = kFormatTiff;
  d.bitmap = readTiffFileReduced(path, page, maxSide, &d.format, &fullW, &fullH);
  return d;
}

const FileReading kFile{readTiffDocument, readPage, readPageForDisplay, tiffFilePageCount};

}  // namespace

const FormatEntry& tiff() {
  static const FormatEntry e{
      .name = "TIFF",
      .extensions = "tif tiff",
      .codes = {{kFormatTiff, "TIF - Uncompressed", kTiffNone},
                {kFormatTiffCcittRle, "TIF - CCITT Run Length Encoded", kTiffCcittRle},
                {kFormatTiffG3, "TIF - CCITT Group 3 Fax (1D)", kTiffG3},
                {kFormatTiffG4, "TIF - CCITT Group 4 Fax", kTiffG4},
                {kFormatTiffLzw, "TIF - LZW Compressed", kTiffLzw},
                {kFormatTiffPackBits, "TIF - Pack Bits Compressed", kTiffPackBits},
                {kFormatTiffJpeg, "TIF - JPEG Compressed", kTiffJpeg},
                {kFormatTiffDeflate, "TIF - Deflate Compressed", kTiffDeflate},
                {kFormatTiffG3_2D, "TIF - CCITT Group 3 Fax (2D)", kTiffG3_2D}},
      .sniff = sniff,
      .decode = decode,
      .pageCount = tiffPageCount,
      .fileReading = &kFile,
      .writer = tiffWriter,
      // As many pages as a chain of directories may hold.
      .maxPages = 1 << 20,
      .keeps = kEveryKind,
      .onePageCode = kFormatTiff,
      .severalPagesCode = kFormatTiff,
      .convertItem = "4  TIF - Tagged Image File Format (Uncompressed)",
  };
  return e;
}

}  // namespace img::formats
