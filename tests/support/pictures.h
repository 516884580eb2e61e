#pragma once
// Small pictures for tests: pages written into a file as the program saves a document, pages of
// one colour in any format, read back page by page, and compared.
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"
#include "controls/imaging/imaging_control.h"
#include "tests/support/temp_dir.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace testsupport {

struct Page {
  int32_t width, height;
  uint32_t colour;  // 0x00BBGGRR
};

// A pixel as a page colour (0x00BBGGRR).
inline uint32_t bgr(QRgb c) { return static_cast<uint32_t>(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16)); }

// A new file of these pages in a format, made as the program saves a document: one page writer,
// a page at a time, and the commit that puts the file in place of whatever had the name. A TIFF
// code of a compression (kFormatTiffLzw ...) writes every page in that compression.
inline void writePages(const QString& path, const std::vector<img::Bitmap>& pages, int16_t format) {
  img::SaveOptions options;
  options.format = format;
  if (img::isTiffFormat(format) && format != img::kFormatTiff) options.tiffCompression = img::codeCompression(format);
  img::FileWriter out(path, options);
  for (const img::Bitmap& page : pages) out.addPage(page, options);
  out.commit();
}

// A new file of pages of one colour in a format (TIFF and DCX take several pages).
inline void writeImage(const QString& path, const std::vector<Page>& pages, int16_t format) {
  std::vector<img::Bitmap> pictures;
  for (const Page& p : pages) {
    img::ImagingControl ix;
    ix.CreateBlankImage(p.width, p.height, 24, p.colour);
    pictures.push_back(ix.bitmap());
  }
  writePages(path, pictures, format);
}

// Every page of a file as the imaging control reads it back.
inline std::vector<Page> readImage(const QString& path) {
  std::vector<Page> pages;
  img::ImagingControl ix;
  const int n = ix.FilePageCount(path);
  for (int i = 1; i <= n; ++i) {
    ix.setPageNumber(i);
    ix.setSourceFile(path);
    const QRgb c = ix.bitmap().pixel(1, 1);
    pages.push_back({ix.ImageWidth(), ix.ImageHeight(), bgr(c)});
  }
  return pages;
}

inline bool samePages(const std::vector<Page>& a, const std::vector<Page>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].width != b[i].width || a[i].height != b[i].height || a[i].colour != b[i].colour) return false;
  return true;
}

inline const std::vector<Page> kThreePages = {{30, 20, 0x0000FF}, {40, 25, 0x00FF00}, {50, 30, 0xFF0000}};

}  // namespace testsupport
