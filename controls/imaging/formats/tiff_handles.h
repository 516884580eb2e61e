#pragma once
// What every part of the TIFF codec shares: the library set up once (its messages kept for ours,
// the annotation tag known to it), the program's words for a file that cannot be read or written,
// handles of the library over memory and over one page of a file held open, and what a page's
// directory says of it. Reading (tiff_read.cpp, tiff_reduce.cpp), the reader of an opened file
// (tiff_reader.cpp), writing (tiff_write.cpp) and copying stored pages (tiff_copy.cpp) build on it.
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <tiffio.h>
#include <vector>

namespace img::tiff {

// The most pages a document may have: the directory count the TIFF library itself accepts. Long
// fax archives run to many thousand pages.
constexpr int32_t kMaxPages = 1048576;

// Sets the library up (once) and forgets its last message: every call into it starts with this.
void begin();
// The library's last error message on this thread.
const std::string& lastError();

// A file that cannot be read is damaged, in the program's words, the library's own at the end.
[[noreturn]] void damaged(const QString& what);
// While it lives, what damaged() reports is named a file of this format: data of another format
// (a CALS or PDF page's fax data) wrapped as a TIFF for this reader.
class NamedFormat {
 public:
  explicit NamedFormat(const char* name);
  ~NamedFormat();
  NamedFormat(const NamedFormat&) = delete;
  NamedFormat& operator=(const NamedFormat&) = delete;

 private:
  const char* before_;
};
// A write that failed: the system's reason when it gave one (errno is cleared before writing), a
// full disk when the library stopped at a short write on one, the library's words otherwise. The
// message names the document, never the temporary it is written through.
[[noreturn]] void writeFailed(const QString& path, const QString& what);

// Read-only TIFF over memory.
struct MemFile {
  std::span<const uint8_t> d;
  uint64_t pos = 0;
};
// The reads and seeks of a handle over memory (a MemFile, or a file written into memory): anything
// with the bytes in d and a position in pos.
template <class Memory>
tmsize_t memoryRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<Memory*>(h);
  if (n <= 0 || m->pos >= m->d.size()) return 0;
  const uint64_t k = std::min<uint64_t>(static_cast<uint64_t>(n), m->d.size() - m->pos);
  std::memcpy(buf, m->d.data() + m->pos, static_cast<std::size_t>(k));
  m->pos += k;
  return static_cast<tmsize_t>(k);
}
template <class Memory>
toff_t memorySeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<Memory*>(h);
  const uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->d.size();
  m->pos = base + off;
  return m->pos;
}

// A file held open seen through a header that names one page as the first: the library then reads
// that page's directory straight away. Reaching a page of a fresh handle by its offset otherwise
// makes the library walk every directory before it to number it, which for a long document costs
// seconds for every page read. Reads go by position: handles on one descriptor on several threads
// do not disturb each other.
struct PageFile {
  int fd = -1;
  uint64_t pos = 0;
  uint64_t size = 0;
  uint64_t first = 0;  // the directory offset the header gives; 0 leaves the header as it is
  bool big = false;    // BigTIFF: an 8-byte offset at byte 8, else a 4-byte one at byte 4
  bool bigEndian = false;
};

// A handle of the library for reading, closed with it.
struct Handle {
  TIFF* t = nullptr;
  MemFile mem;
  PageFile file;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle();
};

void openMemory(Handle& h, std::span<const uint8_t> data);
// Opens h on the file behind file, its first directory the one at offset first (0: the header's).
// name names the file in the library's messages; raises, naming what, when it cannot be read.
// asStored: strips as they are stored; otherwise a page held in one big strip reads in pieces.
void openOnFile(Handle& h, const PageFile& file, const QString& name, const QString& what, bool asStored = false);

// Client procedures of no effect, for handles that neither map nor close anything.
tmsize_t noWrite(thandle_t, void*, tmsize_t);
int noClose(thandle_t);
int noMap(thandle_t, void**, toff_t*);
void noUnmap(thandle_t, void*, toff_t);

