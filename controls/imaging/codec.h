#pragma once
// Reading and writing image files, keyed by format code. Errors are rt::RuntimeError with a text
// that names the file's format, so the user sees what failed.
#include "controls/imaging/bitmap.h"
#include "controls/imaging/formats/format_codes.h"
#include "controls/imaging/held_file.h"
#include "controls/imaging/imaging_errors.h"

#include <QString>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <sys/types.h>

namespace img {

class PageReader;
class PageWriter;

struct FileInfo {
  int32_t width = 0;
  int32_t height = 0;
  int16_t bitsPerPixel = 0;
  int16_t format = 0;
  int64_t fileSize = 0;
  int16_t unit = 0;
  double resolutionX = 0;
  double resolutionY = 0;
  int32_t pages = 0;
};

struct SaveOptions {
  int16_t format = kFormatTiff;
  int32_t tiffCompression = kTiffNone;
  int32_t tiffByteOrder = 0;  // 0 little endian, 1 big endian
  // How hard JPEG compresses, 0 to 255: 0 loses least (quality 95), 255 most (jpegQualityFor).
  int16_t jpegLuminance = 0;
  int16_t jpegChrominance = 0;
  bool jpegGrayscale = false;
  bool jpegProgressive = false;
  int32_t jpegSubSampling = 2;  // 0 none, 1 horizontal, 2 both, 3 vertical
  bool pngInterlace = false;
  int32_t ppmType = 0;  // 0 binary, 1 ASCII
  int32_t pgmType = 0;
  int32_t pbmType = 0;
  bool bigTiff = false;    // TIFF with 64-bit offsets, for a file that may pass 4 GB
};

// What a stored page holds beyond the pictures the program keeps (samples of up to 8 bits, no
// transparency; black and white, grey, palette or RGB colours): a page decoded and written again
// loses it, a page copied as it is stored keeps it.
enum StoredExtra : uint16_t { kExtraTransparency = 1, kExtraDeepSamples = 2, kExtraCmyk = 4 };
using StoredExtras = uint16_t;
// Tags of a TIFF page that no copy of it carries into another file (a chain of sub-images, a tag
// the TIFF library cannot read): lost by a copy of the page as well.
constexpr StoredExtras kExtraUncopiedTags = 128;
// Tags of a TIFF page beside its picture (its author, notes, XMP, IPTC, EXIF and GPS data, colour
// profile, private tags): a TIFF page written anew from it takes them along from the stored page,
// a page of any other format loses them. Stamps every writer puts on (the software, the time,
// the page number) do not count.
constexpr StoredExtras kExtraTiffTags = 64;
// What a file holds beside its pixels, which a page written anew by the program does not carry (a
// page copied as it is stored keeps it): camera and editing data, the colour profile the pixels
// are meant in, notes, and pictures or data the reader passes over (animation frames, the further
// pictures of a multi-picture JPEG, what follows the picture).
constexpr StoredExtras kExtraExif = 0x100;
constexpr StoredExtras kExtraXmp = 0x200;
constexpr StoredExtras kExtraIptc = 0x400;
constexpr StoredExtras kExtraIcc = 0x800;
constexpr StoredExtras kExtraComment = 0x1000;
constexpr StoredExtras kExtraMore = 0x2000;
// "transparency, samples of more than 8 bits, CMYK colours, EXIF data": what is lost, for messages.
QString extrasWords(StoredExtras extras);

// A page as its file stores it, told without decoding its pixels.
enum PageFlag : uint8_t {
  kPageCopyable = 1,  // its stored data can go into a new file of its format as it is
  kPageLossy = 2,     // its pixels were stored approximately (JPEG data)
  kPageBigEndian = 4, // its file's byte order is big endian
  kPageOtherCoding = 8, // a TIFF page of a compression the format codes do not name
};
struct PageNature {
  int16_t code = kFormatNone;  // the code the file reports for the page (a TIFF page's by its compression)
  StoredExtras extras = 0;
  uint8_t flags = 0;
};

struct Decoded {
  Bitmap bitmap;
  int16_t format = kFormatNone;
  // What the stored page holds that the picture as read does not; 0 when the picture is all of it.
  StoredExtras extras = 0;
};

// The JPEG quality (1 to 100) of a compression strength of the options (0 to 255), and the
// strength that gives a quality.
int jpegQualityFor(int strength);
int16_t jpegStrengthFor(int quality);

// What the leading bytes say the file is (kFormatNone when unknown). TIFF and JPEG give the
// plain code here; reading a page gives the precise code (compression, progressive, EXIF).
int16_t sniffFormat(std::span<const uint8_t> head, const QString& path = QString());
QString formatName(int16_t code);  // short name for error texts ("TIFF", "PCX", ...)

// How a JPEG file was written, as its tables and its sampling tell: what writing it again as it was
// takes. A quality (1 to 100) is 0 where no table tells it; subSampling -1 for a grey file.
struct JpegWriting {
  int luminanceQuality = 0;
  int chrominanceQuality = 0;
  int32_t subSampling = -1;  // as SaveOptions::jpegSubSampling
};

// What opening a file as the document needs of it, from one reading of the file: the file held
// open, page 1, the page count, the annotation layer and the nature of every page (only TIFF pages
// carry a layer) and what the user should know of a file that opens only in part. Raises when page
// 1 cannot be read.
struct OpenedFile {
  HeldFilePtr file;
  Decoded first;
  int32_t pages = 1;
  std::vector<std::vector<uint8_t>> layers;
  std::vector<PageNature> natures;  // one a page
  bool cutShort = false;  // the chain of pages breaks off: only pages pages could be read
  QString damageNote;
  std::optional<JpegWriting> jpeg;  // how a JPEG file was written
  int32_t tiffByteOrder = -1;       // a TIFF file's byte order (as SaveOptions::tiffByteOrder)
};
OpenedFile openDocumentFile(const QString& path);
// What an opening on this thread tells of work that takes seconds. While the pages of a long file
// are counted (a chain of thousands of TIFF directories): page 1, once, as soon as it is read, so
// that it can be shown at once, then now and then how many pages are counted. While a picture of
// more than kLongDecodePixels is decoded: now and then how many of its rows are done. An answer
// false stops the opening, which raises rt::RuntimeError with rt::kErrCancel.
struct OpeningProgress {
  QString path;  // the file being opened: others read meanwhile are not counted for it
  std::function<void(const Decoded& first)> firstPage;
  std::function<bool(int32_t counted)> counted;
  std::function<bool(int64_t done, int64_t total)> decoded;
};
constexpr int64_t kLongDecodePixels = 100'000'000;
// Installs the progress for the openings of this thread while it lives.
class OpeningWatch {
 public:
  explicit OpeningWatch(OpeningProgress counting);
  ~OpeningWatch();
  OpeningWatch(const OpeningWatch&) = delete;
  OpeningWatch& operator=(const OpeningWatch&) = delete;
  // The counting in force on this thread, or null.
  static OpeningProgress* current();

