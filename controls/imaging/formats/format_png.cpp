// PNG: one page of any depth, kept exactly (a palette as a palette, greys as greys).
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

int16_t sniff(std::span<const uint8_t> h, const QString&) {
  return h.size() >= 4 && h[0] == 0x89 && h[1] == 'P' && h[2] == 'N' && h[3] == 'G' ? kFormatPng : kFormatNone;
}

Decoded decode(std::span<const uint8_t> data, int32_t) {
  Decoded d;
  d.format = kFormatPng;
  d.bitmap = decodePng(data, &d.extras);
  return d;
}

std::vector<uint8_t> encode(const Bitmap& b, const SaveOptions& o) { return encodePng(b, o.pngInterlace); }

}  // namespace

const FormatEntry& png() {
  static const FormatEntry e{
      .name = "PNG",
      .extensions = "png",
      .codes = {{kFormatPng, "PNG - Portable Network Graphics"}},
      .sniff = sniff,
      .decode = decode,
      .writer = onePageWriterOf<encode>,
      .keeps = kEveryKind,
      .onePageCode = kFormatPng,
      .convertItem = "10 PNG - Portable Network Graphics",
  };
  return e;
}

}  // namespace img::formats
