// WMF: a drawing, not a raster picture. Its files are recognised so that they are refused by name.
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

int16_t sniff(std::span<const uint8_t> h, const QString&) {
  if (h.size() < 4) return kFormatNone;
  const bool placeable = h[0] == 0xD7 && h[1] == 0xCD && h[2] == 0xC6 && h[3] == 0x9A;
  const bool plain = h[0] == 1 && h[1] == 0 && h[2] == 9 && h[3] == 0;
  return placeable || plain ? kFormatWmf : kFormatNone;
}

}  // namespace

const FormatEntry& wmf() {
  static const FormatEntry e{
      .name = "WMF",
      .extensions = "wmf",
      .codes = {{kFormatWmf, "WMF - Windows Metafile"}},
      .sniff = sniff,
      .readOnly = true,
  };
  return e;
}

}  // namespace img::formats
