// PCX and its multi-page form DCX: a PCX document of several pages is written as DCX, a DCX of one
// page as PCX. A DCX file holds at most 1,023 pages (its page table has room for no more).
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

int16_t sniffPcx(std::span<const uint8_t> h, const QString&) {
  return h.size() >= 3 && h[0] == 0x0A && h[1] <= 5 && h[2] == 1 ? kFormatPcx : kFormatNone;
}
int16_t sniffDcx(std::span<const uint8_t> h, const QString&) {
  return h.size() >= 4 && h[0] == 0xB1 && h[1] == 0x68 && h[2] == 0xDE && h[3] == 0x3A ? kFormatDcx : kFormatNone;
}

Decoded decodePage(std::span<const uint8_t> data, int32_t page) {
  Decoded d;
  d.format = kFormatDcx;
  d.bitmap = decodeDcx(data, page);
  return d;
}

std::vector<uint8_t> encode(const Bitmap& b, const SaveOptions&) { return encodePcx(b); }

}  // namespace

const FormatEntry& pcx() {
  static const FormatEntry e{
      .name = "PCX",
      .extensions = "pcx",
      .codes = {{kFormatPcx, "PCX - Zsoft"}},
      .sniff = sniffPcx,
      .decode = decodeOnePage<kFormatPcx, decodePcx>,
      .writer = onePageWriterOf<encode>,
      .keeps = kEveryKind,
      .onePageCode = kFormatPcx,
      .severalPagesCode = kFormatDcx,
      .convertItem = "2  PCX - Zsoft",
  };
  return e;
}

const FormatEntry& dcx() {
  static const FormatEntry e{
      .name = "DCX",
      .extensions = "dcx",
      .codes = {{kFormatDcx, "DCX - Zsoft Multiple Page"}},
      .sniff = sniffDcx,
      .decode = decodePage,
      .pageCount = dcxPageCount,
      // A long DCX is read page by page through its page table, not whole for every page.
      .openReader = dcxReader,
      .writer = dcxWriter,
      .maxPages = kDcxMaxPages,
      .keeps = kEveryKind,
      .onePageCode = kFormatPcx,
      .severalPagesCode = kFormatDcx,
      .convertItem = "24 DCX - Zsoft Multiple Page",
  };
  return e;
}

}  // namespace img::formats
