// The portable any-maps: PPM (colour, also any .pnm), PGM (greys) and PBM (black and white), in
// binary or ASCII form. Each keeps only what its kind of file holds.
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

// The kind the magic number "P1" ... "P6" names.
int16_t kindOf(std::span<const uint8_t> h) {
  // Fewer than two bytes, a first byte other than 'P', or a digit outside '1' to '6' is no
  // any-map: "P7" gives kFormatNone.
  if (h.size() < 2 || h[0] != 'P' || h[1] < '1' || h[1] > '6') return kFormatNone;
  const int k = h[1] - '0';
  // Digits 1 and 4 name the same kind, as do 2 and 5, and what remains (3 and 6) is PPM; so "P5"
  // gives k = 5 and kFormatPgm.
  return (k == 1 || k == 4) ? kFormatPbm : (k == 2 || k == 5) ? kFormatPgm : kFormatPpm;
}

template <int16_t Kind>
int16_t sniff(std::span<const uint8_t> h, const QString&) {
  // Each entry claims only its own kind and ignores the name: a "P5" header is taken by PGM and
  // refused by PPM and PBM.
  return kindOf(h) == Kind ? Kind : static_cast<int16_t>(kFormatNone);
}

Decoded decode(std::span<const uint8_t> data, int32_t) {
  Decoded d;
  // The three entries share this decoder; the kind is not fixed here but left for decodePnm to set
  // through d.format.
  d.bitmap = decodePnm(data, &d.format, &d.extras);
  return d;
}

template <int16_t Kind>
std::vector<uint8_t> encode(const Bitmap& b, const SaveOptions& o) {
  // Each kind reads its own option, and encodePnm's last argument is true only when that option is
  // exactly 1.
  const int32_t type = Kind == kFormatPpm ? o.ppmType : Kind == kFormatPgm ? o.pgmType : o.pbmType;
  return encodePnm(b, Kind, type == 1);
}

}  // namespace

const FormatEntry& ppm() {
  static const FormatEntry e{
      .name = "PPM",
      .extensions = "ppm pnm",
      .codes = {{kFormatPpm, "PPM - Portable Pixmap"}},
      .sniff = sniff<kFormatPpm>,
      .decode = decode,
      .writer = onePageWriterOf<encode<kFormatPpm>>,
      .keeps = kEveryKind,
      .onePageCode = kFormatPpm,
      .convertItem = "21 PPM - Portable Pixmap",
  };
  return e;
}

const FormatEntry& pgm() {
  static const FormatEntry e{
      .name = "PGM",
      .extensions = "pgm",
      .codes = {{kFormatPgm, "PGM - Portable Graymap"}},
      .sniff = sniff<kFormatPgm>,
      .decode = decode,
      .writer = onePageWriterOf<encode<kFormatPgm>>,
      .keeps = PixelKind::Bilevel | PixelKind::Grey,
      .onePageCode = kFormatPgm,
      .convertItem = "22 PGM - Portable Graymap",
  };
  return e;
}

const FormatEntry& pbm() {
  static const FormatEntry e{
      .name = "PBM",
      .extensions = "pbm",
      .codes = {{kFormatPbm, "PBM - Portable Bitmap"}},
      .sniff = sniff<kFormatPbm>,
      .decode = decode,
      .writer = onePageWriterOf<encode<kFormatPbm>>,
      .keeps = kinds(PixelKind::Bilevel),
      .onePageCode = kFormatPbm,
      .convertItem = "23 PBM - Portable Bitmap",
  };
  return e;
}

}  // namespace img::formats
