// BMP and DIB: one page of any depth, kept exactly. RLE is its run-length form under a name of its
// own, read but not written.
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

bool bitmapFile(std::span<const uint8_t> h) { return h.size() >= 2 && h[0] == 'B' && h[1] == 'M'; }

int16_t sniffBmp(std::span<const uint8_t> h, const QString&) { return bitmapFile(h) ? kFormatBmp : kFormatNone; }
int16_t sniffRle(std::span<const uint8_t> h, const QString& suffix) {
  return bitmapFile(h) && suffix == QLatin1String("rle") ? kFormatRle : kFormatNone;
}

template <int16_t Code>
Decoded decode(std::span<const uint8_t> data, int32_t) {
  Decoded d;
  d.format = Code;
  d.bitmap = decodeBmp(data, &d.extras);
  return d;
}

std::vector<uint8_t> encode(const Bitmap& b, const SaveOptions&) { return encodeBmp(b); }

}  // namespace

const FormatEntry& bmp() {
  static const FormatEntry e{
      .name = "BMP",
      .extensions = "bmp dib",
      .codes = {{kFormatBmp, "BMP, DIB - OS/2 or Windows Bitmap"}},
      .sniff = sniffBmp,
      .decode = decode<kFormatBmp>,
      .writer = onePageWriterOf<encode>,
      .keeps = kEveryKind,
      .onePageCode = kFormatBmp,
      .convertItem = "5  BMP, DIB - OS/2 or Windows Bitmap",
  };
  return e;
}

const FormatEntry& rle() {
  static const FormatEntry e{
      .name = "RLE",
      .extensions = "rle",
      .codes = {{kFormatRle, "RLE - Run Length Encoded"}},
      .sniff = sniffRle,
      .decode = decode<kFormatRle>,
      .readOnly = true,
  };
  return e;
}

}  // namespace img::formats
