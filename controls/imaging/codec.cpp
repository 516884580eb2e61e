// Format detection, dispatch to the codecs, and the safe write (beside the target, then rename).
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"

#include "controls/imaging/byte_io.h"
#include "platform/text/native_path.h"
#include "runtime/errors.h"
#include "runtime/replacing_file.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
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

// Opens a file to read it, or says why it cannot be read: missing, a folder, not allowed, empty.
void openForReading(QFile& f, const QString& path) {
  const int fd = openFileToRead(path);
  f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
  if (f.size() == 0) fail(kErrDamaged, QStringLiteral("The file %1 is empty").arg(path));
}

QByteArray readAllOf(QFile& f, const QString& path) {
  if (static_cast<uint64_t>(f.size()) > (uint64_t(1) << 31)) fail(kErrDamaged, QStringLiteral("File too large: %1").arg(path));
  return f.readAll();
}

QByteArray readWhole(const QString& path) {
  QFile f;
  openForReading(f, path);
  return readAllOf(f, path);
}

}  // namespace

QByteArray readFilePart(const QString& path, int64_t offset, int64_t length, int64_t& size) {
  QFile f;
  openForReading(f, path);
  size = f.size();
  if (offset > size || !f.seek(offset)) return {};
  const QByteArray part = f.read(std::min(length, size - offset));
  if (part.size() != std::min(length, size - offset))
    fail(kErrDamaged, QStringLiteral("The file %1 cannot be read: %2").arg(plat::displayPath(path), f.errorString()));
  return part;
}

namespace {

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

const FormatEntry& readerOfFile(const QString& path) {
  QFile f;
  openForReading(f, path);
  return readerOf(sniffFormat(bytesOf(f.read(32)), path));
}

QString damageNoteFor(const QString& path, int32_t pages) {
  return QStringLiteral("The TIFF file %1 is damaged: only %2 %3 could be read.")
      .arg(plat::displayPath(path))
      .arg(pages)
      .arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
}

}  // namespace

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

int32_t filePageCount(const QString& path) {
  const DocumentScope document(path);
  const FormatEntry& e = readerOfFile(path);
  if (e.fileReading) return e.fileReading->pageCount(path);
  if (!e.pageCount) return 1;
  return e.pageCount(bytesOf(readWhole(path)));
}

