// JPEG: one page, grey or colour, close to what was written rather than equal to it. Progressive,
// EXIF and CMYK files are read; every kind is written as plain (or progressive) JPEG.
#include "controls/imaging/formats/entries.h"

namespace img::formats {

namespace {

// The check covers only the start-of-image marker and the first byte of the next marker, so every
// JPEG file sniffs as the plain code. The kind it really is (progressive, EXIF, CMYK) is set by
// the decoder.
int16_t sniff(std::span<const uint8_t> h, const QString&) {
  return h.size() >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF ? kFormatJpeg : kFormatNone;
}

// d.format starts as plain JPEG and is passed to decodeJpeg by pointer, so that it can report the
// code the file really is.
Decoded decode(std::span<const uint8_t> data, int32_t) {
  Decoded d;
  d.format = kFormatJpeg;
  d.bitmap = decodeJpeg(data, &d.format, &d.extras);
  return d;
}

// The bitmap comes back reduced toward maxSide, while fullW and fullH receive the size of the
// whole picture.
Decoded decodeForDisplay(std::span<const uint8_t> data, int maxSide, int32_t& fullW, int32_t& fullH) {
  Decoded d;
  d.format = kFormatJpeg;
  d.bitmap = decodeJpegReduced(data, maxSide, &d.format, &fullW, &fullH);
  return d;
}

// The whole file is read because a JPEG holds one page, so the page number is not used.
std::optional<JpegWriting> writing(const HeldFile& file, int32_t) {
  const QByteArray all = file.readAll();
  return jpegFileWriting({reinterpret_cast<const uint8_t*>(all.constData()), static_cast<std::size_t>(all.size())});
}

// The progressive codes force a progressive encoding; for any other code the option keeps whatever
// o already held.
std::vector<uint8_t> encode(const Bitmap& b, const SaveOptions& o) {
  SaveOptions j = o;
  if (o.format == kFormatJpegProgressive || o.format == kFormatExifProgressive) j.jpegProgressive = true;
  return encodeJpeg(b, j);
}

}  // namespace

// The entry is lossy and keeps no pixel kind exactly, so every page written here comes back close
// to the picture rather than equal to it.
const FormatEntry& jpeg() {
  static const FormatEntry e{
      .name = "JPEG",
      .extensions = "jpg jpeg jpe jif jfif",
      .codes = {{kFormatJpeg, "JPG , JIF Compliant JPEG"},
                {kFormatJpegProgressive, "JPG - Progressive JPEG"},
                {kFormatExif, "EXIF - JPEG EXIF"},
                {kFormatExifProgressive, "EXIF - JPEG EXIF Progressive"},
                {kFormatJpegCmyk, "JPEG CMYK"}},
      .sniff = sniff,
      .decode = decode,
      .decodeForDisplay = decodeForDisplay,
      .writer = onePageWriterOf<encode>,
      .lossy = true,
      .onePageCode = kFormatJpeg,
      .convertItem = "8  JPG, JIF Compliant JPEG",
      .storedWriting = writing,
  };
  return e;
}

}  // namespace img::formats
