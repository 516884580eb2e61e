// The TIFF library set up once, the program's words for its failures, its handles over memory and
// over one page of a held file, and what a page's directory says of it.
#include "controls/imaging/formats/tiff_handles.h"
#include "controls/imaging/formats/fax_strip.h"

#include "platform/text/native_path.h"
#include "runtime/replacing_file.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <mutex>
#include <sys/statvfs.h>
#include <unistd.h>

namespace img::tiff {

namespace {

thread_local std::string tLastError;

// The format whose file the TIFF being read stands for: data of another format wrapped for this
// reader is damaged as a file of that format.
thread_local const char* tFormatName = "TIFF";

void silentWarning(const char*, const char*, va_list) {}
void recordError(const char* module, const char* fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  tLastError = module ? std::string(module) + ": " + buf : std::string(buf);
}

TIFFExtendProc gParentExtender = nullptr;
void annotationExtender(TIFF* tif) {
  static const TIFFFieldInfo info[] = {
      {static_cast<ttag_t>(kAnnotationTag), TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
       const_cast<char*>("LumivexAnnotation")},
  };
  TIFFMergeFieldInfo(tif, info, 1);
  if (gParentExtender) gParentExtender(tif);
}

bool diskIsFull(const QString& path) {
  struct statvfs fs {};
  const QByteArray folder = plat::nativePath(QFileInfo(path).absolutePath());
  return ::statvfs(folder.constData(), &fs) == 0 && fs.f_bavail == 0;
}

toff_t memSize(thandle_t h) { return static_cast<MemFile*>(h)->d.size(); }
int memMap(thandle_t h, void** base, toff_t* size) {
  auto* m = static_cast<MemFile*>(h);
  *base = const_cast<uint8_t*>(m->d.data());
  *size = m->d.size();
  return 1;
}

tmsize_t pageRead(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<PageFile*>(h);
  if (n <= 0) return 0;
  const ssize_t got = ::pread(f->fd, buf, static_cast<std::size_t>(n), static_cast<off_t>(f->pos));
  if (got <= 0) return got < 0 ? -1 : 0;
  const uint64_t field = f->big ? 8 : 4, width = f->first == 0 ? 0 : f->big ? 8 : 4, end = f->pos + static_cast<uint64_t>(got);
  for (uint64_t k = 0; k < width; ++k) {
    const uint64_t at = field + k;
    if (at < f->pos || at >= end) continue;
    const uint64_t shift = f->bigEndian ? 8 * (width - 1 - k) : 8 * k;
    static_cast<uint8_t*>(buf)[at - f->pos] = static_cast<uint8_t>(f->first >> shift);
  }
  f->pos = end;
  return static_cast<tmsize_t>(got);
}
toff_t pageSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<PageFile*>(h);
  const uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->size;
  f->pos = base + off;
  return f->pos;
}
toff_t pageSize(thandle_t h) { return static_cast<PageFile*>(h)->size; }

// Warnings of a file being read are not shown, but the fax decoder's tell where its data ended.
// They go to the handle's own handler: the process-wide one is anybody's to replace.
int noteReadWarning(TIFF*, void*, const char* module, const char* fmt, va_list ap) {
  char buf[256];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  noteTiffWarning(module, buf);
  return 1;
}

// Options for reading: libtiff itself may not allocate more in one piece than a picture may take
// (twice, for its own sample buffers), so a damaged strip or tile size cannot exhaust memory
// inside the library, where our own size checks do not reach.
struct ReadOptions {
  TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
  ReadOptions() {
    const std::size_t cap = maxBitmapBytes();
    const auto limit = cap > static_cast<std::size_t>(std::numeric_limits<tmsize_t>::max() / 2)
                           ? std::numeric_limits<tmsize_t>::max()
                           : static_cast<tmsize_t>(cap) * 2;
    if (!o) return;
    TIFFOpenOptionsSetMaxSingleMemAlloc(o, limit);
    TIFFOpenOptionsSetWarningHandlerExtR(o, noteReadWarning, nullptr);
  }
  ~ReadOptions() { TIFFOpenOptionsFree(o); }
};

}  // namespace

void begin() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetWarningHandler(silentWarning);
    TIFFSetErrorHandler(recordError);
    gParentExtender = TIFFSetTagExtender(annotationExtender);
  });
  tLastError.clear();
}

const std::string& lastError() { return tLastError; }

void damaged(const QString& what) { failDamaged(QString::fromLatin1(tFormatName), what, QString::fromStdString(tLastError)); }

NamedFormat::NamedFormat(const char* name) : before_(tFormatName) { tFormatName = name; }
NamedFormat::~NamedFormat() { tFormatName = before_; }

void writeFailed(const QString& path, const QString& what) {
  const int err = errno;
  const QString document = currentDocument().isEmpty() ? path : currentDocument();
  if (err != 0) rt::raiseWriting(document, err);
  if (diskIsFull(path)) rt::raiseWriting(document, ENOSPC);
  QString text = QStringLiteral("Cannot write %1 as TIFF: %2").arg(document, what);
  if (!tLastError.empty()) text += QStringLiteral(" (%1)").arg(QString::fromStdString(tLastError));
  fail(kErrWrite, text);
}

tmsize_t noWrite(thandle_t, void*, tmsize_t) { return -1; }
int noClose(thandle_t) { return 0; }
int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) {}

Handle::~Handle() {
  if (t) TIFFClose(t);
}

void openMemory(Handle& h, std::span<const uint8_t> data) {
  begin();
  h.mem.d = data;
  ReadOptions options;
  h.t = TIFFClientOpenExt("memory", "rm", &h.mem, memoryRead<MemFile>, noWrite, memorySeek<MemFile>, noClose, memSize, memMap, noUnmap, options.o);
  if (!h.t) damaged(QStringLiteral("it cannot be read as TIFF"));
}

void openOnFile(Handle& h, const PageFile& file, const QString& name, const QString& what, bool asStored) {
  begin();
  h.file = file;
  h.file.pos = 0;
  ReadOptions options;
  h.t = TIFFClientOpenExt(plat::nativePath(name).constData(), asStored ? "rmc" : "rm", &h.file, pageRead, noWrite, pageSeek, noClose, pageSize,
                          noMap, noUnmap, options.o);
  if (!h.t) damaged(what);
}

int16_t codeForCompression(TIFF* t, uint16_t comp) {
  switch (comp) {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW: return kFormatTiffCcittRle;
    case COMPRESSION_CCITTFAX3: {
      uint32_t opts = 0;
      TIFFGetField(t, TIFFTAG_GROUP3OPTIONS, &opts);
      return (opts & GROUP3OPT_2DENCODING) ? kFormatTiffG3_2D : kFormatTiffG3;
    }
    case COMPRESSION_CCITTFAX4: return kFormatTiffG4;
    case COMPRESSION_LZW: return kFormatTiffLzw;
    case COMPRESSION_PACKBITS: return kFormatTiffPackBits;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return kFormatTiffJpeg;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: return kFormatTiffDeflate;
    default: return kFormatTiff;
  }
}

// The annotation layer the current page carries in its private tag; empty when it has none.
std::vector<uint8_t> pageAnnotation(TIFF* t) {
  uint32_t count = 0;
  void* data = nullptr;
  if (!TIFFGetField(t, static_cast<ttag_t>(kAnnotationTag), &count, &data) || !data || count == 0) return {};
  const auto* p = static_cast<const uint8_t*>(data);
  return {p, p + count};
}

}  // namespace img::tiff