 private:
  OpeningProgress counting_;
  OpeningProgress* before_;
};
// How many times this thread has opened a file to read it: a test counts what one step reads.
uint64_t fileOpensOnThisThread();
void countFileOpen();
// A descriptor of a file opened to read it (counted as above); raises, saying why, when it is
// missing, not allowed, or not a regular file (a folder, a named pipe, a device), without waiting
// for a pipe's writer.
int openFileToRead(const QString& path);

// The reads of a file by its name hold it for the one read; those of a held file read the file
// that was opened, whatever its name leads to now.
int32_t filePageCount(const QString& path);
int32_t filePageCount(const HeldFile& file);
// page counts from 1.
Decoded readFilePage(const QString& path, int32_t page);
Decoded readFilePage(const HeldFile& file, int32_t page);
FileInfo fileInfo(const QString& path, int32_t page);
FileInfo fileInfo(const HeldFile& file, int32_t page);
// A page for display at least maxSide long on its longer side, as small as the format allows:
// JPEG and bilevel TIFF pages decode reduced; others give the full page. fullW, fullH receive the size of the full page.
Decoded readFilePageForDisplay(const QString& path, int32_t page, int maxSide, int32_t& fullW, int32_t& fullH);
Decoded readFilePageForDisplay(const HeldFile& file, int32_t page, int maxSide, int32_t& fullW, int32_t& fullH);
// How a page stored approximately (JPEG data) was written, to write it again alike once it is
// edited; none when the file does not tell.
std::optional<JpegWriting> storedPageWriting(const HeldFile& file, int32_t page);
// A file of one page: written beside the target and renamed over it.
void writeFile(const QString& path, const Bitmap& bitmap, const SaveOptions& options);

// A new file of a format written page by page beside its target, which it replaces only on commit;
// dropped uncommitted, it leaves the target as it was and nothing beside it.
class FileWriter {
 public:
  FileWriter(const QString& target, const SaveOptions& options);
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  // options: this page's (a TIFF page's compression); the format is the writer's. Gives the page as
  // the file now stores it (the code a reader reports for it: a TIFF page's by its compression).
  PageNature addPage(const Bitmap& page, const SaveOptions& options);
  // The same for a page that is (or, edited, was) page originPage of origin: what that stored page
  // holds beside its picture (a TIFF page's own tags) goes with it where the format keeps it, and
  // the page is refused (raises) rather than written without it when another program has written
  // into origin since it was opened.
  PageNature addPage(const Bitmap& page, const SaveOptions& options, const HeldFile& origin, int32_t originPage);
  // Page page of file as it is stored there, not decoded, with this layer, where the format's
  // writer can (PageWriter::copyPage): the page as stored, or a nature of code 0 when the caller is
  // to decode the page and add it.
  PageNature addStoredPage(const HeldFile& file, int32_t page, const PageNature& nature, const std::vector<uint8_t>& layer);
  // Puts the file in place of the target and gives it held, as written.
  HeldFilePtr commit();
  // The file the pages go into.
  const QString& target() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// Decoders and encoders of single formats on memory (tests and fuzzers use them directly).
Decoded decodeMemory(std::span<const uint8_t> data, int32_t page, const QString& path = QString());
int32_t pageCountMemory(std::span<const uint8_t> data);
Bitmap decodeBmp(std::span<const uint8_t> data, StoredExtras* extras = nullptr);
std::vector<uint8_t> encodeBmp(const Bitmap& b);
Bitmap decodePcx(std::span<const uint8_t> data);
std::vector<uint8_t> encodePcx(const Bitmap& b);
int32_t dcxPageCount(std::span<const uint8_t> data);
Bitmap decodeDcx(std::span<const uint8_t> data, int32_t page);
std::vector<uint8_t> encodeDcx(const std::vector<std::vector<uint8_t>>& pcxPages);
// The pages of a DCX file: its page table has room for no more.
constexpr int kDcxMaxPages = 1023;
std::unique_ptr<PageWriter> dcxWriter(int fd, const QString& path, const SaveOptions& o);
std::vector<std::span<const uint8_t>> dcxPages(std::span<const uint8_t> data);
// A DCX file read through its page table: a page costs its own bytes, not the whole file's.
std::unique_ptr<const PageReader> dcxReader(const HeldFile& file);
Bitmap decodeTga(std::span<const uint8_t> data, StoredExtras* extras = nullptr);
std::vector<uint8_t> encodeTga(const Bitmap& b, bool rle);
Bitmap decodePnm(std::span<const uint8_t> data, int16_t* formatOut = nullptr, StoredExtras* extras = nullptr);
// kind 21 PPM, 22 PGM, 23 PBM; ascii for the plain text forms.
std::vector<uint8_t> encodePnm(const Bitmap& b, int16_t kind, bool ascii);
Bitmap decodeIco(std::span<const uint8_t> data);
Bitmap decodeJpeg(std::span<const uint8_t> data, int16_t* formatOut = nullptr, StoredExtras* extras = nullptr);
JpegWriting jpegFileWriting(std::span<const uint8_t> data);
// Reduced by 2, 4 or 8 while decoding, still at least maxSide on the longer side; the size of the
// full picture comes back in fullW, fullH.
Bitmap decodeJpegReduced(std::span<const uint8_t> data, int maxSide, int16_t* formatOut = nullptr, int32_t* fullW = nullptr,
                         int32_t* fullH = nullptr);
// JPEG data inside a file of another format (a PDF's picture): what is damaged in it is damaged in
// that file, and is named so.
Bitmap decodeJpegIn(std::span<const uint8_t> data, const char* format);
std::vector<uint8_t> encodeJpeg(const Bitmap& b, const SaveOptions& o);
Bitmap decodePng(std::span<const uint8_t> data, StoredExtras* extras = nullptr);
// What a JPEG or PNG file holds beside its picture, told by the walk of its segments or chunks
// alone (the decoders add it to their extras); a damaged structure gives what was found before it.
StoredExtras jpegMetadata(std::span<const uint8_t> data);
StoredExtras pngMetadata(std::span<const uint8_t> data);
std::vector<uint8_t> encodePng(const Bitmap& b, bool interlace);
// TIFF on memory; decodeTiff reports the page's compression as a format code.
int32_t tiffPageCount(std::span<const uint8_t> data);
Bitmap decodeTiff(std::span<const uint8_t> data, int32_t page, int16_t* formatOut = nullptr);
// The one page of a TIFF made around the data of a file of another format (fax data): what is
// damaged in it is damaged in that file, and is named so.
Bitmap decodeTiffFor(std::span<const uint8_t> data, const char* format);
// TIFF on file (no whole-file read: big multi-page files stay on disk): its chain of pages walked
// once, each page reached by its offset.
std::unique_ptr<const PageReader> tiffReader(const HeldFile& file);
// Strips up to this many bytes are decoded whole for a reduced page, larger ones a row at a time.
void setWholeStripLimit(std::size_t bytes);
// The pages of a TIFF file, a directory each, into fd, in the byte order of o.
std::unique_ptr<PageWriter> tiffWriter(int fd, const QString& path, const SaveOptions& o);

// CALS raster type 1 (group 4 page behind a text header); looksLikeCals tells it from its first bytes.
Bitmap decodeCals(std::span<const uint8_t> data, StoredExtras* extras = nullptr);
// A black-and-white page as CALS raster type 1 (any other page is made black and white first).
std::vector<uint8_t> encodeCals(const Bitmap& b);
bool looksLikeCals(std::span<const uint8_t> head);
// One page of CCITT group 4 data of the given size, decoded as a TIFF fax page would be (black
// runs black), or as its negative. dpi 0 leaves the resolution unknown; errors name format.
Bitmap decodeFaxG4(std::span<const uint8_t> data, uint32_t width, uint32_t height, bool negative, uint32_t dpi,
                   const char* format);
// A page made black and white (as a fax page is), as one stream of group 4 codes whose white runs
// are the paper.
std::vector<uint8_t> encodeFaxG4(const Bitmap& page);
// EPS: the first page of the TIFF preview of a binary EPS file.
Bitmap decodeEps(std::span<const uint8_t> data);
// PDF: each image object of group 4 fax or JPEG data is a page, in file order.
int32_t pdfPageCount(std::span<const uint8_t> data);
Bitmap decodePdf(std::span<const uint8_t> data, int32_t page);

// Private TIFF tag that carries the annotation layer of a page.
constexpr uint32_t kAnnotationTag = 65000;

}  // namespace img
