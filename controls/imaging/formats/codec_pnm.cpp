// PBM, PGM and PPM, plain text and raw.
#include "controls/imaging/byte_io.h"
#include "controls/imaging/codec.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace img {

namespace {

// Passes a comment, from its '#' to the end of its line, and notes that the file holds one.
void skipComment(ByteReader& r, bool& comments) {
  // The newline that ends the comment is read as well, so the next read starts on the following
  // line; a comment that runs to the end of the file simply stops there.
  comments = true;
  while (!r.atEnd() && r.u8() != '\n') {
  }
}

// Reads a decimal number after whitespace and comments; refuses values above limit.
uint32_t number(ByteReader& r, uint32_t limit, bool& comments) {
  // Whitespace and comments before the number are passed over. The number ends at the first byte
  // that is not a digit, and that byte is left unread for the next call.
  while (true) {
    if (r.atEnd()) r.damaged("file is truncated");
    const uint8_t c = r.u8();
    if (c == '#') {
      skipComment(r, comments);
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') continue;
    if (c < '0' || c > '9') r.damaged("number expected");
    uint64_t v = c - '0';
    while (!r.atEnd()) {
      const uint8_t d = r.data()[r.pos()];
      if (d < '0' || d > '9') break;
      r.u8();
      v = v * 10 + (d - '0');
      // Checking after each digit keeps v below ten times limit plus ten, so no run of digits,
      // however long, can overflow it.
      if (v > limit) r.damaged("value out of range");
    }
    // A number of one digit never enters the loop above, so it is checked here: with a maxval of
    // 5, a plain sample of 7 is refused.
    if (v > limit) r.damaged("value out of range");
    return static_cast<uint32_t>(v);
  }
}

// A plain PBM digit: single characters, separators optional.
uint32_t bit(ByteReader& r, bool& comments) {
  // Plain PBM lets bits run together, so "0110" is four pixels; each digit is therefore read alone
  // rather than through number.
  while (true) {
    if (r.atEnd()) r.damaged("file is truncated");
    const uint8_t c = r.u8();
    if (c == '0' || c == '1') return c - '0';
    if (c == '#') {
      skipComment(r, comments);
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') continue;
    r.damaged("bit expected");
  }
}

}  // namespace

Bitmap decodePnm(std::span<const uint8_t> data, int16_t* formatOut, StoredExtras* extras) {
  ByteReader r(data, "PNM");
  if (r.u8() != 'P') r.damaged("not a portable anymap");
  // The digit after 'P' gives the kind: P1 to P3 are plain text, P4 to P6 raw. For example, P6 is
  // kind 6, which is raw and of family 3.
  const int kind = r.u8() - '0';
  if (kind < 1 || kind > 6) r.damaged("unknown kind");
  const bool raw = kind >= 4;
  const int family = raw ? kind - 3 : kind;  // 1 bitmap, 2 graymap, 3 pixmap
  if (formatOut) *formatOut = family == 1 ? kFormatPbm : family == 2 ? kFormatPgm : kFormatPpm;
  // Comments are notes of the file's, which a file written anew does not carry.
  bool comments = false;
  const uint32_t w = number(r, kMaxDimension, comments), h = number(r, kMaxDimension, comments);
  if (w == 0 || h == 0) r.damaged("invalid size");
  // PBM has no maximum value in its header, so 1 stands in for it.
  const uint32_t maxval = family == 1 ? 1 : number(r, 65535, comments);
  if (maxval == 0) r.damaged("maximum value is zero");
  const int outBpp = family == 1 ? 1 : family == 2 ? 8 : 24;
  Bitmap::checkedSize(w, h, outBpp);
  const int samples = family == 3 ? 3 : 1;
  // Maximum values above 255 take two bytes a sample, with the high byte first, as read in sample
  // below.
  const int sampleBytes = maxval > 255 ? 2 : 1;
  const uint64_t count = static_cast<uint64_t>(w) * h * samples;
  if (raw) {
    if (r.atEnd()) r.damaged("file is truncated");
    // Whichever byte this is, it is passed over unchecked.
    r.u8();  // the single whitespace before the pixels
    // Raw PBM packs 8 pixels to a byte, and each row fills whole bytes: a width of 10 and a height
    // of 2 need 2 × 2 = 4 bytes.
    const uint64_t need = family == 1 ? static_cast<uint64_t>((w + 7) / 8) * h : count * sampleBytes;
    if (need > r.remaining()) r.damaged("pixel data is truncated");
  } else if (count > r.remaining()) {
    r.damaged("pixel data is truncated");  // every plain sample takes at least one character
  }
  Bitmap b(static_cast<int32_t>(w), static_cast<int32_t>(h), outBpp);
  if (family == 1) {
    // In PBM a 1 is black, so index 0 is white and index 1 is black.
    b.palette() = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
    for (uint32_t y = 0; y < h; ++y) {
      uint8_t* d = b.row(static_cast<int32_t>(y));
      if (raw) {
        // The packed row is copied as the file holds it, including the unused low bits of its last
        // byte.
        auto s = r.take((w + 7) / 8);
        std::memcpy(d, s.data(), s.size());
      } else {
        // Pixel x goes to byte x / 8, with the most significant bit first: x = 10 sets mask 0x20
        // in byte 1.
        for (uint32_t x = 0; x < w; ++x)
          if (bit(r, comments)) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
    if (extras) *extras = comments ? kExtraComment : 0;
    return b;
  }
  // Each sample is scaled to 0–255 with rounding: with a maxval of 1023, a value of 512 gives
  // (130560 + 511) / 1023 = 128. Raw values above maxval are clamped by the min below, while plain
  // ones are already refused by number.
  auto sample = [&]() -> uint8_t {
    uint32_t v;
    if (!raw) v = number(r, maxval, comments);
    else if (sampleBytes == 2) {
      const uint8_t hi = r.u8();
      v = static_cast<uint32_t>(hi << 8 | r.u8());
    } else {
      v = r.u8();
    }
    v = std::min(v, maxval);
    return static_cast<uint8_t>((v * 255 + maxval / 2) / maxval);
  };
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* d = b.row(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < w; ++x) {
      if (family == 2) {
        d[x] = sample();
      } else {
        // The file gives red, green and blue, and the bitmap stores them blue first.
        d[x * 3 + 2] = sample();
        d[x * 3 + 1] = sample();
        d[x * 3] = sample();
      }
    }
  }
  // Samples finer than 8 bits are read as the nearest of 256 levels.
  if (extras) *extras = static_cast<StoredExtras>((maxval > 255 ? kExtraDeepSamples : 0) | (comments ? kExtraComment : 0));
  return b;
}

std::vector<uint8_t> encodePnm(const Bitmap& src, int16_t kind, bool ascii) {
  if (src.isNull()) fail(kErrNoImage, QStringLiteral("No picture to save"));
  const int family = kind == kFormatPbm ? 1 : kind == kFormatPgm ? 2 : 3;
  // A raw colour picture of 640 by 480, for example, starts with "P6\n640 480\n255\n".
  std::string head = "P" + std::to_string(family + (ascii ? 0 : 3)) + "\n" + std::to_string(src.width()) + " " +
                     std::to_string(src.height()) + "\n" + (family == 1 ? "" : "255\n");
  std::vector<uint8_t> out(head.begin(), head.end());
  std::string line;
  // A token that would make the line longer than 70 characters first ends the line, so plain
  // output keeps every line to 70 characters or fewer.
  auto emit = [&](const std::string& token) {
    if (line.size() + token.size() + 1 > 70) {
      line += '\n';
      out.insert(out.end(), line.begin(), line.end());
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += token;
  };
  const Bitmap b = family == 3 ? src.toColor24() : src.toGray8();
  for (int32_t y = 0; y < b.height(); ++y) {
    const uint8_t* s = b.row(y);
    if (family == 1) {
      std::vector<uint8_t> packed(static_cast<std::size_t>((b.width() + 7) / 8), 0);
      for (int32_t x = 0; x < b.width(); ++x) {
        // PBM is made from the grey conversion, and any level below 128 is black.
        const bool black = s[x] < 128;
        if (ascii) emit(black ? "1" : "0");
        else if (black) packed[static_cast<std::size_t>(x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
      if (!ascii) out.insert(out.end(), packed.begin(), packed.end());
    } else if (family == 2) {
      if (ascii)
        for (int32_t x = 0; x < b.width(); ++x) emit(std::to_string(s[x]));
      else
        out.insert(out.end(), s, s + b.width());
    } else {
      for (int32_t x = 0; x < b.width(); ++x) {
        const uint8_t rgb[3] = {s[x * 3 + 2], s[x * 3 + 1], s[x * 3]};
        if (ascii)
          for (uint8_t v : rgb) emit(std::to_string(v));
        else
          out.insert(out.end(), rgb, rgb + 3);
      }
    }
  }
  // The last, partial line of plain output is flushed with its newline; raw output ends right
  // after its samples.
  if (ascii) {
    line += '\n';
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

}  // namespace img
