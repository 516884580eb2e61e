// CALS raster type 1: one black-and-white page of group 4 fax data behind a text header.
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

// A file is taken as CALS by its header or by a "cal" or "ct1" suffix alone, so a file so named is
// claimed even when its bytes show no header.
int16_t sniff(std::span<const uint8_t> h, const QString& suffix) {
  return looksLikeCals(h) || suffix == QLatin1String("cal") || suffix == QLatin1String("ct1") ? kFormatCals : kFormatNone;
}

// The page number is ignored: a CALS file holds one page, and decodeCals fills the stored extras
// beside the bitmap.
Decoded decode(std::span<const uint8_t> data, int32_t) {
  Decoded d;
  d.format = kFormatCals;
  d.bitmap = decodeCals(data, &d.extras);
  return d;
}

std::vector<uint8_t> encode(const Bitmap& b, const SaveOptions&) { return encodeCals(b); }

}  // namespace

// Only bilevel pages are listed as kept exactly, so a page of any other kind written here loses
// what the entry's keeps does not cover.
const FormatEntry& cals() {
  static const FormatEntry e{
      .name = "CALS",
      .extensions = "cal ct1",
      .codes = {{kFormatCals, "CALS"}},
      .sniff = sniff,
      .decode = decode,
      .writer = onePageWriterOf<encode>,
      .keeps = kinds(PixelKind::Bilevel),
      .onePageCode = kFormatCals,
      .convertItem = "33 CALS",
  };
  return e;
}

}  // namespace img::formats
