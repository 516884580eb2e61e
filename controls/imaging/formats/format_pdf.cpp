// PDF of scanned pages: each picture of group 4 fax or JPEG data is a page, in file order. Read,
// not written.
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

int16_t sniff(std::span<const uint8_t> h, const QString&) {
  return h.size() >= 4 && h[0] == '%' && h[1] == 'P' && h[2] == 'D' && h[3] == 'F' ? kFormatPdf : kFormatNone;
}

Decoded decode(std::span<const uint8_t> data, int32_t page) {
  Decoded d;
  d.format = kFormatPdf;
  d.bitmap = decodePdf(data, page);
  return d;
}

}  // namespace

const FormatEntry& pdf() {
  static const FormatEntry e{
      .name = "PDF",
      .extensions = "pdf",
      .codes = {{kFormatPdf, "PDF - PDF File With Embedded TIFF"}},
      .sniff = sniff,
      .decode = decode,
      .pageCount = pdfPageCount,
      .readOnly = true,
      .unread = "its text, its drawings and every page that is not a scanned picture",
  };
  return e;
}

}  // namespace img::formats
