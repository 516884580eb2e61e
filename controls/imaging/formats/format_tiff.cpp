// TIFF: many pages, every depth, and a compression of its own for each page; the annotation layer
// of a page travels in a private tag. Long files are read through the file, a page by its offset.
#include "controls/imaging/formats/entries.h"
#include "controls/imaging/formats/tiff_handles.h"

namespace img::formats {

namespace {

int16_t sniff(std::span<const uint8_t> h, const QString&) {
  if (h.size() < 4) return kFormatNone;
  const bool little = h[0] == 'I' && h[1] == 'I' && (h[2] == 42 || h[2] == 43) && h[3] == 0;
  const bool big = h[0] == 'M' && h[1] == 'M' && h[2] == 0 && (h[3] == 42 || h[3] == 43);
  return little || big ? kFormatTiff : kFormatNone;
}

Decoded decode(std::span<const uint8_t> data, int32_t page) {
  Decoded d;
  d.format = kFormatTiff;
  d.bitmap = decodeTiff(data, page, &d.format);
  return d;
}

// The compression a stored TIFF page has as the options number it; -1 for a page of no TIFF file, or
// of a compression the options do not name.
int32_t ownCompression(const PageSource& page) {
  if (page.from != &tiff() || (page.nature.flags & kPageOtherCoding)) return -1;
  return codeCompression(page.nature.code);
}

int32_t compressionOf(const PageSource& page, const WriteChoice& choice) {
  if (choice.compressionChosen) return choice.options.tiffCompression;
  if (const int32_t own = ownCompression(page); own >= 0) return own;
  // A page of its own (edited, new, of another format) takes the compression of the document's kind.
  return std::max(codeCompression(choice.code), static_cast<int32_t>(kTiffNone));
}

// An unchanged page of a TIFF file goes over as it is stored, whatever its samples, unless every
// page is to have a compression it does not have; a page written anew keeps its annotations as
// annotations, the tags beside its picture, and loses what its stored page held beyond the
// picture. Tags no copy carries are lost either way.
PageRoute route(const PageSource& page, const WriteChoice& choice) {
  PageRoute r;
  r.keepsLayer = true;
  r.copy = page.stored && page.from == &tiff() && tiff::copiesAsStored(page.nature, choice.options.tiffByteOrder == 1) &&
           (!choice.compressionChosen || ownCompression(page) == choice.options.tiffCompression);
  r.carriesTags = !r.copy && page.from == &tiff();
  r.loses = r.copy ? page.nature.extras & kExtraUncopiedTags : page.nature.extras & ~(r.carriesTags ? kExtraTiffTags : 0);
  r.approximate = !r.copy && compressionOf(page, choice) == kTiffJpeg;
  // JPEG holds greys and colours: other pages take a compression that keeps them exactly.
  if (r.approximate)
    for (PixelKind k : {PixelKind::Bilevel, PixelKind::Grey, PixelKind::Palette, PixelKind::Colour})
      if (tiff::compressionHolding(k, kTiffJpeg) != kTiffJpeg) r.exactKinds |= kinds(k);
  return r;
}

// A page written anew: the compression of the document's choice, else its own; an edited JPEG page
// again as finely as it was written, its colour sampled as before.
SaveOptions pageOptions(const PageSource& page, const WriteChoice& choice, const std::optional<JpegWriting>& own) {
  SaveOptions o = choice.options;
  o.format = kFormatTiff;
  o.tiffCompression = compressionOf(page, choice);
  if (o.tiffCompression == kTiffJpeg && own && ownCompression(page) == kTiffJpeg && !choice.optionsChosen) {
    o.jpegLuminance = jpegStrengthFor(own->luminanceQuality);
    if (own->chrominanceQuality > 0) o.jpegChrominance = jpegStrengthFor(own->chrominanceQuality);
    if (own->subSampling >= 0) o.jpegSubSampling = own->subSampling;
  }
  return o;
}

}  // namespace

const FormatEntry& tiff() {
  static const FormatEntry e{
      .name = "TIFF",
      .extensions = "tif tiff",
      .codes = {{kFormatTiff, "TIF - Uncompressed", kTiffNone},
                {kFormatTiffCcittRle, "TIF - CCITT Run Length Encoded", kTiffCcittRle},
                {kFormatTiffG3, "TIF - CCITT Group 3 Fax (1D)", kTiffG3},
                {kFormatTiffG4, "TIF - CCITT Group 4 Fax", kTiffG4},
                {kFormatTiffLzw, "TIF - LZW Compressed", kTiffLzw},
                {kFormatTiffPackBits, "TIF - Pack Bits Compressed", kTiffPackBits},
                {kFormatTiffJpeg, "TIF - JPEG Compressed", kTiffJpeg},
                {kFormatTiffDeflate, "TIF - Deflate Compressed", kTiffDeflate},
                {kFormatTiffG3_2D, "TIF - CCITT Group 3 Fax (2D)", kTiffG3_2D}},
      .sniff = sniff,
      .decode = decode,
      .pageCount = tiffPageCount,
      .openReader = tiffReader,
      .writer = tiffWriter,
      // As many pages as a chain of directories may hold.
      .maxPages = 1 << 20,
      .keeps = kEveryKind,
      .onePageCode = kFormatTiff,
      .severalPagesCode = kFormatTiff,
      .convertItem = "4  TIF - Tagged Image File Format (Uncompressed)",
      .route = route,
      .pageOptions = pageOptions,
  };
  return e;
}

}  // namespace img::formats