int openFileToRead(const QString& path) {
  countFileOpen();
  const QByteArray native = plat::nativePath(path);
  // Without waiting: opening a named pipe for reading would block until a writer comes.
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) fail(53, QStringLiteral("File not found: %1").arg(path));
    if (errno == EACCES || errno == EPERM) fail(70, QStringLiteral("Cannot open %1: no permission to read it").arg(path));
    fail(75, QStringLiteral("Cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  }
  // What was opened, not what the name showed a moment before.
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  const int error = errno;
  if (!known || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (!known) fail(75, QStringLiteral("Cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    if (S_ISDIR(st.st_mode)) fail(75, QStringLiteral("Cannot open %1: it is a folder").arg(path));
    const QString kind = S_ISFIFO(st.st_mode)   ? QStringLiteral("a named pipe")
                         : S_ISSOCK(st.st_mode) ? QStringLiteral("a socket")
                                                : QStringLiteral("a device");
    fail(75, QStringLiteral("Cannot open %1: it is %2, not a file").arg(path, kind));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

uint64_t fileOpensOnThisThread() { return tFileOpens; }

namespace {
thread_local OpeningProgress* tCounting = nullptr;
}  // namespace

OpeningWatch::OpeningWatch(OpeningProgress counting) : counting_(std::move(counting)), before_(std::exchange(tCounting, &counting_)) {}

OpeningWatch::~OpeningWatch() { tCounting = before_; }

OpeningProgress* OpeningWatch::current() { return tCounting; }
void countFileOpen() { ++tFileOpens; }

int16_t sniffFile(const QString& path) {
  QFile f;
  openForReading(f, path);
  return sniffFormat(bytesOf(f.peek(32)), path);
}

OpenedFile openDocumentFile(const QString& path) {
  const DocumentScope document(path);
  // Opening a document clears what killed saves left beside it.
  rt::removeStaleSaveTemps(QFileInfo(path).absolutePath());
  QFile file;
  openForReading(file, path);
  const FormatEntry& e = readerOf(sniffFormat(bytesOf(file.peek(32)), path));
  OpenedFile f;
  if (e.fileReading) {
    // The reader works through the descriptor opened here: the file is opened once.
    f = e.fileReading->openDocument(path, file.handle());
    if (f.cutShort) f.damageNote = damageNoteFor(path, f.pages);
    return f;
  }
  const QByteArray all = readAllOf(file, path);
  f.first = decodeMemory(bytesOf(all), 1, path);
  f.pages = std::max(1, pageCountMemory(bytesOf(all)));
  f.layers.resize(static_cast<std::size_t>(f.pages));
  if (&e == formatEntry(kFormatJpeg)) f.jpeg = jpegFileWriting(bytesOf(all));
  return f;
}

Decoded readFilePage(const QString& path, int32_t page) {
  const DocumentScope document(path);
  const FormatEntry& e = readerOfFile(path);
  if (e.fileReading) return e.fileReading->readPage(path, page);
  return decodeMemory(bytesOf(readWhole(path)), page, path);
}

Decoded readFilePageForDisplay(const QString& path, int32_t page, int maxSide, int32_t& fullW, int32_t& fullH) {
  const DocumentScope document(path);
  const FormatEntry& e = readerOfFile(path);
  if (e.fileReading) return e.fileReading->readPageForDisplay(path, page, maxSide, fullW, fullH);
  const QByteArray all = readWhole(path);
  Decoded d;
  if (e.decodeForDisplay && page == 1) {
    d = e.decodeForDisplay(bytesOf(all), maxSide, fullW, fullH);
  } else {
    d = decodeMemory(bytesOf(all), page, path);
    fullW = d.bitmap.width();
    fullH = d.bitmap.height();
  }
  return d;
}

FileInfo fileInfo(const QString& path, int32_t page) {
  const DocumentScope document(path);
  FileInfo info;
  Decoded d;
  const FormatEntry& e = readerOfFile(path);
  if (e.fileReading) {
    d = e.fileReading->readPage(path, page);
    info.pages = e.fileReading->pageCount(path);
  } else {
    // The page and the page count come from one reading of the file.
    const QByteArray all = readWhole(path);
    d = decodeMemory(bytesOf(all), page, path);
    info.pages = pageCountMemory(bytesOf(all));
  }
  info.width = d.bitmap.width();
  info.height = d.bitmap.height();
  info.bitsPerPixel = static_cast<int16_t>(d.bitmap.bitsPerPixel());
  info.format = d.format;
  info.fileSize = plat::fileSize(path);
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
  Impl(const QString& target, const SaveOptions& o) : file(target), entry(&writerOf(o.format, target)) {
    writer = entry->writer(file.fd(), file.target(), o);
  }
  rt::ReplacingFile file;
  const FormatEntry* entry;
  std::unique_ptr<PageWriter> writer;
};

FileWriter::FileWriter(const QString& target, const SaveOptions& options) : d_(std::make_unique<Impl>(target, options)) {}
FileWriter::~FileWriter() = default;

void FileWriter::addPage(const Bitmap& page, const SaveOptions& options) {
  if (page.isNull()) fail(kErrNoImage, QStringLiteral("No picture to save"));
  d_->writer->addPage(page, options);
}

int32_t FileWriter::addStoredPage(const QString& file, int32_t page, const std::vector<uint8_t>& layer, const SaveOptions& options) {
  return d_->writer->addStoredPage(file, page, layer, options);
}

void FileWriter::commit() {
  d_->writer->finish();
  forgetTiffFile(d_->file.target());
  d_->file.commit();
}

const QString& FileWriter::target() const { return d_->file.target(); }

void writeFile(const QString& path, const Bitmap& b, const SaveOptions& o) {
  const DocumentScope document(path);
  if (b.isNull()) fail(kErrNoImage, QStringLiteral("No picture to save"));
  if (path.isEmpty()) fail(kErrBadValue, QStringLiteral("No file name to save to"));
  SaveOptions t = o;
  // A TIFF code of a compression saves in that compression.
  if (isTiffFormat(o.format) && o.format != kFormatTiff) t.tiffCompression = codeCompression(o.format);
  writerOf(o.format, path);
  FileWriter out(path, t);
  out.addPage(b, t);
  out.commit();
}

}  // namespace img