// ---- What a directory says of its page --------------------------------------------------------------
int16_t codeForCompression(TIFF* t, uint16_t comp);
// The annotation layer the current page carries in its private tag; empty when it has none.
std::vector<uint8_t> pageAnnotation(TIFF* t);
// What the directory the handle is on says of its page, without decoding its pixels.
PageNature natureOf(TIFF* t);
// The colours of the sample values of a grey or palette page of bps bits.
std::vector<QRgb> pagePalette(TIFF* t, uint16_t bps, uint16_t photometric);
// The page the handle is on (page numbers it in messages).
Bitmap readCurrentPage(TIFF* t, int32_t page, int16_t* formatOut, StoredExtras* extras = nullptr);
// A bilevel page reduced while it is decoded strip by strip (tiff_reduce.cpp); false when the page
// is not one to reduce so, and the caller decodes it whole.
bool readReducedBilevel(TIFF* t, int maxSide, Bitmap& out);

// ---- Stored pages and the tags beside the picture (tiff_copy.cpp) ---------------------------------
class Reader;
// What the tags of the page the handle is on are to a save, from one reading of its directory:
// in extras, kExtraUncopiedTags when one of them no copy carries into another file (a chain of
// sub-images, a tag the library could not read), kExtraTiffTags when a page coded anew from it
// takes some along (tags that do not describe its data, its EXIF or GPS directory).
void judgeTags(TIFF* t, PageNature& n);
// The one rule whether a page goes into a new file as it is stored: the library writes its
// compression, and samples of more than 8 bits only into a file of their own byte order.
bool copiesAsStored(const PageNature& page, bool bigEndianOut);
// Page page of from, into the file out makes, as it is stored, with this layer in place of its
// own; buffer carries its data a strip at a time. Gives the page as it is now stored.
PageNature copyStoredPage(TIFF* out, const QString& target, const Reader& from, int32_t page, const std::vector<uint8_t>& layer,
                          bool bigEndianOut, std::vector<uint8_t>& buffer);
// The EXIF and GPS directories of the page in is on (page of from), written into out apart from
// any page, as the library writes them; out then starts a page afresh. Called before out's page
// has any tag.
struct SubDirectories {
  uint64_t exif = 0, gps = 0;
};
SubDirectories writeSubDirectories(const Reader& from, int32_t page, TIFF* in, TIFF* out, const QString& target);
// How the tags of a stored page go with it.
enum class Carry {
  AsStored,     // the page copied as it is stored: every tag but where its data lies
  BesideData,   // a page coded anew: the tags that do not describe the stored data
};
// Copies the tags of the page in is on into the directory out is making, as carry says, and the
// offsets of its sub-directories written before; colours: the colour tags (profile, white point)
// still describe the page written. Raises, naming page, when a tag cannot be written. Gives whether
// a tag that does not describe the data went along (the page written holds tags beside its data).
bool copyTags(TIFF* in, TIFF* out, Carry carry, bool colours, const SubDirectories& dirs, int32_t page, const QString& target);
// Whether the page written has colours of the kind of the stored page in is on.
bool sameColours(TIFF* in, const Bitmap& written);

// ---- Writing (tiff_write.cpp) ---------------------------------------------------------------------------
// The compression a page of this kind is written in when c is asked for: one that keeps every
// pixel where c cannot hold it (fax codes hold black and white only, JPEG greys and colours).
int32_t compressionHolding(PixelKind kind, int32_t c);
// The page's pixels into the directory t is making, with the options' compression; before its rows
// go in, beside(t) may set tags of its own. oneStrip: every row in one strip (a fax page handed
// on as one stream of codes).
void writePage(TIFF* t, const Bitmap& src, const SaveOptions& o, bool oneStrip = false, const std::function<void(TIFF*)>& beside = {});

}  // namespace img::tiff
