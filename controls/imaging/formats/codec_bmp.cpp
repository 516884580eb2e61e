// BMP/DIB files and the packed device-independent bitmap of the bitmap handle.
#include "controls/imaging/byte_io.h"
#include "controls/imaging/codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace img {

namespace {

// Compression codes from the info header; decodeDib rejects any value above kBiBitfields.
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

// One colour channel of a 16- or 32-bit pixel, given by where its mask starts (shift) and how many
// bits it covers.
struct MaskChannel {
  int shift = 0;
  int bits = 0;
  // Scales the channel to 0-255: wider than 8 bits keeps its top 8 bits, narrower rounds to the
  // nearest step; a 5-bit value 16 gives (16*255+15)/31 = 132, and 31 gives 255. A channel with no
  // bits reads as 0.
  uint8_t get(uint32_t v, uint32_t mask) const {
    if (bits == 0) return 0;
    const uint32_t x = (v & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(x >> (bits - 8));
    const uint32_t max = (1u << bits) - 1;
    return static_cast<uint8_t>((x * 255 + max / 2) / max);
  }
};

// A zero mask leaves bits at 0, so get returns 0 for that channel; 0x7C00 gives shift 10 and 5
// bits.
MaskChannel channelOf(uint32_t mask) {
  MaskChannel c;
  if (mask == 0) return c;
  c.shift = std::countr_zero(mask);
  c.bits = std::popcount(mask);
  return c;
}

// Reads two-byte codes until the last row is passed or an end-of-bitmap code. truncated is set
// only when the data ends before either; rows fill from the bottom up.
void decodeRle(ByteReader& r, Bitmap& b, bool rle4, bool& truncated) {
  // Rows are stored bottom-up; every run is clamped against the row and the picture.
  int32_t x = 0;
  int32_t yUp = 0;  // row counted from the bottom
  const int32_t w = b.width(), h = b.height();
  // Writes only inside the picture but always advances x, so deltas and runs that point past an
  // edge are dropped without an error.
  auto put = [&](uint32_t v) {
    if (x < w && yUp < h) b.setIndex(x, h - 1 - yUp, v);
    ++x;
  };
  while (yUp < h) {
    if (r.remaining() < 2) {
      truncated = true;
      return;
    }
    const uint8_t count = r.u8();
    const uint8_t value = r.u8();
    // An encoded run of count pixels; in RLE4 the value's two nibbles alternate, high one first
    // (count 5, value 0x12 gives 1,2,1,2,1). What passes the row's end is dropped.
    if (count > 0) {
      for (int i = 0; i < count && x < w; ++i) put(rle4 ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++yUp;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta
      // A delta needs its two offset bytes, right and up.
      if (r.remaining() < 2) {
        truncated = true;
        return;
      }
      x += r.u8();
      yUp += r.u8();
    } else {  // absolute run of value pixels, padded to a 16-bit boundary
      // Absolute mode: value pixels follow literally, two per byte in RLE4. An odd byte count is
      // padded to 16 bits: n = 5 in RLE4 takes 3 bytes plus one pad byte. A missing final pad byte
      // ends decoding without setting truncated.
      const int n = value;
      const std::size_t bytes = rle4 ? static_cast<std::size_t>((n + 1) / 2) : static_cast<std::size_t>(n);
      if (r.remaining() < bytes) {
        truncated = true;
        return;
      }
      auto s = r.take(bytes);
      for (int i = 0; i < n; ++i) put(rle4 ? ((i & 1) ? (s[i / 2] & 0x0F) : (s[i / 2] >> 4)) : s[i]);
      if (bytes & 1) {
        if (r.atEnd()) return;
        r.u8();
      }
    }
  }
}

// The DIB at the start of data; bitsOffset, when non-zero, is where the rows start in data. extras
// learns of an alpha channel that makes some pixel less than opaque.
Bitmap decodeDib(std::span<const uint8_t> data, uint64_t bitsOffset, const char* format, StoredExtras* extras = nullptr) {
  ByteReader r(data, format);
  // The header size picks the layout: 12 is the core header with 16-bit sizes and 3-byte palette
  // entries; 40 to 256 are the info headers and their longer variants.
  const uint32_t headerSize = r.u32le();
  int64_t width = 0, height = 0;
  uint16_t bpp = 0;
  uint32_t compression = kBiRgb, clrUsed = 0;
  int32_t xppm = 0, yppm = 0;
  bool core = false;
  uint32_t masks[3] = {0, 0, 0};
  uint32_t alphaMask = 0;
  if (headerSize == 12) {
    core = true;
    width = r.u16le();
    height = r.u16le();
    r.u16le();
    bpp = r.u16le();
  } else if (headerSize >= 40 && headerSize <= 256) {
    width = r.i32le();
    height = r.i32le();
    r.u16le();
    bpp = r.u16le();
    compression = r.u32le();
    r.u32le();
    xppm = r.i32le();
    yppm = r.i32le();
    clrUsed = r.u32le();
    r.u32le();
    // Headers of 52 bytes or more carry the colour masks inline, and those of 56 or more the alpha
    // mask.
    if (headerSize >= 52) {
      masks[0] = r.u32le();
      masks[1] = r.u32le();
      masks[2] = r.u32le();
    }
    if (headerSize >= 56) alphaMask = r.u32le();
    // Skips the rest of longer headers; a 40-byte header with bit fields has its three masks right
    // after it instead.
    r.seek(headerSize);
    if (compression == kBiBitfields && headerSize == 40) {
      masks[0] = r.u32le();
      masks[1] = r.u32le();
      masks[2] = r.u32le();
    }
  } else {
    r.damaged("unknown header size");
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) r.damaged("unsupported bit depth");
  // A height of INT32_MIN is refused because its negation does not fit the int32_t the Bitmap
  // takes.
  if (width <= 0 || height == 0 || height == INT32_MIN) r.damaged("invalid size");
  // A negative height stores rows top-down; run-length data must be bottom-up.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (compression == kBiRle8 && bpp != 8) r.damaged("RLE8 needs 8 bits per pixel");
  if (compression == kBiRle4 && bpp != 4) r.damaged("RLE4 needs 4 bits per pixel");
  if (compression == kBiBitfields && bpp != 16 && bpp != 32) r.damaged("bit fields need 16 or 32 bits");
  if (compression > kBiBitfields) r.damaged("unsupported compression");
  if (topDown && (compression == kBiRle4 || compression == kBiRle8)) r.damaged("top-down RLE");

  // Palette.
  uint64_t paletteCount = clrUsed;
  // Up to 8 bits, a count of 0, or any core header, means the full 2^bpp entries. Deeper pictures
  // may carry up to 256 entries, which are read but not kept.
  if (bpp <= 8) {
    if (paletteCount == 0 || core) paletteCount = 1u << bpp;
    if (paletteCount > (1u << bpp)) r.damaged("palette too large");
  } else if (paletteCount > 256) {
    r.damaged("palette too large");
  }
  const int entry = core ? 3 : 4;
  std::vector<QRgb> palette;
  for (uint64_t i = 0; i < paletteCount; ++i) {
    auto s = r.take(static_cast<uint64_t>(entry));
    // Entries store blue, green, red, so the bytes are reversed into qRgb.
    palette.push_back(qRgb(s[2], s[1], s[0]));
  }
  // With bitsOffset 0, as in a packed DIB, the rows follow the palette directly.
  if (bitsOffset) r.seek(bitsOffset);

  const int outBpp = bpp <= 8 ? bpp : 24;
  const std::size_t outBytes = Bitmap::checkedSize(width, height, outBpp);
  // Source rows are padded to 4 bytes: 3 pixels at 24 bits take (72+31)/32*4 = 12 bytes.
  const int64_t srcStride = ((width * bpp + 31) / 32) * 4;
  const bool rle = compression == kBiRle8 || compression == kBiRle4;
  if (!rle && static_cast<uint64_t>(srcStride) * static_cast<uint64_t>(height) > r.remaining())
    r.damaged("pixel data is truncated");
  // Refuses a run-length picture claiming more than 1024 output bytes per remaining input byte
  // plus 1 MiB.
  if (rle && outBytes > (r.remaining() + 1024) * 1024) r.damaged("run-length data too short for the size");

  Bitmap b(static_cast<int32_t>(width), static_cast<int32_t>(height), outBpp);
  if (outBpp <= 8) {
    // Pads the palette with black so every possible index has a colour.
    palette.resize(std::size_t(1) << outBpp, qRgb(0, 0, 0));
    b.palette() = palette;
  }
  if (xppm > 0 && yppm > 0) {
    b.resolutionUnit = kUnitInch;
    // Pixels per metre become dots per inch: 3780 gives 96.
    b.resolutionX = std::round(xppm * 0.0254);
    b.resolutionY = std::round(yppm * 0.0254);
  }
  if (rle) {
    bool truncated = false;
    decodeRle(r, b, compression == kBiRle4, truncated);
    return b;  // a run-length stream cut short keeps what it had; the rest stays index 0
  }
  const uint8_t* src = r.data() + r.pos();
  // Without bit fields, 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8 with the top byte ignored.
  if (bpp == 16 && compression != kBiBitfields) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  if (bpp == 32 && compression != kBiBitfields) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  const MaskChannel cr = channelOf(masks[0]), cg = channelOf(masks[1]), cb = channelOf(masks[2]);
  // Only the pixels of 16 or 32 bits have room for an alpha channel beside their colours.
  if (bpp <= 8 || bpp == 24) alphaMask = 0;
  // Set when any pixel has a bit of the alpha mask clear; with a zero mask the test never fires.
  bool seeThrough = false;
  for (int64_t y = 0; y < height; ++y) {
    // Bitmap rows go top first, so bottom-up files are read from their last stored row.
    const int64_t srcRow = topDown ? y : height - 1 - y;
    const uint8_t* s = src + srcRow * srcStride;
    uint8_t* d = b.row(static_cast<int32_t>(y));
    if (bpp <= 8) {
      std::memcpy(d, s, static_cast<std::size_t>(b.stride()));
    } else if (bpp == 24) {
      std::memcpy(d, s, static_cast<std::size_t>(width) * 3);
    } else {
      for (int64_t x = 0; x < width; ++x) {
        uint32_t v;
        // Pixels are little-endian within the row.
        if (bpp == 16) v = static_cast<uint32_t>(s[x * 2] | (s[x * 2 + 1] << 8));
        else v = static_cast<uint32_t>(s[x * 4]) | (static_cast<uint32_t>(s[x * 4 + 1]) << 8) |
                 (static_cast<uint32_t>(s[x * 4 + 2]) << 16) | (static_cast<uint32_t>(s[x * 4 + 3]) << 24);
        seeThrough = seeThrough || (v & alphaMask) != alphaMask;
        d[x * 3] = cb.get(v, masks[2]);
        d[x * 3 + 1] = cg.get(v, masks[1]);
        d[x * 3 + 2] = cr.get(v, masks[0]);
      }
    }
  }
  (void)outBytes;
  // Only transparency is reported here; decodeBmp may add a colour-profile flag afterwards.
  if (extras) *extras = seeThrough ? kExtraTransparency : 0;
  return b;
}

}  // namespace

Bitmap fromPackedDib(std::span<const uint8_t> dib) { return decodeDib(dib, 0, "bitmap"); }

Bitmap decodeBmp(std::span<const uint8_t> data, StoredExtras* extras) {
  ByteReader r(data, "BMP");
  // The 14-byte file header: signature, file size, reserved, then the offset of the pixel rows.
  if (r.u8() != 'B' || r.u8() != 'M') r.damaged("not a BMP file");
  r.u32le();
  r.u32le();
  const uint32_t offBits = r.u32le();
  // The offset must lie past the file header and the smallest DIB header, and inside the file; it
  // is passed on relative to the DIB.
  if (offBits < 14 + 12 || offBits > data.size()) r.damaged("bad pixel offset");
  Bitmap b = decodeDib(data.subspan(14), offBits - 14, "BMP", extras);
  // A version 5 header may carry the colour profile its colours are meant in.
  ByteReader h(data.subspan(14), "BMP");
  // A second reader rereads the header; 124 bytes or more is a version 5 header.
  if (extras && h.u32le() >= 124) {
    // Offset 56 holds the colour-space type and offset 116 the profile size; the flag needs a
    // non-zero size.
    h.seek(56);
    const uint32_t colourSpace = h.u32le();
    h.seek(116);
    if (colourSpace == 0x4D424544 /* embedded */ && h.u32le() > 0) *extras = static_cast<StoredExtras>(*extras | kExtraIcc);
  }
  return b;
}

std::vector<uint8_t> encodeBmp(const Bitmap& b) {
  if (b.isNull()) fail(kErrNoImage, QStringLiteral("No picture to save"));
  std::vector<uint8_t> dib = toPackedDib(b);
  // Four bytes per palette entry for 2^bpp entries: 1024 at 8 bits.
  const std::size_t paletteBytes = b.bitsPerPixel() <= 8 ? (std::size_t(4) << b.bitsPerPixel()) : 0;
  std::vector<uint8_t> out;
  out.reserve(dib.size() + 14);
  ByteWriter w(out, true);
  w.u8('B');
  w.u8('M');
  w.u32(static_cast<uint32_t>(dib.size() + 14));
  // Both reserved 16-bit fields are written as one zero.
  w.u32(0);
  // The pixel offset counts the file header, a 40-byte info header and the palette: 14+40+1024 =
  // 1078 at 8 bits.
  w.u32(static_cast<uint32_t>(14 + 40 + paletteBytes));
  w.bytes(dib.data(), dib.size());
  return out;
}

}  // namespace img
