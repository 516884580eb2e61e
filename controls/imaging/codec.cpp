// Format detection, dispatch to the codecs, and the safe write (beside the target, then rename).
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"
#include "controls/imaging/page_reader.h"

#include "controls/imaging/byte_io.h"
#include "platform/text/native_path.h"
#include "runtime/errors.h"
#include "runtime/replacing_file.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace img {

void damagedFile(const char* format, const char* why) { failDamaged(QString::fromLatin1(format), QString::fromLatin1(why)); }
void ByteReader::damaged(const char* why) const { damagedFile(format_, why); }

int16_t tiffFormatFor(TiffCompression c) {
  switch (c) {
    case kTiffNone: return kFormatTiff;
    case kTiffG3_2D: return kFormatTiffG3_2D;
    default: return static_cast<int16_t>(12 + c);
  }
}

QString formatName(int16_t code) {
  const FormatEntry* e = formatEntry(code);
  return QString::fromLatin1(e ? e->name : "unknown");
}

int jpegQualityFor(int strength) { return std::clamp(95 - (std::clamp(strength, 0, 255) * 94 + 127) / 255, 1, 95); }

int16_t jpegStrengthFor(int quality) {
  // The strength nearest to the quality: one step of strength is less than one of quality, so each
  // quality comes back from its strength as it was.
  const int q = std::clamp(quality, 1, 95);
  return static_cast<int16_t>(std::clamp(((95 - q) * 255 + 47) / 94, 0, 255));
}

namespace {
QString suffixOf(const QString& path) { return QFileInfo(path).suffix().toLower(); }
}  // namespace

int16_t sniffFormat(std::span<const uint8_t> h, const QString& path) {
  const QString suffix = suffixOf(path);
  for (const FormatEntry* e : formatEntries())
    if (e->sniff)
      if (const int16_t code = e->sniff(h, suffix)) return code;
  return kFormatNone;
}

