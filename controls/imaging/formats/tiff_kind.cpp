/*
 * Refuses TIFF pages that are valid but whose samples the program cannot show, raising an
 * unsupported error that names the kind instead of calling the page damaged.
 * refuseUnreadableTiffKind reads the current directory's sample tags, using the library's defaults
 * where a tag is absent. It rejects deep samples, samples that are not unsigned integers and CMYK
 * that is not 8-bit outright, and otherwise asks the library's RGBA reader whether it takes the
 * page. colours and numbers put the refused kind into words for the message.
 */
#include "controls/imaging/formats/tiff_kind.h"

#include "controls/imaging/imaging_errors.h"
#include "platform/text/native_path.h"

#include <cstring>

namespace img {
namespace {

// Words for the photometric tag in the message; a value not listed is shown by its number.
QString colours(uint16_t photometric) {
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: return QStringLiteral("grey");
    case PHOTOMETRIC_RGB: return QStringLiteral("RGB");
    case PHOTOMETRIC_PALETTE: return QStringLiteral("palette");
    case PHOTOMETRIC_SEPARATED: return QStringLiteral("CMYK");
    case PHOTOMETRIC_YCBCR: return QStringLiteral("YCbCr");
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: return QStringLiteral("Lab");
    default: return QStringLiteral("photometric %1").arg(photometric);
  }
}

// Ends in a space so it joins the colour word; plain unsigned samples of 16 bits or fewer add
// nothing, so 32-bit unsigned grey reads "32-bit integer grey samples".
QString numbers(uint16_t sampleFormat, uint16_t bps) {
  switch (sampleFormat) {
    case SAMPLEFORMAT_IEEEFP: return QStringLiteral("floating-point ");
    case SAMPLEFORMAT_INT: return QStringLiteral("signed integer ");
    case SAMPLEFORMAT_COMPLEXINT:
    case SAMPLEFORMAT_COMPLEXIEEEFP: return QStringLiteral("complex ");
    default: return bps > 16 ? QStringLiteral("integer ") : QString();
  }
}

}  // namespace

void refuseUnreadableTiffKind(TIFF* t) {
  uint16_t bps = 1, spp = 1, sampleFormat = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  // With no photometric tag, three or more samples are taken as RGB and fewer as min-is-white, as
  // the reader does.
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  bool refused = bps > 16 || (sampleFormat != SAMPLEFORMAT_UINT && sampleFormat != SAMPLEFORMAT_VOID) ||
                 (photometric == PHOTOMETRIC_SEPARATED && bps != 8);
  if (!refused) {
    // The library's reader of every other kind says "Sorry, can not handle ..." of a kind it does
    // not take (other words are of a damaged page).
    char why[1024] = {};
    // Only refusals beginning "Sorry" count as unsupported; any other failure is left for decoding
    // to report as damage.
    refused = !TIFFRGBAImageOK(t, why) && std::strncmp(why, "Sorry", 5) == 0;
  }
  if (!refused) return;
  const QString document = currentDocument();
  // The document suffix is left off when no document is current.
  const QString of = document.isEmpty() ? QString() : QStringLiteral(": ") + plat::displayPath(document);
  fail(kErrUnsupported, QStringLiteral("Reading TIFF files with %1-bit %2%3 samples is not supported%4")
                            .arg(bps)
                            .arg(numbers(sampleFormat, bps), colours(photometric), of));
}

}  // namespace img
