#pragma once
// What files hold beside their pixels, put into files by hand the way cameras and editors put it:
// JPEG segments (EXIF, XMP, a colour profile, IPTC in a Photoshop block, comments, the table of a
// multi-picture file) after the start of the picture, and PNG chunks (EXIF, a colour profile,
// text, an animation's control) after the header.
#include <QColorSpace>
#include <QByteArray>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

inline std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

inline std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A JPEG with one more segment right after its start marker.
inline std::vector<uint8_t> withJpegSegment(std::vector<uint8_t> jpeg, uint8_t marker, const std::vector<uint8_t>& payload) {
  const std::size_t length = payload.size() + 2;
  std::vector<uint8_t> segment = {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

// Camera data: a little-endian TIFF header and one directory holding the orientation (upright).
inline std::vector<uint8_t> exifPayload() {
  return {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
}

inline const std::string kXmpPacket = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                      "<rdf:Description dc:title=\"Harbour\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"/>"
                                      "</rdf:RDF></x:xmpmeta>";

inline std::vector<uint8_t> xmpPayload() { return concat(bytesOf(std::string_view("http://ns.adobe.com/xap/1.0/\0", 29)), bytesOf(kXmpPacket)); }

// The sRGB profile, as Qt makes it: a real profile that readers parse.
inline std::vector<uint8_t> iccProfile() {
  const QByteArray p = QColorSpace(QColorSpace::SRgb).iccProfile();
  return {p.begin(), p.end()};
}

// A profile in one chunk (sequence 1 of 1).
inline std::vector<uint8_t> iccPayload() {
  return concat(concat(bytesOf(std::string_view("ICC_PROFILE\0", 12)), {1, 1}), iccProfile());
}

// A Photoshop block of one resource: IPTC (0x0404, an object name) or resolution (0x03ED).
inline std::vector<uint8_t> photoshopPayload(bool iptc) {
  std::vector<uint8_t> p = bytesOf(std::string_view("Photoshop 3.0\0", 14));
  const std::vector<uint8_t> data = iptc ? std::vector<uint8_t>{0x1C, 2, 5, 0, 4, 'D', 'o', 'c', 'k'}
                                         : std::vector<uint8_t>{0, 72, 0, 0, 0, 1, 0, 1, 0, 72, 0, 0, 0, 1, 0, 1};
  p.insert(p.end(), {'8', 'B', 'I', 'M', static_cast<uint8_t>(iptc ? 0x04 : 0x03), static_cast<uint8_t>(iptc ? 0x04 : 0xED), 0, 0, 0, 0, 0,
                     static_cast<uint8_t>(data.size())});
  p.insert(p.end(), data.begin(), data.end());
  if (data.size() % 2) p.push_back(0);
  return p;
}

// The table of a multi-picture file (its entries left out: only its being there matters).
inline std::vector<uint8_t> mpfPayload() { return {'M', 'P', 'F', 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

// The check value of a PNG chunk (its type and data), bit by bit.
inline uint32_t pngCrc(const uint8_t* p, std::size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A PNG with one more chunk right after its header chunk.
inline std::vector<uint8_t> withPngChunk(std::vector<uint8_t> png, std::string_view type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> chunk;
  for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  const uint32_t crc = pngCrc(chunk.data() + 4, chunk.size() - 4);
  for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  png.insert(png.begin() + 8 + 25, chunk.begin(), chunk.end());
  return png;
}

// A text chunk: its keyword, a zero byte, its text.
inline std::vector<uint8_t> pngText(std::string_view key, std::string_view text) {
  return concat(concat(bytesOf(key), {0}), bytesOf(text));
}

}  // namespace testsupport
