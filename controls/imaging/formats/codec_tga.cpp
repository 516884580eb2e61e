// Truevision TGA: colour-mapped, true-colour and grey pictures, raw or run-length encoded.
#include "controls/imaging/byte_io.h"
#include "controls/imaging/codec.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace img {

namespace {
QRgb colourOf(const uint8_t* p, int bits) {
  if (bits == 15 || bits == 16) {
    const int v = p[0] | (p[1] << 8);
    return qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
  }
  return qRgb(p[2], p[1], p[0]);
}

// Whether text of the file's own stands in a field: anything but blanks and zero bytes.
bool holdsText(std::span<const uint8_t> field) {
  return std::any_of(field.begin(), field.end(), [](uint8_t c) { return c != 0 && c != ' '; });
}

// The notes a file carries beside its picture: the identification field after the header, and the
// author and comments of a version 2 extension area (found through the footer at the file's end).
bool holdsNotes(std::span<const uint8_t> data, uint8_t idLength) {
  if (idLength > 0 && data.size() >= 18u + idLength && holdsText(data.subspan(18, idLength))) return true;
  constexpr std::string_view kSignature("TRUEVISION-XFILE.\0", 18);
  if (data.size() < 26 + 18 || std::memcmp(data.data() + data.size() - 18, kSignature.data(), 18) != 0) return false;
  const uint8_t* footer = data.data() + data.size() - 26;
  const uint32_t area = static_cast<uint32_t>(footer[0] | footer[1] << 8 | footer[2] << 16 | static_cast<uint32_t>(footer[3]) << 24);
  // Author (41 bytes) and comments (4 lines of 81) follow the area's size.
  constexpr std::size_t kNotesEnd = 2 + 41 + 324;
  if (area < 18 || area > data.size() - 26 || kNotesEnd > data.size() - 26 - area) return false;
  return holdsText(data.subspan(area + 2, 41 + 324));
}
}  // namespace

Bitmap decodeTga(std::span<const uint8_t> data, StoredExtras* extras) {
  ByteReader r(data, "TGA");
  const uint8_t idLength = r.u8();
  const uint8_t cmapType = r.u8();
  const uint8_t type = r.u8();
  const uint16_t cmapFirst = r.u16le(), cmapLength = r.u16le();
  const uint8_t cmapBits = r.u8();
  r.u16le();
  r.u16le();
  const uint16_t width = r.u16le(), height = r.u16le();
  const uint8_t depth = r.u8();
  const uint8_t descriptor = r.u8();
  // Types 9 to 11 are the run-length forms of 1 to 3: type 10 gives rle and base 2 (true colour).
  // Type 0 gives base 0 and is refused below.
  const bool rle = type >= 9;
  const int base = rle ? type - 8 : type;
  if (cmapType > 1 || !(base == 1 || base == 2 || base == 3)) r.damaged("unsupported picture type");
  if (width == 0 || height == 0) r.damaged("invalid size");
  if (base == 1 && (cmapType != 1 || depth != 8)) r.damaged("colour-mapped picture without an 8-bit map");
  if (base == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) r.damaged("unsupported depth");
  if (base == 3 && depth != 8) r.damaged("unsupported grey depth");
  // Alpha bits in 32-bit pixels are let go: the picture as read is opaque.
  if (extras)
    *extras = static_cast<StoredExtras>((base == 2 && depth == 32 && (descriptor & 0x0F) != 0 ? kExtraTransparency : 0) |
                                        (holdsNotes(data, idLength) ? kExtraComment : 0));
  r.skip(idLength);
  // Map entries outside 0..255 are read past but dropped. Indices that no entry sets stay black.
  std::vector<QRgb> palette(256, qRgb(0, 0, 0));
  if (cmapType == 1) {
    if (cmapBits != 15 && cmapBits != 16 && cmapBits != 24 && cmapBits != 32) r.damaged("unsupported colour map entries");
    // Bytes per map entry: 15 or 16 bits give 2, 24 give 3, 32 give 4.
    const int entry = (cmapBits + 7) / 8;
    for (uint32_t i = 0; i < cmapLength; ++i) {
      auto s = r.take(static_cast<uint64_t>(entry));
      const uint32_t idx = cmapFirst + i;
      if (idx < 256) palette[idx] = colourOf(s.data(), cmapBits);
    }
  }
  const int bytesPerPixel = (depth + 7) / 8;
  // Colour-mapped and grey pixels stay 8-bit indices. True colour of any depth becomes 24-bit.
  const int outBpp = base == 2 ? 24 : 8;
  Bitmap::checkedSize(width, height, outBpp);
  const uint64_t total = static_cast<uint64_t>(width) * height * bytesPerPixel;
  // A run packet of 1 + bytesPerPixel bytes gives at most 128 pixels.
  if (rle ? total > (r.remaining() + 1) * 128 : total > r.remaining()) r.damaged("pixel data is truncated");

  std::vector<uint8_t> px(static_cast<std::size_t>(total));
  if (!rle) {
    auto s = r.take(total);
    std::memcpy(px.data(), s.data(), s.size());
  } else {
    std::size_t o = 0;
    const auto bpp = static_cast<std::size_t>(bytesPerPixel);
    while (o < px.size()) {
      if (r.atEnd()) r.damaged("run-length data is truncated");
      const uint8_t head = r.u8();
      const std::size_t count = (head & 0x7F) + 1u;
      // n clamps the packet to the whole pixels still missing, so a packet can never write past
      // px.
      const std::size_t n = std::min(count, (px.size() - o) / bpp);
      if (head & 0x80) {
        auto v = r.take(bpp);
        for (std::size_t i = 0; i < n; ++i) std::memcpy(px.data() + o + i * bpp, v.data(), bpp);
      } else {
        // A raw packet is consumed whole from the input even when only n of its count pixels are
        // kept.
        auto v = r.take(count * bpp);
        std::memcpy(px.data() + o, v.data(), n * bpp);
      }
      o += n * bpp;
      if (n < count) break;  // a packet running past the picture is cut at its end
    }
  }
  Bitmap b(width, height, outBpp);
  if (base == 1) b.palette() = palette;
  const bool topDown = descriptor & 0x20;
  const bool rightToLeft = descriptor & 0x10;
  for (int y = 0; y < height; ++y) {
    // Without descriptor bit 0x20 the rows are stored bottom-up: for height 4, output row 0 comes
    // from stored row 3.
    const int srcRow = topDown ? y : height - 1 - y;
    const uint8_t* s = px.data() + static_cast<std::size_t>(srcRow) * width * bytesPerPixel;
    uint8_t* d = b.row(y);
    for (int x = 0; x < width; ++x) {
      // Descriptor bit 0x10 mirrors each row.
      const int sx = rightToLeft ? width - 1 - x : x;
      const uint8_t* p = s + static_cast<std::size_t>(sx) * bytesPerPixel;
      if (outBpp == 8) {
        // One byte per pixel: the map index or grey value is copied as it is.
        d[x] = p[0];
      } else {
        // Stored 24/32-bit pixels are in blue, green, red order; colourOf reorders them and widens
        // 15/16-bit values, which the output writes back in B, G, R order.
        const QRgb c = colourOf(p, depth);
        d[x * 3] = static_cast<uint8_t>(qBlue(c));
        d[x * 3 + 1] = static_cast<uint8_t>(qGreen(c));
        d[x * 3 + 2] = static_cast<uint8_t>(qRed(c));
      }
    }
  }
  return b;
}

