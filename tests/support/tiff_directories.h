#pragma once
// TIFF directories read and written byte by byte, without the TIFF library: what a page's
// directory holds as stored (every tag, its type, count and value, sub-directories followed), to
// check a file written by the program against the one it came from, and small files of kinds the
// library cannot write (old-style JPEG pages).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace testsupport {

struct RawTag {
  uint16_t type = 0;
  uint64_t count = 0;
  QByteArray value;                   // as stored, in the file's byte order
  std::map<uint16_t, RawTag> sub;     // the directory an EXIF, GPS or interoperability tag points at
  bool operator==(const RawTag&) const = default;
};
using RawDirectory = std::map<uint16_t, RawTag>;

namespace detail {

struct RawFile {
  QByteArray d;
  bool big = false, bigEndian = false;
  uint64_t get(uint64_t at, int bytes) const {
    if (at + static_cast<uint64_t>(bytes) > static_cast<uint64_t>(d.size())) return 0;
    uint64_t v = 0;
    for (int k = 0; k < bytes; ++k) {
      const uint64_t b = static_cast<uint8_t>(d[static_cast<qsizetype>(at) + k]);
      v |= bigEndian ? b << (8 * (bytes - 1 - k)) : b << (8 * k);
    }
    return v;
  }
  static int typeSize(uint16_t type) {
    switch (type) {
      case 3: case 8: return 2;
      case 4: case 9: case 11: case 13: return 4;
      case 5: case 10: case 12: case 16: case 17: case 18: return 8;
      default: return 1;
    }
  }
  RawDirectory directory(uint64_t at, int depth) const {
    RawDirectory dir;
    if (at == 0 || depth > 3) return dir;
    const uint64_t n = get(at, big ? 8 : 2);
    const uint64_t entry = big ? 20 : 12, first = at + (big ? 8 : 2), inlineBytes = big ? 8 : 4;
    for (uint64_t k = 0; k < n && k < 4096; ++k) {
      const uint64_t e = first + k * entry;
      RawTag t;
      const auto tag = static_cast<uint16_t>(get(e, 2));
      t.type = static_cast<uint16_t>(get(e + 2, 2));
      t.count = get(e + 4, big ? 8 : 4);
      const uint64_t bytes = t.count * static_cast<uint64_t>(typeSize(t.type));
      const uint64_t from = bytes <= inlineBytes ? e + (big ? 12 : 8) : get(e + (big ? 12 : 8), big ? 8 : 4);
      if (from + bytes <= static_cast<uint64_t>(d.size())) t.value = d.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(bytes));
      if (tag == 34665 || tag == 34853 || tag == 40965) {
        t.sub = directory(get(from, bytes >= 8 ? 8 : 4), depth + 1);
        t.value.clear();
      }
      dir[tag] = std::move(t);
    }
    return dir;
  }
};

}  // namespace detail

// The directory of page page (from 1) of the file, as stored; empty when there is none.
inline RawDirectory rawDirectory(const QString& path, int page) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  detail::RawFile r;
  r.d = f.readAll();
  if (r.d.size() < 16) return {};
  r.bigEndian = r.d[0] == 'M';
  r.big = r.get(2, 2) == 43;
  uint64_t at = r.get(r.big ? 8 : 4, r.big ? 8 : 4);
  for (int p = 1; p < page && at; ++p) {
    const uint64_t n = r.get(at, r.big ? 8 : 2);
    at = r.get(at + (r.big ? 8 : 2) + n * (r.big ? 20 : 12), r.big ? 8 : 4);
  }
  return r.directory(at, 0);
}

// A little-endian TIFF file of pages given as their tags (type, count and value of each, values
// of up to four bytes inline) and their one strip of data; tags 273 and 513 take the strip's
// offset, tag 279 its length.
struct RawPageSpec {
  std::map<uint16_t, std::pair<uint16_t, std::vector<uint32_t>>> tags;  // tag: type (3 or 4), values
  QByteArray data;
};

inline QByteArray littleTiff(const std::vector<RawPageSpec>& pages) {
  QByteArray out("II*\0\0\0\0\0", 8);
  auto put = [&out](uint64_t at, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out[static_cast<qsizetype>(at) + k] = static_cast<char>(v >> (8 * k));
  };
  auto append = [&out](uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out.append(static_cast<char>(v >> (8 * k)));
  };
  uint64_t link = 4;  // where the offset of the next directory goes
  for (const RawPageSpec& p : pages) {
    const auto dataAt = static_cast<uint32_t>(out.size());
    out.append(p.data);
    if (out.size() % 2) out.append('\0');
    auto tags = p.tags;
    for (uint16_t tag : {uint16_t(273), uint16_t(513)})
      if (tags.count(tag)) tags[tag].second = {dataAt};
    if (tags.count(279)) tags[279].second = {static_cast<uint32_t>(p.data.size())};
    if (tags.count(514)) tags[514].second = {static_cast<uint32_t>(p.data.size())};
    // Values longer than four bytes go before the directory.
    std::map<uint16_t, uint32_t> outside;
    for (const auto& [tag, tv] : tags) {
      const int size = tv.first == 3 ? 2 : 4;
      if (tv.second.size() * static_cast<std::size_t>(size) <= 4) continue;
      outside[tag] = static_cast<uint32_t>(out.size());
      for (uint32_t v : tv.second) append(v, size);
    }
    const auto dirAt = static_cast<uint32_t>(out.size());
    put(link, dirAt, 4);
    append(static_cast<uint32_t>(tags.size()), 2);
    for (const auto& [tag, tv] : tags) {
      const int size = tv.first == 3 ? 2 : 4;
      append(tag, 2);
      append(tv.first, 2);
      append(static_cast<uint32_t>(tv.second.size()), 4);
      if (outside.count(tag)) {
        append(outside[tag], 4);
      } else {
        QByteArray inl(4, '\0');
        for (std::size_t k = 0; k < tv.second.size(); ++k)
          for (int b = 0; b < size; ++b) inl[static_cast<qsizetype>(k) * size + b] = static_cast<char>(tv.second[k] >> (8 * b));
        out.append(inl);
      }
    }
    link = static_cast<uint64_t>(out.size());
    append(0, 4);
  }
  return out;
}

}  // namespace testsupport
