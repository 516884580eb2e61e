// ICO: the largest picture of an icon file, read but not written.
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

int16_t sniff(std::span<const uint8_t> h, const QString&) {
  return h.size() >= 6 && h[0] == 0 && h[1] == 0 && h[2] == 1 && h[3] == 0 && (h[4] > 0 || h[5] > 0) ? kFormatIco : kFormatNone;
}

}  // namespace

const FormatEntry& ico() {
  static const FormatEntry e{
      .name = "ICO",
      .extensions = "ico",
      .codes = {{kFormatIco, "ICO - Windows Icon"}},
      .sniff = sniff,
      .decode = decodeOnePage<kFormatIco, decodeIco>,
      .readOnly = true,
      .unread = "its pictures other than the largest",
  };
  return e;
}

}  // namespace img::formats
