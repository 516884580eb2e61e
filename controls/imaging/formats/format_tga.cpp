// TGA: one page, colour, greys or a palette of up to 256 colours. It has no signature: a file
// named like one, or whose header makes sense as one, is taken for one (the last guess made).
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

bool looksLikeTga(std::span<const uint8_t> h) {
  if (h.size() < 18) return false;
  const uint8_t cmapType = h[1], type = h[2], depth = h[16];
  if (cmapType > 1) return false;
  if (!(type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11)) return false;
  if (!(depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32)) return false;
  return (h[12] | h[13]) != 0 && (h[14] | h[15]) != 0;
}

int16_t sniff(std::span<const uint8_t> h, const QString& suffix) {
  // The other extensions of its family are taken for it too.
  static const QStringList named = {QStringLiteral("tga"), QStringLiteral("vda"), QStringLiteral("icb"), QStringLiteral("vst")};
  return named.contains(suffix) || looksLikeTga(h) ? kFormatTga : kFormatNone;
}

Decoded decode(std::span<const uint8_t> data, int32_t) {
  Decoded d;
  d.format = kFormatTga;
  d.bitmap = decodeTga(data, &d.extras);
  return d;
}

std::vector<uint8_t> encode(const Bitmap& b, const SaveOptions&) { return encodeTga(b, false); }

}  // namespace

const FormatEntry& tga() {
  static const FormatEntry e{
      .name = "TGA",
      .extensions = "tga icb vda vst",
      .codes = {{kFormatTga, "TGA - Truevision Targa"}},
      .sniff = sniff,
      .decode = decode,
      .writer = onePageWriterOf<encode>,
      .keeps = kEveryKind,
      .onePageCode = kFormatTga,
      .convertItem = "1  TGA - Truevision Targa",
  };
  return e;
}

}  // namespace img::formats
