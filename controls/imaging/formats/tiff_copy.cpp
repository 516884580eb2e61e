// TIFF pages copied as they are stored, and the tags beside the picture carried onto a page coded
// anew. A page's directory is read as stored, tag by tag: every tag goes into the new directory
// (those the library keeps as fields of its own one by one, every other as it was read), its EXIF
// and GPS directories as directories of their own, and only where the page's data lies is the new
// file's own. A tag no copy can carry (a chain of sub-images, a tag the library could not read) is
// known when the file is opened, so that a save asks before it goes.
#include "controls/imaging/formats/tiff_handles.h"
#include "controls/imaging/formats/tiff_reader.h"

#include <algorithm>
#include <cstring>

namespace img::tiff {

namespace {

constexpr uint32_t kInteroperabilityIfd = 40965;  // inside an EXIF directory

// Where a page's data lies, and what points into its own file: never copied. The writer writes the
// first; the EXIF and GPS directories are copied as directories of their own; the layer is the one
// the document gives.
bool placeOfData(uint32_t tag) {
  switch (tag) {
    case TIFFTAG_STRIPOFFSETS:
    case TIFFTAG_STRIPBYTECOUNTS:
    case TIFFTAG_TILEOFFSETS:
    case TIFFTAG_TILEBYTECOUNTS:
    case TIFFTAG_FREEOFFSETS:
    case TIFFTAG_FREEBYTECOUNTS:
    case TIFFTAG_JPEGIFOFFSET:
    case TIFFTAG_JPEGIFBYTECOUNT:
    case TIFFTAG_EXIFIFD:
    case TIFFTAG_GPSIFD:
    case kAnnotationTag: return true;
    default: return false;
  }
}

// The tags that say what the stored data is: copied with that data, set by the writer for a page
// coded anew.
bool describesData(uint32_t tag) {
  switch (tag) {
    case TIFFTAG_SUBFILETYPE: case TIFFTAG_OSUBFILETYPE: case TIFFTAG_IMAGEWIDTH: case TIFFTAG_IMAGELENGTH:
    case TIFFTAG_BITSPERSAMPLE: case TIFFTAG_COMPRESSION: case TIFFTAG_PHOTOMETRIC: case TIFFTAG_THRESHHOLDING:
    case TIFFTAG_FILLORDER: case TIFFTAG_ORIENTATION: case TIFFTAG_SAMPLESPERPIXEL: case TIFFTAG_ROWSPERSTRIP:
    case TIFFTAG_MINSAMPLEVALUE: case TIFFTAG_MAXSAMPLEVALUE: case TIFFTAG_XRESOLUTION: case TIFFTAG_YRESOLUTION:
    case TIFFTAG_PLANARCONFIG: case TIFFTAG_GRAYRESPONSEUNIT: case TIFFTAG_GRAYRESPONSECURVE: case TIFFTAG_GROUP3OPTIONS:
    case TIFFTAG_GROUP4OPTIONS: case TIFFTAG_RESOLUTIONUNIT: case TIFFTAG_PREDICTOR: case TIFFTAG_COLORMAP:
    case TIFFTAG_HALFTONEHINTS: case TIFFTAG_TILEWIDTH: case TIFFTAG_TILELENGTH: case TIFFTAG_BADFAXLINES:
    case TIFFTAG_CLEANFAXDATA: case TIFFTAG_CONSECUTIVEBADFAXLINES: case TIFFTAG_SUBIFD: case TIFFTAG_INKSET:
    case TIFFTAG_INKNAMES: case TIFFTAG_NUMBEROFINKS: case TIFFTAG_DOTRANGE: case TIFFTAG_EXTRASAMPLES:
    case TIFFTAG_SAMPLEFORMAT: case TIFFTAG_SMINSAMPLEVALUE: case TIFFTAG_SMAXSAMPLEVALUE: case 342 /* TransferRange */:
    case TIFFTAG_JPEGTABLES: case TIFFTAG_JPEGPROC: case TIFFTAG_JPEGRESTARTINTERVAL: case TIFFTAG_JPEGLOSSLESSPREDICTORS:
    case TIFFTAG_JPEGPOINTTRANSFORM: case TIFFTAG_JPEGQTABLES: case TIFFTAG_JPEGDCTABLES: case TIFFTAG_JPEGACTABLES:
    case TIFFTAG_YCBCRCOEFFICIENTS: case TIFFTAG_YCBCRSUBSAMPLING: case TIFFTAG_YCBCRPOSITIONING:
    case TIFFTAG_REFERENCEBLACKWHITE: case TIFFTAG_MATTEING: case TIFFTAG_DATATYPE: case TIFFTAG_IMAGEDEPTH:
    case TIFFTAG_TILEDEPTH: return true;
    default: return false;
  }
}

// The tags a page coded anew takes from its stored page: neither where its data lay nor what the
// data was (its EXIF and GPS directories, which point into its file, are written apart and go too).
bool besideData(uint32_t tag) {
  return tag == TIFFTAG_EXIFIFD || tag == TIFFTAG_GPSIFD || (!placeOfData(tag) && !describesData(tag));
}

// Of those, what a page holds for its own sake: not the stamps that tools put on every page they
// write (the software, the time, the machine, the page's number), which are nothing to ask about.
bool heldBesideData(uint32_t tag) {
  switch (tag) {
    case TIFFTAG_SOFTWARE:
    case TIFFTAG_DATETIME:
    case TIFFTAG_HOSTCOMPUTER:
    case TIFFTAG_PAGENUMBER: return false;
    default: return besideData(tag);
  }
}

// The tags that say what the colours of the samples are: they go onto a page coded anew only
// while its colours are of the same kind.
bool describesColours(uint32_t tag) {
  return tag == TIFFTAG_TRANSFERFUNCTION || tag == TIFFTAG_WHITEPOINT || tag == TIFFTAG_PRIMARYCHROMATICITIES ||
         tag == TIFFTAG_ICCPROFILE;
}

// The tags of the directory at offset of t's file, as stored: the library keeps some of them as
// fields of its own and tells only the others, so they are read from the directory itself.
std::vector<uint32_t> storedTags(TIFF* t, uint64_t offset) {
  std::vector<uint32_t> tags;
  const TIFFReadWriteProc read = TIFFGetReadProc(t);
  const TIFFSeekProc seek = TIFFGetSeekProc(t);
  const thandle_t h = TIFFClientdata(t);
  const bool big = TIFFIsBigTIFF(t), swapped = TIFFIsByteSwapped(t);
  const std::size_t countBytes = big ? 8 : 2, entry = big ? 20 : 12;
  if (offset == 0 || seek(h, offset, SEEK_SET) != offset) return tags;
  // The count and the entries of a directory of usual size in one read; a longer one reads on.
  std::vector<uint8_t> bytes(countBytes + 32 * entry);
  const tmsize_t got = read(h, bytes.data(), static_cast<tmsize_t>(bytes.size()));
  if (got < static_cast<tmsize_t>(countBytes)) return tags;
  uint64_t count = 0;
  if (big) {
    std::memcpy(&count, bytes.data(), 8);
    if (swapped) TIFFSwabLong8(&count);
  } else {
    uint16_t c16 = 0;
    std::memcpy(&c16, bytes.data(), 2);
    if (swapped) TIFFSwabShort(&c16);
    count = c16;
  }
  count = std::min<uint64_t>(count, 65535);
  const std::size_t need = countBytes + static_cast<std::size_t>(count) * entry;
  std::size_t have = static_cast<std::size_t>(got);
  if (need > have) {
    bytes.resize(need);
    const tmsize_t more = read(h, bytes.data() + have, static_cast<tmsize_t>(need - have));
    if (more > 0) have += static_cast<std::size_t>(more);
  }
  for (uint64_t k = 0; k < count && countBytes + (k + 1) * entry <= have; ++k) {
    uint16_t tag = 0;
    std::memcpy(&tag, &bytes[countBytes + static_cast<std::size_t>(k) * entry], 2);
    if (swapped) TIFFSwabShort(&tag);
    tags.push_back(tag);
  }
  return tags;
}

// The tags the library read into values it tells as they came (custom tags), of the directory t
// is on.
std::vector<uint32_t> toldTags(TIFF* t) {
  std::vector<uint32_t> tags;
  const int n = TIFFGetTagListCount(t);
  for (int i = 0; i < n; ++i) tags.push_back(TIFFGetTagListEntry(t, i));
  return tags;
}

bool contains(const std::vector<uint32_t>& v, uint32_t tag) { return std::find(v.begin(), v.end(), tag) != v.end(); }

// ---- Copying one tag ------------------------------------------------------------------------------------

template <class T>
bool copyOne(TIFF* in, TIFF* out, uint32_t tag) {
  T v{};
  return !TIFFGetField(in, tag, &v) || TIFFSetField(out, tag, v);
}

bool copyPair(TIFF* in, TIFF* out, uint32_t tag) {
  uint16_t a = 0, b = 0;
  return !TIFFGetField(in, tag, &a, &b) || TIFFSetField(out, tag, a, b);
}

bool copyFloats(TIFF* in, TIFF* out, uint32_t tag) {
  float* v = nullptr;
  return !TIFFGetField(in, tag, &v) || !v || TIFFSetField(out, tag, v);
}

// Per-sample values, whose fields the library keeps one value of unless asked for every sample.
bool copyPerSample(TIFF* in, TIFF* out, uint32_t tag) {
  double* v = nullptr;
  TIFFSetField(in, TIFFTAG_PERSAMPLE, PERSAMPLE_MULTI);
  const bool has = TIFFGetField(in, tag, &v) && v;
  TIFFSetField(in, TIFFTAG_PERSAMPLE, PERSAMPLE_MERGED);
  if (!has) return true;
  TIFFSetField(out, TIFFTAG_PERSAMPLE, PERSAMPLE_MULTI);
  const bool ok = TIFFSetField(out, tag, v);
  TIFFSetField(out, TIFFTAG_PERSAMPLE, PERSAMPLE_MERGED);
  return ok;
}

// A tag whose value is a count and the values, as the library tells a tag of its own of that kind.
template <class Count>
bool copyCounted(TIFF* in, TIFF* out, uint32_t tag) {
  Count n = 0;
  void* data = nullptr;
  return !TIFFGetField(in, tag, &n, &data) || !data || TIFFSetField(out, tag, n, data);
}

bool copyColormap(TIFF* in, TIFF* out, uint32_t tag) {
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  return !TIFFGetField(in, tag, &r, &g, &b) || TIFFSetField(out, tag, r, g, b);
}

bool copyTransfer(TIFF* in, TIFF* out, uint32_t tag) {
  uint16_t *a = nullptr, *b = nullptr, *c = nullptr;
  return !TIFFGetField(in, tag, &a, &b, &c) || TIFFSetField(out, tag, a, b, c);
}

// The inks' names are one block of texts, each ended by a zero.
bool copyInkNames(TIFF* in, TIFF* out, uint32_t tag) {
  char* inks = nullptr;
  if (!TIFFGetField(in, tag, &inks) || !inks) return true;
  uint16_t count = 0;
  TIFFGetFieldDefaulted(in, TIFFTAG_NUMBEROFINKS, &count);
  const char* end = inks;
  for (uint16_t k = 0; k < count; ++k) end += std::strlen(end) + 1;
  return TIFFSetField(out, tag, static_cast<int>(end - inks), inks);
}

// A chain of sub-images points into its own file, with data of its own: no copy carries it.
bool never(TIFF*, TIFF*, uint32_t) { return false; }

using FieldCopy = bool (*)(TIFF* in, TIFF* out, uint32_t tag);

// How a tag the library keeps as a field of its own is copied, each told its own way; null for a
// tag it tells as read.
FieldCopy fieldCopy(uint32_t tag) {
  switch (tag) {
    case TIFFTAG_BITSPERSAMPLE: case TIFFTAG_PHOTOMETRIC: case TIFFTAG_THRESHHOLDING: case TIFFTAG_FILLORDER:
    case TIFFTAG_ORIENTATION: case TIFFTAG_SAMPLESPERPIXEL: case TIFFTAG_MINSAMPLEVALUE: case TIFFTAG_MAXSAMPLEVALUE:
    case TIFFTAG_PLANARCONFIG: case TIFFTAG_RESOLUTIONUNIT: case TIFFTAG_PREDICTOR: case TIFFTAG_SAMPLEFORMAT:
    case TIFFTAG_NUMBEROFINKS: case TIFFTAG_YCBCRPOSITIONING: case TIFFTAG_MATTEING: case TIFFTAG_DATATYPE:
    case TIFFTAG_CLEANFAXDATA: case TIFFTAG_INKSET:
      return copyOne<uint16_t>;
    case TIFFTAG_SUBFILETYPE: case TIFFTAG_ROWSPERSTRIP: case TIFFTAG_GROUP3OPTIONS: case TIFFTAG_GROUP4OPTIONS:
    case TIFFTAG_TILEWIDTH: case TIFFTAG_TILELENGTH: case TIFFTAG_BADFAXLINES: case TIFFTAG_CONSECUTIVEBADFAXLINES:
    case TIFFTAG_IMAGEDEPTH: case TIFFTAG_TILEDEPTH: case TIFFTAG_IMAGEWIDTH: case TIFFTAG_IMAGELENGTH:
      return copyOne<uint32_t>;
    case TIFFTAG_COMPRESSION: return copyOne<uint16_t>;
    case TIFFTAG_XRESOLUTION: case TIFFTAG_YRESOLUTION: case TIFFTAG_XPOSITION: case TIFFTAG_YPOSITION:
      return copyOne<float>;
    case TIFFTAG_PAGENUMBER: case TIFFTAG_HALFTONEHINTS: case TIFFTAG_YCBCRSUBSAMPLING: case TIFFTAG_DOTRANGE:
      return copyPair;
    case TIFFTAG_WHITEPOINT: case TIFFTAG_PRIMARYCHROMATICITIES: case TIFFTAG_YCBCRCOEFFICIENTS: case TIFFTAG_REFERENCEBLACKWHITE:
      return copyFloats;
    case TIFFTAG_SMINSAMPLEVALUE: case TIFFTAG_SMAXSAMPLEVALUE: return copyPerSample;
    case TIFFTAG_JPEGTABLES: return copyCounted<uint32_t>;
    case TIFFTAG_EXTRASAMPLES: return copyCounted<uint16_t>;
    case TIFFTAG_COLORMAP: return copyColormap;
    case TIFFTAG_TRANSFERFUNCTION: return copyTransfer;
    case TIFFTAG_INKNAMES: return copyInkNames;
    case TIFFTAG_SUBIFD: return never;
    default: return nullptr;
  }
}

// A tag the library tells as it read it: a count and values, a text, some values or one value, as
// its field says. A tag the library met without knowing it is made known to the new file as it was
// to the old.
bool copyTold(TIFF* in, TIFF* out, uint32_t tag) {
  const TIFFField* fi = TIFFFindField(in, tag, TIFF_ANY);
  if (!fi) return false;
  if (!TIFFFindField(out, tag, TIFF_ANY)) {
    if (!TIFFFieldIsAnonymous(fi)) return false;
    TIFFFieldInfo info{tag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFFFieldDataType(fi), FIELD_CUSTOM, 1, 1, const_cast<char*>("Carried")};
    if (TIFFMergeFieldInfo(out, &info, 1) != 0) return false;
  }
  const TIFFDataType type = TIFFFieldDataType(fi);
  const int readCount = TIFFFieldReadCount(fi);
  if (TIFFFieldPassCount(fi)) {
    void* data = nullptr;
    if (readCount == TIFF_VARIABLE2) {
      uint32_t n = 0;
      return !TIFFGetField(in, tag, &n, &data) || TIFFSetField(out, tag, n, data);
    }
    uint16_t n = 0;
    return !TIFFGetField(in, tag, &n, &data) || TIFFSetField(out, tag, static_cast<int>(n), data);
  }
  if (type == TIFF_ASCII || readCount == TIFF_VARIABLE || readCount == TIFF_VARIABLE2 || readCount == TIFF_SPP || readCount > 1) {
    void* data = nullptr;
    return !TIFFGetField(in, tag, &data) || !data || TIFFSetField(out, tag, data);
  }
  switch (type) {
    case TIFF_BYTE: case TIFF_UNDEFINED: return copyOne<uint8_t>(in, out, tag);
    case TIFF_SBYTE: return copyOne<int8_t>(in, out, tag);
    case TIFF_SHORT: return copyOne<uint16_t>(in, out, tag);
    case TIFF_SSHORT: return copyOne<int16_t>(in, out, tag);
    case TIFF_LONG: case TIFF_IFD: return copyOne<uint32_t>(in, out, tag);
    case TIFF_SLONG: return copyOne<int32_t>(in, out, tag);
    case TIFF_LONG8: case TIFF_IFD8: return copyOne<uint64_t>(in, out, tag);
    case TIFF_SLONG8: return copyOne<int64_t>(in, out, tag);
    case TIFF_RATIONAL: case TIFF_SRATIONAL: case TIFF_FLOAT:
      if (TIFFFieldSetGetSize(fi) == 8) return copyOne<double>(in, out, tag);
      return copyOne<float>(in, out, tag);
    case TIFF_DOUBLE: return copyOne<double>(in, out, tag);
    default: return false;
  }
}

[[noreturn]] void cannotCarry(uint32_t tag, int32_t page, const QString& target) {
  writeFailed(target, QStringLiteral("tag %1 of page %2 cannot be written").arg(tag).arg(page));
}

// Every tag the library tells as read of the custom directory in is on, into the one out makes.
void copyDirectory(TIFF* in, TIFF* out, int32_t page, const QString& target) {
  for (uint32_t tag : toldTags(in))
    if (tag != kInteroperabilityIfd && !copyTold(in, out, tag)) cannotCarry(tag, page, target);
}

}  // namespace

void judgeTags(TIFF* t, PageNature& n) {
  const std::vector<uint32_t> told = toldTags(t);
  bool uncopied = false;
  for (uint32_t tag : storedTags(t, TIFFCurrentDirOffset(t))) {
    if (heldBesideData(tag)) n.extras |= kExtraTiffTags;
    if (placeOfData(tag)) continue;
    // A tag the library keeps as a field of its own is copied as one; any other it must have read.
    const FieldCopy field = fieldCopy(tag);
    uncopied = uncopied || field == never || (!field && !contains(told, tag));
  }
  // An EXIF directory is copied as one, but for the directory it may point at in turn.
  uint64_t exif = 0;
  if (!uncopied && TIFFGetField(t, TIFFTAG_EXIFIFD, &exif) && exif) uncopied = contains(storedTags(t, exif), kInteroperabilityIfd);
  if (uncopied) n.extras |= kExtraUncopiedTags;
}

SubDirectories writeSubDirectories(const Reader& from, int32_t page, TIFF* in, TIFF* out, const QString& target) {
  SubDirectories dirs;
  uint64_t exif = 0, gps = 0;
  TIFFGetField(in, TIFFTAG_EXIFIFD, &exif);
  TIFFGetField(in, TIFFTAG_GPSIFD, &gps);
  if (!exif && !gps) return dirs;
  for (const bool isExif : {true, false}) {
    const uint64_t at = isExif ? exif : gps;
    if (!at) continue;
    Handle sub;
    from.openPage(page, sub, true);
    if (!(isExif ? TIFFReadEXIFDirectory(sub.t, at) : TIFFReadGPSDirectory(sub.t, at)))
      damaged(QStringLiteral("the %1 data of page %2 cannot be read").arg(isExif ? QStringLiteral("EXIF") : QStringLiteral("GPS")).arg(page));
    // The directory written before (the EXIF one) is let go first: the library would keep its values.
    if (dirs.exif) TIFFFreeDirectory(out);
    if (isExif ? TIFFCreateEXIFDirectory(out) : TIFFCreateGPSDirectory(out)) writeFailed(target, QStringLiteral("page %1 cannot be written").arg(page));
    copyDirectory(sub.t, out, page, target);
    uint64_t written = 0;
    if (!TIFFWriteCustomDirectory(out, &written)) writeFailed(target, QStringLiteral("page %1 cannot be written").arg(page));
    (isExif ? dirs.exif : dirs.gps) = written;
  }
  // The page itself starts afresh.
  TIFFFreeDirectory(out);
  TIFFCreateDirectory(out);
  return dirs;
}

bool copyTags(TIFF* in, TIFF* out, Carry carry, bool colours, const SubDirectories& dirs, int32_t page, const QString& target) {
  std::vector<uint32_t> tags = storedTags(in, TIFFCurrentDirOffset(in));
  // What the data is first, in this order: the fields after them take it (a transfer function
  // has a table per colour).
  const uint32_t first[] = {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_SAMPLEFORMAT, TIFFTAG_EXTRASAMPLES, TIFFTAG_PHOTOMETRIC};
  std::stable_sort(tags.begin(), tags.end(), [&](uint32_t a, uint32_t b) {
    const auto rank = [&](uint32_t t) { return static_cast<int>(std::find(std::begin(first), std::end(first), t) - std::begin(first)); };
    return rank(a) < rank(b);
  });
  const std::vector<uint32_t> told = toldTags(in);
  bool beside = dirs.exif || dirs.gps;
  for (uint32_t tag : tags) {
    // The size and compression of a copy are set before its tags, as the library needs.
    if (placeOfData(tag) || tag == TIFFTAG_IMAGEWIDTH || tag == TIFFTAG_IMAGELENGTH || tag == TIFFTAG_COMPRESSION) continue;
    if (carry == Carry::BesideData && (describesData(tag) || (describesColours(tag) && !colours))) continue;
    const FieldCopy field = fieldCopy(tag);
    if (field ? !field(in, out, tag) : contains(told, tag) && !copyTold(in, out, tag)) cannotCarry(tag, page, target);
    beside = beside || (heldBesideData(tag) && (field || contains(told, tag)));
  }
  if (dirs.exif) TIFFSetField(out, TIFFTAG_EXIFIFD, dirs.exif);
  if (dirs.gps) TIFFSetField(out, TIFFTAG_GPSIFD, dirs.gps);
  return beside;
}

bool sameColours(TIFF* in, const Bitmap& written) {
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
  switch (photometric) {
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR: return written.bitsPerPixel() == 24;
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: return written.bitsPerPixel() <= 8 && written.isGray();
    case PHOTOMETRIC_PALETTE: return written.bitsPerPixel() <= 8 && !written.isGray();
    default: return false;
  }
}

bool copiesAsStored(const PageNature& page, bool bigEndianOut) {
  // Samples of more than 8 bits are stored in their file's byte order.
  return (page.flags & kPageCopyable) &&
         (!(page.extras & kExtraDeepSamples) || ((page.flags & kPageBigEndian) != 0) == bigEndianOut);
}

PageNature copyStoredPage(TIFF* out, const QString& target, const Reader& from, int32_t page, const std::vector<uint8_t>& layer,
                          bool bigEndianOut, std::vector<uint8_t>& buffer) {
  // The page's data as it is stored: strips not cut into pieces for reading.
  Handle h;
  from.openPage(page, h, true);
  TIFF* in = h.t;
  uint32_t w = 0, ht = 0;
  uint16_t comp = COMPRESSION_NONE;
  if (!TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(in, TIFFTAG_IMAGELENGTH, &ht)) damaged(QStringLiteral("page %1 has no size").arg(page));
  TIFFGetFieldDefaulted(in, TIFFTAG_COMPRESSION, &comp);
  const SubDirectories dirs = writeSubDirectories(from, page, in, out, target);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, ht);
  // The compression first: its codec takes the tags that are its own (JPEG tables) only then.
  TIFFSetField(out, TIFFTAG_COMPRESSION, comp);
  copyTags(in, out, Carry::AsStored, true, dirs, page, target);
  if (!layer.empty()) TIFFSetField(out, static_cast<ttag_t>(kAnnotationTag), static_cast<uint32_t>(layer.size()), layer.data());
  const bool tiled = TIFFIsTiled(in);
  const uint32_t pieces = tiled ? TIFFNumberOfTiles(in) : TIFFNumberOfStrips(in);
  for (uint32_t s = 0; s < pieces; ++s) {
    const uint64_t size = TIFFGetStrileByteCount(in, s);
    if (size > maxBitmapBytes() * 2 + 4096) damaged(QStringLiteral("page %1 has a strip larger than any picture").arg(page));
    buffer.resize(static_cast<std::size_t>(size));
    const auto n = static_cast<tmsize_t>(size);
    if (size > 0 && (tiled ? TIFFReadRawTile(in, s, buffer.data(), n) : TIFFReadRawStrip(in, s, buffer.data(), n)) != n)
      damaged(QStringLiteral("page %1 cannot be read").arg(page));
    if ((tiled ? TIFFWriteRawTile(out, s, buffer.data(), n) : TIFFWriteRawStrip(out, s, buffer.data(), n)) < 0)
      writeFailed(target, QStringLiteral("page %1 cannot be written").arg(page));
  }
  if (!TIFFWriteDirectory(out)) writeFailed(target, QStringLiteral("the page cannot be written"));
  const PageNature nature = from.nature(page);
  PageNature copied = nature;
  copied.flags = static_cast<uint8_t>((nature.flags & ~kPageBigEndian) | (bigEndianOut ? kPageBigEndian : 0));
  return copied;
}

}  // namespace img::tiff
