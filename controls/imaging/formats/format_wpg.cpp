// WPG: its files are recognised so that they are refused by name; neither read nor written.
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

int16_t sniff(std::span<const uint8_t> h, const QString&) {
  return h.size() >= 4 && h[0] == 0xFF && h[1] == 'W' && h[2] == 'P' && h[3] == 'C' ? kFormatWpg : kFormatNone;
}

}  // namespace

const FormatEntry& wpg() {
  static const FormatEntry e{
      .name = "WPG",
      .extensions = "wpg",
      .codes = {{kFormatWpg, "WPG - WordPerfect Bitmap"}},
      .sniff = sniff,
      .onePageCode = kFormatWpg,
  };
  return e;
}

}  // namespace img::formats