namespace {

// A file no reader takes: named, with what it is when that is known.
[[noreturn]] void unsupportedRead(int16_t code) {
  const QString document = currentDocument();
  const QString of = document.isEmpty() ? QString() : QStringLiteral(": ") + plat::displayPath(document);
  if (code == kFormatNone) fail(kErrUnsupported, QStringLiteral("Unknown or unsupported image file format") + of);
  fail(kErrUnsupported, QStringLiteral("Reading %1 files is not supported").arg(formatName(code)) + of);
}

thread_local uint64_t tFileOpens = 0;

std::span<const uint8_t> bytesOf(const QByteArray& a) {
  return {reinterpret_cast<const uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}

std::span<const uint8_t> headOf(std::span<const uint8_t> data) { return data.first(std::min<std::size_t>(data.size(), 32)); }

// The entry that reads files of this code; refuses the file by name when there is none.
const FormatEntry& readerOf(int16_t code) {
  const FormatEntry* e = formatEntry(code);
  if (!e || !e->readable()) unsupportedRead(code);
  return *e;
}

QString damageNoteFor(const QString& path, int32_t pages) {
  return QStringLiteral("The TIFF file %1 is damaged: only %2 %3 could be read.")
      .arg(plat::displayPath(path))
      .arg(pages)
      .arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
}

// A file of a format read whole: each page is decoded from the file's bytes, read for it.
class WholeFileReader final : public PageReader {
 public:
  WholeFileReader(const HeldFile& file, const FormatEntry& e) : PageReader(file), entry_(e) {
    if (!e.decode) unsupportedRead(e.code());
  }
  const FormatEntry& entry() const override { return entry_; }
  int32_t pageCount() const override { return pagesIn(nullptr); }
  Decoded page(int32_t page) const override { return decode(file().readAll(), page); }
  Decoded pageForDisplay(int32_t page, int maxSide, int32_t& fullW, int32_t& fullH) const override {
    if (!entry_.decodeForDisplay || page != 1) return PageReader::pageForDisplay(page, maxSide, fullW, fullH);
    return entry_.decodeForDisplay(bytesOf(file().readAll()), maxSide, fullW, fullH);
  }
  OpenedFile opening() const override {
    OpenedFile f;
    f.first = page(1);
    f.pages = pageCount();
    f.layers.resize(static_cast<std::size_t>(f.pages));
    f.jpeg = writing(1);
    // Later pages of a file read whole (a PDF of scans) are its images as they are.
    f.natures.assign(static_cast<std::size_t>(f.pages), nature(1));
    f.natures.front() = {f.first.format, f.first.extras, f.natures.front().flags};
    return f;
  }
  PageNature nature(int32_t) const override { return {entry_.code(), 0, static_cast<uint8_t>(entry_.lossy ? kPageLossy : 0)}; }
  std::optional<JpegWriting> writing(int32_t page) const override {
    return entry_.storedWriting ? entry_.storedWriting(file(), page) : std::nullopt;
  }

 private:
  // The page count, counted the first time it is asked for: from all when the file's bytes were
  // read already for a page (opening a file reads it once), else from a reading of its own.
  int32_t pagesIn(const QByteArray* all) const {
    std::lock_guard<std::mutex> lock(counting_);
    if (!pages_) pages_ = !entry_.pageCount ? 1 : std::max(1, entry_.pageCount(bytesOf(all ? *all : file().readAll())));
    return *pages_;
  }
  Decoded decode(const QByteArray& all, int32_t page) const {
    const int32_t pages = pagesIn(&all);
    if (page < 1 || page > pages)
      fail(kErrBadPage, QStringLiteral("%1: page %2 does not exist (%3 %4)")
                            .arg(QString::fromLatin1(entry_.name))
                            .arg(page)
                            .arg(pages)
                            .arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages")));
    return entry_.decode(bytesOf(all), page);
  }
  const FormatEntry& entry_;
  mutable std::mutex counting_;
  mutable std::optional<int32_t> pages_;
};

}  // namespace

Decoded PageReader::pageForDisplay(int32_t p, int, int32_t& fullW, int32_t& fullH) const {
  Decoded d = page(p);
  fullW = d.bitmap.width();
  fullH = d.bitmap.height();
  return d;
}

OpenedFile PageReader::opening() const {
  OpenedFile f;
  f.pages = pageCount();
  f.first = page(1);
  f.natures.reserve(static_cast<std::size_t>(f.pages));
  f.layers.reserve(static_cast<std::size_t>(f.pages));
  for (int32_t p = 1; p <= f.pages; ++p) {
    f.natures.push_back(nature(p));
    f.layers.push_back(layer(p));
  }
  return f;
}

std::vector<uint8_t> PageReader::layer(int32_t) const { return {}; }

std::optional<JpegWriting> PageReader::writing(int32_t) const { return std::nullopt; }

std::unique_ptr<const PageReader> openPageReader(const HeldFile& file) {
  if (file.size() == 0) fail(kErrDamaged, QStringLiteral("The file %1 is empty").arg(file.path()));
  const FormatEntry& e = readerOf(sniffFormat(bytesOf(file.read(0, 32)), file.path()));
  if (e.openReader) return e.openReader(file);
  return std::make_unique<WholeFileReader>(file, e);
}

Decoded decodeMemory(std::span<const uint8_t> data, int32_t page, const QString& path) {
  const FormatEntry& e = readerOf(sniffFormat(headOf(data), path));
  if (!e.decode) unsupportedRead(e.code());
  if (!e.pageCount && page != 1)
    fail(kErrBadPage, QStringLiteral("%1: page %2 does not exist (1 page)").arg(QString::fromLatin1(e.name)).arg(page));
  return e.decode(data, page);
}

int32_t pageCountMemory(std::span<const uint8_t> data) {
  const FormatEntry* e = formatEntry(sniffFormat(headOf(data)));
  return e && e->pageCount ? e->pageCount(data) : 1;
}

int32_t filePageCount(const QString& path) { return filePageCount(*HeldFile::open(path)); }

int32_t filePageCount(const HeldFile& file) {
  const DocumentScope document(file.path());
  return file.pages().pageCount();
}

namespace {

// The refusal of a path that is no regular file: what it is.
QString notAFileText(const QString& path, mode_t mode) { return QStringLiteral("Cannot open %1: %2").arg(path, rt::notAFileReason(mode)); }

}  // namespace

int openFileToRead(const QString& path) {
  countFileOpen();
  const plat::OpenedForReading opened = plat::openRegularFile(path);
  if (opened.fd >= 0) return opened.fd;
  // What is there (a socket cannot be opened at all) says more than the system's reason.
  if (opened.kind) fail(75, notAFileText(path, opened.kind));
  const int error = opened.error;
  if (error == ENOENT || error == ENOTDIR) fail(53, QStringLiteral("File not found: %1").arg(path));
  if (error == EACCES || error == EPERM) fail(70, QStringLiteral("Cannot open %1: no permission to read it").arg(path));
  fail(75, QStringLiteral("Cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

uint64_t fileOpensOnThisThread() { return tFileOpens; }

namespace {
thread_local OpeningProgress* tCounting = nullptr;
}  // namespace

OpeningWatch::OpeningWatch(OpeningProgress counting) : counting_(std::move(counting)), before_(std::exchange(tCounting, &counting_)) {}

OpeningWatch::~OpeningWatch() { tCounting = before_; }

OpeningProgress* OpeningWatch::current() { return tCounting; }
void countFileOpen() { ++tFileOpens; }

OpenedFile openDocumentFile(const QString& path) {
  const DocumentScope document(path);
  // Opening a document clears what killed saves left beside it.
  rt::removeStaleSaveTemps(QFileInfo(path).absolutePath());
  // The file is opened once, and its reader made once: every later read of the document's pages
  // goes through them.
  const HeldFilePtr held = HeldFile::open(path);
  OpenedFile f = held->pages().opening();
  if (f.cutShort) f.damageNote = damageNoteFor(path, f.pages);
  f.file = held;
  return f;
}

Decoded readFilePage(const QString& path, int32_t page) { return readFilePage(*HeldFile::open(path), page); }

Decoded readFilePage(const HeldFile& file, int32_t page) {
  const DocumentScope document(file.path());
  return file.pages().page(page);
}

Decoded readFilePageForDisplay(const QString& path, int32_t page, int maxSide, int32_t& fullW, int32_t& fullH) {
  return readFilePageForDisplay(*HeldFile::open(path), page, maxSide, fullW, fullH);
}

Decoded readFilePageForDisplay(const HeldFile& file, int32_t page, int maxSide, int32_t& fullW, int32_t& fullH) {
  const DocumentScope document(file.path());
  return file.pages().pageForDisplay(page, maxSide, fullW, fullH);
}

std::optional<JpegWriting> storedPageWriting(const HeldFile& file, int32_t page) {
  const DocumentScope document(file.path());
  return file.pages().writing(page);
}

FileInfo fileInfo(const QString& path, int32_t page) { return fileInfo(*HeldFile::open(path), page); }

FileInfo fileInfo(const HeldFile& file, int32_t page) {
  const DocumentScope document(file.path());
  const PageReader& reader = file.pages();
  const Decoded d = reader.page(page);
  FileInfo info;
  info.pages = reader.pageCount();
  info.width = d.bitmap.width();
  info.height = d.bitmap.height();
  info.bitsPerPixel = static_cast<int16_t>(d.bitmap.bitsPerPixel());
  info.format = d.format;
  info.fileSize = file.size();
  info.unit = d.bitmap.resolutionUnit;
  info.resolutionX = d.bitmap.resolutionX;
  info.resolutionY = d.bitmap.resolutionY;
  return info;
}

// ---- Writing ----------------------------------------------------------------------------------------

namespace {

// The entry that writes a code, or the error that names the file it was to be written to.
const FormatEntry& writerOf(int16_t code, const QString& path) {
  const FormatEntry* e = formatEntry(code);
  if (!e || !e->written())
    fail(kErrUnsupported, QStringLiteral("Cannot save %1: saving in %2 format is not supported").arg(plat::displayPath(path), formatName(code)));
  return *e;
}

}  // namespace

struct FileWriter::Impl {
  // A format nothing writes is refused before anything is made beside the target.
  Impl(const QString& target, const SaveOptions& o) : name(target), entry(&writerOf(o.format, target)), file(target) {
    writer = entry->writer(file.fd(), file.target(), o);
  }
  QString name;  // as the caller named it (a link stays a link)
  const FormatEntry* entry;
  rt::ReplacingFile file;
  std::unique_ptr<PageWriter> writer;
};

FileWriter::FileWriter(const QString& target, const SaveOptions& options) : d_(std::make_unique<Impl>(target, options)) {}
FileWriter::~FileWriter() = default;

PageNature FileWriter::addPage(const Bitmap& page, const SaveOptions& options) {
  if (page.isNull()) fail(kErrNoImage, QStringLiteral("No picture to save"));
  return d_->writer->addPage(page, options);
}

PageNature FileWriter::addPage(const Bitmap& page, const SaveOptions& options, const HeldFile& origin, int32_t originPage) {
  if (page.isNull()) fail(kErrNoImage, QStringLiteral("No picture to save"));
  return d_->writer->addPageOf(page, options, &origin, originPage);
}

PageNature FileWriter::addStoredPage(const HeldFile& file, int32_t page, const PageNature& nature, const std::vector<uint8_t>& layer) {
  return d_->writer->copyPage(file, page, nature, layer);
}

HeldFilePtr FileWriter::commit() {
  d_->writer->finish();
  d_->file.commit();
  // The file written, held through a descriptor of its own on what was renamed into place (not the
  // writer's, which is locked and writable); by its name only where the system has no such way.
  const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(d_->file.fd());
  const int fd = ::open(self.constData(), O_RDONLY | O_CLOEXEC);
  try {
    return fd >= 0 ? HeldFile::adopt(fd, d_->name) : HeldFile::open(d_->name);
  } catch (const rt::RuntimeError&) {
    // Written, but not to be read back (a file only its owner's group may read): the caller keeps
    // reading its pages where they came from.
    return nullptr;
  }
}

const QString& FileWriter::target() const { return d_->file.target(); }

void writeFile(const QString& path, const Bitmap& b, const SaveOptions& o) {
  const DocumentScope document(path);
  if (b.isNull()) fail(kErrNoImage, QStringLiteral("No picture to save"));
  if (path.isEmpty()) fail(kErrBadValue, QStringLiteral("No file name to save to"));
  SaveOptions t = o;
  // A TIFF code of a compression saves in that compression.
  if (isTiffFormat(o.format) && o.format != kFormatTiff) t.tiffCompression = codeCompression(o.format);
  FileWriter out(path, t);
  out.addPage(b, t);
  out.commit();
}

}  // namespace img
