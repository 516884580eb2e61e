/*
 * Holds the format dialog's rules, with no widgets: which formats it lists, which parameter frame
 * each format uses, the fixed texts of the parameter lists, whether a set of choices is complete,
 * and how choices go into SaveOptions. Formats come from the imaging library's format table, and a
 * code counts only when offered accepts it, so fnCheckSettings, applyOptions and fnFormatExt all
 * refuse codes the list would not show. Each numbered item text starts with its number, and
 * itemNumber reads it back.
 */
#include "workspace/settings/img_sv_settings.h"

#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"

namespace svSettings {

namespace {

// The parameter frame of each format that has options; the list itself is the formats written.
struct FrameOf {
  // Formats missing from kFrames have no parameters and map to Frame::None.
  int16_t code;
  Frame frame;
};
constexpr FrameOf kFrames[] = {{img::kFormatTiff, Frame::TIF}, {img::kFormatJpeg, Frame::JPG}, {img::kFormatPng, Frame::PNG},
                               {img::kFormatPpm, Frame::PPM},  {img::kFormatPgm, Frame::PGM},  {img::kFormatPbm, Frame::PBM}};

// The entry of a format the dialog offers.
const img::FormatEntry* offered(int code) {
  // The entry must be written, have a convert item, and be the entry of this very code, not of
  // another one.
  const img::FormatEntry* e = img::formatEntry(code);
  return e && e->written() && e->convertItem && e->code() == code ? e : nullptr;
}

}  // namespace

std::vector<FormatItem> formatItems(int pageCount) {
  std::vector<FormatItem> out;
  for (const img::FormatEntry* e : img::writtenFormats()) {
    if (!e->convertItem) continue;
    // A format that a one-page document is not written in (DCX: one page is PCX).
    if (pageCount <= 1 && img::saveFormatFor(e->code(), 1) != e->code()) continue;
    out.push_back({e->convertItem, e->code(), frameFor(e->code())});
  }
  return out;
}

int itemNumber(const QString& itemText) {
  bool ok = false;
  // Reads at most the first two characters: "6 JPEG" gives 6 and "TRUE" gives -1; this also works
  // for two-digit numbers.
  const int n = itemText.left(2).trimmed().toInt(&ok);
  return ok ? n : -1;
}

QString fnFormatExt(const QString& codeText) {
  bool ok = false;
  // Only the plain digits of the code are accepted: "04" and " 4" give an empty extension.
  const int code = codeText.toInt(&ok);
  // The code's own text only ("4", not "04").
  const img::FormatEntry* e = ok && QString::number(code) == codeText ? offered(code) : nullptr;
  return e ? e->extension() : QString();
}

Frame frameFor(int16_t code) {
  for (const FrameOf& f : kFrames)
    if (f.code == code) return f.frame;
  return Frame::None;
}

// A multi-page format that several pages are written in as it is: TIFF and DCX, not PCX.
bool keepsAllPages(int16_t code) { return img::isMultiPageCode(code) && img::saveFormatFor(code, 2) == code; }

QStringList booleanItems() { return {QStringLiteral("TRUE"), QStringLiteral("FALSE")}; }
QStringList subSamplingItems() {
  return {QStringLiteral("0 None"), QStringLiteral("1 Horizontal"), QStringLiteral("2 Both"), QStringLiteral("3 Vertical")};
}
QStringList pnmTypeItems() { return {QStringLiteral("0 Binary"), QStringLiteral("1 ASCII")}; }
QStringList byteOrderItems() { return {QStringLiteral("0 Little Endian Order"), QStringLiteral("1 Big Endian Order")}; }
QStringList compressionItems() {
  // There is no item 4, so the number read from the text, not the list index, is the compression
  // value.
  return {QStringLiteral("0 Uncompressed"),           QStringLiteral("1 CCITT RLE"),
          QStringLiteral("2 CCITT Group 3 Fax (1D)"), QStringLiteral("3 CCITT Group 4 Fax (2D)"),
          QStringLiteral("5 Pack Bits"),              QStringLiteral("6 JPEG"),
          QStringLiteral("7 Deflate"),                QStringLiteral("8 CCITT Group 3 Fax (2D)")};
}

bool fnCheckSettings(const Choices& c) {
  // A code the dialog does not offer is never complete.
  if (!offered(c.code)) return false;
  switch (frameFor(c.code)) {
    // For TIFF only its two lists are required; with JPEG compression the qualities come from the
    // sliders, which always hold a value.
    case Frame::TIF: return c.byteOrder >= 0 && c.compression >= 0;
    case Frame::JPG: return c.grayScale >= 0 && c.progressive >= 0 && c.subSampling >= 0;
    case Frame::PNG: return c.interlace >= 0;
    case Frame::PPM: return c.ppmType >= 0;
    case Frame::PGM: return c.pgmType >= 0;
    case Frame::PBM: return c.pbmType >= 0;
    case Frame::None: return true;
  }
  return false;
}

void applyOptions(const Choices& c, img::SaveOptions& o) {
  // An unoffered code leaves the options untouched.
  if (!offered(c.code)) return;
  switch (frameFor(c.code)) {
    case Frame::TIF:
      // -1 means no choice, and the existing option is kept.
      if (c.byteOrder >= 0) o.tiffByteOrder = c.byteOrder;
      if (c.compression >= 0) o.tiffCompression = c.compression;
      // A JPEG-compressed TIFF takes the qualities of the JPG parameters beside it.
      if (c.compression == kTiffJpegItem) {
        o.jpegChrominance = static_cast<int16_t>(c.chrominance);
        o.jpegLuminance = static_cast<int16_t>(c.luminance);
      }
      break;
    case Frame::JPG:
      // The sliders have no "no choice" state, so JPG always writes both qualities.
      o.jpegChrominance = static_cast<int16_t>(c.chrominance);
      o.jpegLuminance = static_cast<int16_t>(c.luminance);
      if (c.grayScale >= 0) o.jpegGrayscale = c.grayScale == 1;
      if (c.progressive >= 0) o.jpegProgressive = c.progressive == 1;
      if (c.subSampling >= 0) o.jpegSubSampling = c.subSampling;
      break;
    case Frame::PNG:
      if (c.interlace >= 0) o.pngInterlace = c.interlace == 1;
      break;
    case Frame::PPM:
      if (c.ppmType >= 0) o.ppmType = c.ppmType;
      break;
    case Frame::PGM:
      if (c.pgmType >= 0) o.pgmType = c.pgmType;
      break;
    case Frame::PBM:
      if (c.pbmType >= 0) o.pbmType = c.pbmType;
      break;
    case Frame::None: break;
  }
}

}  // namespace svSettings
