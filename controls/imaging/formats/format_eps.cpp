// EPS: the TIFF preview of a binary encapsulated PostScript file, read but not written.
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

int16_t sniff(std::span<const uint8_t> h, const QString&) {
  if (h.size() < 4) return kFormatNone;
  const bool text = h[0] == '%' && h[1] == '!' && h[2] == 'P' && h[3] == 'S';
  const bool binary = h[0] == 0xC5 && h[1] == 0xD0 && h[2] == 0xD3 && h[3] == 0xC6;
  return text || binary ? kFormatEps : kFormatNone;
}

}  // namespace

const FormatEntry& eps() {
  static const FormatEntry e{
      .name = "EPS",
      .extensions = "eps",
      .codes = {{kFormatEps, "EPS - Encapsulated Image"}},
      .sniff = sniff,
      .decode = decodeOnePage<kFormatEps, decodeEps>,
      .readOnly = true,
      .unread = "its PostScript drawing (only its preview is read)",
  };
  return e;
}

}  // namespace img::formats