std::vector<uint8_t> encodeTga(const Bitmap& src, bool rle) {
  if (src.isNull()) fail(kErrNoImage, QStringLiteral("No picture to save"));
  if (src.width() > 65535 || src.height() > 65535) fail(kErrWrite, QStringLiteral("TGA: picture too large"));
  // Palette pictures go as 8-bit colour-mapped (grey ones as grey), colour as 24-bit; top-down rows.
  Bitmap b = src.bitsPerPixel() == 24 ? src : src.isGray() ? src.toGray8() : Bitmap();
  bool mapped = false;
  if (b.isNull()) {
    b = Bitmap(src.width(), src.height(), 8);
    b.palette() = src.palette();
    // The map always has exactly 256 entries, matching the map length written in the header.
    b.palette().resize(256, qRgb(0, 0, 0));
    for (int32_t y = 0; y < src.height(); ++y)
      for (int32_t x = 0; x < src.width(); ++x) b.row(y)[x] = static_cast<uint8_t>(src.index(x, y));
    mapped = true;
  }
  const int bpp = b.bitsPerPixel() / 8;
  std::vector<uint8_t> out;
  ByteWriter w(out, true);
  w.u8(0);
  w.u8(mapped ? 1 : 0);
  // Picture type 1, 2 or 3 for mapped, colour or grey, plus 8 for run-length, so RLE colour is 10.
  w.u8(static_cast<uint8_t>((mapped ? 1 : bpp == 3 ? 2 : 3) + (rle ? 8 : 0)));
  w.u16(0);
  w.u16(mapped ? 256 : 0);
  w.u8(mapped ? 24 : 0);
  w.u16(0);
  w.u16(0);
  w.u16(static_cast<uint16_t>(b.width()));
  w.u16(static_cast<uint16_t>(b.height()));
  w.u8(static_cast<uint8_t>(bpp * 8));
  // Bit 0x20 marks the rows as top-down, so rows are written in order from y = 0.
  w.u8(0x20);
  if (mapped)
    for (QRgb c : b.palette()) {
      w.u8(static_cast<uint8_t>(qBlue(c)));
      w.u8(static_cast<uint8_t>(qGreen(c)));
      w.u8(static_cast<uint8_t>(qRed(c)));
    }
  for (int32_t y = 0; y < b.height(); ++y) {
    const uint8_t* s = b.row(y);
    if (!rle) {
      w.bytes(s, static_cast<std::size_t>(b.width()) * bpp);
      continue;
    }
    int32_t x = 0;
    while (x < b.width()) {
      int32_t run = 1;
      while (x + run < b.width() && run < 128 && std::memcmp(s + (x + run) * bpp, s + x * bpp, static_cast<std::size_t>(bpp)) == 0) ++run;
      if (run > 1) {
        // Run header: the high bit plus count minus one, so 5 equal pixels give 0x84 followed by
        // one pixel.
        w.u8(static_cast<uint8_t>(0x80 | (run - 1)));
        w.bytes(s + x * bpp, static_cast<std::size_t>(bpp));
        x += run;
        continue;
      }
      int32_t raw = 1;
      // A raw packet grows while each next pixel differs from the one after it, so an equal pair
      // starts the next run. A B C C gives raw packet A B (header 0x01), then run C C (0x81).
      while (x + raw < b.width() && raw < 128 &&
             (x + raw + 1 >= b.width() || std::memcmp(s + (x + raw) * bpp, s + (x + raw + 1) * bpp, static_cast<std::size_t>(bpp)) != 0))
        ++raw;
      w.u8(static_cast<uint8_t>(raw - 1));
      w.bytes(s + x * bpp, static_cast<std::size_t>(raw) * bpp);
      x += raw;
    }
  }
  return out;
}

}  // namespace img
