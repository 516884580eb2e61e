#pragma once
// Files of the formats the program reads but does not write, made by the tests around pictures
// and data our own writers made: PDF objects (a page per picture), binary EPS with a TIFF preview,
// and icons (a packed bitmap with its mask).
#include "controls/imaging/bitmap.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct Object {
  std::string dict;  // "{LEN}" stands for the length of the stream data
  std::vector<uint8_t> stream;
  bool isStream = true;
};

inline std::vector<uint8_t> pdfFile(const std::vector<Object>& objects, const std::string& trailer = "<< /Root 1 0 R >>") {
  std::string s = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<uint8_t> out(s.begin(), s.end());
  auto text = [&](std::string t) { out.insert(out.end(), t.begin(), t.end()); };
  int n = 0;
  for (const Object& o : objects) {
    std::string dict = o.dict;
    if (const auto at = dict.find("{LEN}"); at != std::string::npos) dict.replace(at, 5, std::to_string(o.stream.size()));
    text(std::to_string(++n) + " 0 obj\n" + dict);
    if (o.isStream) {
      text("\nstream\r\n");
      out.insert(out.end(), o.stream.begin(), o.stream.end());
      text("\nendstream");
    }
    text("\nendobj\n");
  }
  text("trailer\n" + trailer + "\n%%EOF\n");
  return out;
}

inline Object plain(const std::string& dict) { return {dict, {}, false}; }

// The catalog, the page tree and one page, then the pictures.
inline std::vector<Object> document(std::vector<Object> images) {
  std::vector<Object> all = {plain("<< /Type /Catalog /Pages 2 0 R >>"), plain("<< /Type /Pages /Count 1 /Kids [3 0 R] >>"),
                             plain("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")};
  all.insert(all.end(), images.begin(), images.end());
  return all;
}

inline const std::string kPostScript = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 31 17\nshowpage\n";

inline void put32(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

// A binary EPS: header, PostScript, then the preview when there is one (offset and length 0 if not).
inline std::vector<uint8_t> epsFile(const std::vector<uint8_t>& tiff) {
  std::vector<uint8_t> v = {0xC5, 0xD0, 0xD3, 0xC6};
  v.resize(30, 0);
  put32(v, 4, 30);
  put32(v, 8, static_cast<uint32_t>(kPostScript.size()));
  v.insert(v.end(), kPostScript.begin(), kPostScript.end());
  if (!tiff.empty()) {
    put32(v, 20, static_cast<uint32_t>(v.size()));
    put32(v, 24, static_cast<uint32_t>(tiff.size()));
    v.insert(v.end(), tiff.begin(), tiff.end());
  }
  v[28] = v[29] = 0xFF;  // no checksum
  return v;
}

// An icon entry: the packed DIB with its height doubled, then the mask rows bottom-up.
inline std::vector<uint8_t> iconEntry(const img::Bitmap& b, int transparentColumn) {
  std::vector<uint8_t> dib = img::toPackedDib(b);
  const uint32_t h2 = static_cast<uint32_t>(b.height() * 2);
  for (int i = 0; i < 4; ++i) dib[8 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(h2 >> (8 * i));
  for (int y = 0; y < b.height(); ++y) {
    uint8_t row[4] = {0, 0, 0, 0};
    if (transparentColumn >= 0) row[transparentColumn / 8] = static_cast<uint8_t>(0x80 >> (transparentColumn % 8));
    dib.insert(dib.end(), row, row + 4);
  }
  return dib;
}
inline std::vector<uint8_t> iconFile(const std::vector<std::pair<img::Bitmap, std::vector<uint8_t>>>& entries) {
  std::vector<uint8_t> f = {0, 0, 1, 0, static_cast<uint8_t>(entries.size()), 0};
  uint32_t at = static_cast<uint32_t>(6 + 16 * entries.size());
  for (const auto& [b, data] : entries) {
    const uint8_t e[16] = {static_cast<uint8_t>(b.width()), static_cast<uint8_t>(b.height()), 0, 0, 1, 0,
                           static_cast<uint8_t>(b.bitsPerPixel()), 0,
                           static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8), 0, 0,
                           static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8), 0, 0};
    f.insert(f.end(), e, e + 16);
    at += static_cast<uint32_t>(data.size());
  }
  for (const auto& e : entries) f.insert(f.end(), e.second.begin(), e.second.end());
  return f;
}

}  // namespace testsupport
