/*
 * File and folder operations in the manner of Scripting.FileSystemObject. Each checks existence
 * first and raises this object's error numbers, then calls std::filesystem with an error_code and
 * maps a failure through raiseFor. File content is always written through ReplacingFile, so the
 * target changes only when a whole write is committed; writing() re-raises those failures under
 * kSource. A TextStream either reads the whole file at open and hands it out from a position, or
 * collects output in a replacing file until Close.
 */
#include "runtime/fso.h"

#include "platform/text/ansi.h"
#include "runtime/errors.h"
#include "runtime/replacing_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <optional>
#include <system_error>

namespace rt::fso {

namespace fs = std::filesystem;

namespace {
const QString kSource = QStringLiteral("Scripting.FileSystemObject");

fs::path toPath(const QString& p) { return fs::path(p.toStdString()); }

// The caller picks the number for a missing path: DeleteFile passes kErrFileNotFound, CreateFolder
// kErrPathNotFound. Any unlisted error becomes kErrDeviceIO with the system's message.
[[noreturn]] void raiseFor(const std::error_code& ec, int fallback) {
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) Raise(kErrPermissionDenied, kSource);
  if (ec == std::errc::no_such_file_or_directory) Raise(fallback, kSource);
  if (ec == std::errc::file_exists) Raise(kErrFileExists, kSource);
  if (ec == std::errc::no_space_on_device) Raise(61, kSource);
  Raise(kErrDeviceIO, kSource, QString::fromStdString(ec.message()));
}

// Runs a step of the one writer, its failure raised as this object's.
template <class Step>
void writing(Step step) {
  try {
    step();
  } catch (const RuntimeError& e) {
    Raise(e.Number(), kSource, e.Description());
  }
}
}  // namespace

bool FileExists(const QString& path) {
  std::error_code ec;
  // The empty path is refused first; with ec, a failed status gives false instead of throwing.
  return !path.isEmpty() && fs::is_regular_file(toPath(path), ec);
}

bool FolderExists(const QString& path) {
  std::error_code ec;
  return !path.isEmpty() && fs::is_directory(toPath(path), ec);
}

void DeleteFile(const QString& path, bool force) {
  if (!FileExists(path)) Raise(kErrFileNotFound, kSource);
  const fs::path p = toPath(path);
  std::error_code ec;
  const auto perms = fs::status(p, ec).permissions();
  // Without force, a file whose owner write bit is clear is refused before anything is removed.
  if (!force && (perms & fs::perms::owner_write) == fs::perms::none) Raise(kErrPermissionDenied, kSource);
  if (!fs::remove(p, ec)) raiseFor(ec, kErrFileNotFound);
}

void MoveFile(const QString& source, const QString& destination) {
  // The source may be a file or a folder; any existing destination is refused, so rename never
  // replaces anything.
  if (!FileExists(source) && !FolderExists(source)) Raise(kErrFileNotFound, kSource);
  if (FileExists(destination) || FolderExists(destination)) Raise(kErrFileExists, kSource);
  std::error_code ec;
  fs::rename(toPath(source), toPath(destination), ec);
  // rename cannot cross file systems; a file is then copied whole, and only afterwards is the
  // source removed, whose failure is raised at the end.
  if (ec == std::errc::cross_device_link && FileExists(source)) {
    // Another file system: the file is there whole before the source goes.
    writing([&] { copyFile(source, destination); });
    ec.clear();
    fs::remove(toPath(source), ec);
  } else if (ec == std::errc::cross_device_link) {
    ec.clear();
    fs::copy(toPath(source), toPath(destination), fs::copy_options::recursive, ec);
    if (!ec) fs::remove_all(toPath(source), ec);
  }
  if (ec) raiseFor(ec, kErrPathNotFound);
}

void CopyFile(const QString& source, const QString& destination, bool overwrite) {
  if (!FileExists(source)) Raise(kErrFileNotFound, kSource);
  if (!overwrite && FileExists(destination)) Raise(kErrFileExists, kSource);
  // The destination's folder must already exist; it is never created.
  if (!FolderExists(QFileInfo(destination).absolutePath())) Raise(kErrPathNotFound, kSource);
  // The destination is replaced only by a whole copy.
  writing([&] { copyFile(source, destination); });
}

void CreateFolder(const QString& path) {
  if (FolderExists(path) || FileExists(path)) Raise(kErrFileExists, kSource);
  std::error_code ec;
  if (!fs::create_directory(toPath(path), ec)) raiseFor(ec, kErrPathNotFound);
}

void DeleteFolder(const QString& path, bool force) {
  if (!FolderExists(path)) Raise(kErrPathNotFound, kSource);
  (void)force;
  std::error_code ec;
  fs::remove_all(toPath(path), ec);
  if (ec) raiseFor(ec, kErrPathNotFound);
}

int64_t FileSize(const QString& path) {
  std::error_code ec;
  const auto n = fs::file_size(toPath(path), ec);
  if (ec) raiseFor(ec, kErrFileNotFound);
  return static_cast<int64_t>(n);
}

namespace {
QStringList entries(const QString& folder, bool wantDirs) {
  if (!FolderExists(folder)) Raise(kErrPathNotFound, kSource);
  QStringList out;
  std::error_code ec;
  // Iteration stops at the first error, which is raised after the loop. An entry whose type cannot
  // be read counts as neither a folder nor a file, and is skipped.
  for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    const bool isDir = it->is_directory(ec2);
    // Files must be regular files, so pipes, sockets and devices are left out; names come in the
    // iterator's order.
    if (isDir == wantDirs && (wantDirs || it->is_regular_file(ec2)))
      out << QString::fromStdString(it->path().filename().string());
  }
  if (ec) raiseFor(ec, kErrPathNotFound);
  return out;
}
}  // namespace

QStringList FilesIn(const QString& folder) { return entries(folder, false); }
QStringList SubFoldersIn(const QString& folder) { return entries(folder, true); }

QString GetFileName(const QString& path) { return QFileInfo(path).fileName(); }
QString GetParentFolderName(const QString& path) {
  const QString p = QFileInfo(path).path();
  // For "a.txt" QFileInfo gives "." and this returns empty; "./a.txt" contains '/', so it keeps
  // ".".
  return p == "." && !path.contains('/') ? QString() : p;
}
QString GetExtensionName(const QString& path) { return QFileInfo(path).suffix(); }
QString BuildPath(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  // Example: "dir" and "dir/" both give "dir/x" for "x".
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

struct TextStream::Impl {
  QString path;
  int mode = ForReading;
  QByteArray buffer;   // reading: whole file; writing: pending output
  qsizetype pos = 0;
  // Writing and appending: the new content goes beside the target, which it replaces on Close, so
  // a failure half-way (a full disk) or a stream dropped without Close leaves the target as it was.
  std::unique_ptr<ReplacingFile> save;
  bool closed = false;
};

TextStream::~TextStream() = default;

QString TextStream::ReadLine() {
  // Error 54 with "Bad file mode" also covers a stream that is already closed.
  if (d_->mode != ForReading || d_->closed) Raise(54, kSource, QStringLiteral("Bad file mode"));
  if (AtEndOfStream()) Raise(62, kSource, QStringLiteral("Input past end of file"));
  const QByteArray& b = d_->buffer;
  qsizetype end = d_->pos;
  while (end < b.size() && b[end] != '\n' && b[end] != '\r') ++end;
  const QString line = plat::fromAnsi(std::string_view(b.constData() + d_->pos, static_cast<size_t>(end - d_->pos)));
  // "\r\n", a lone "\r" or a lone "\n" each end one line. Example: "a\r\nb" gives "a" with pos 3,
  // then "b" with pos at the end.
  if (end < b.size() && b[end] == '\r') {
    ++end;
    if (end < b.size() && b[end] == '\n') ++end;
  } else if (end < b.size()) {
    ++end;  // '\n'
  }
  d_->pos = end;
  return line;
}

QString TextStream::ReadAll() {
  if (d_->mode != ForReading || d_->closed) Raise(54, kSource, QStringLiteral("Bad file mode"));
  const QByteArray& b = d_->buffer;
  // ReadAll returns only what ReadLine has not yet taken, then leaves the stream at its end.
  const QString all = plat::fromAnsi(std::string_view(b.constData() + d_->pos, static_cast<size_t>(b.size() - d_->pos)));
  d_->pos = b.size();
  return all;
}

bool TextStream::AtEndOfStream() const { return d_->pos >= d_->buffer.size(); }

void TextStream::Write(const QString& text) {
  if (d_->mode == ForReading || d_->closed) Raise(54, kSource, QStringLiteral("Bad file mode"));
  const std::string bytes = plat::toAnsi(text);
  writing([&] { d_->save->write(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))); });
}

void TextStream::WriteLine(const QString& text) { Write(text + QStringLiteral("\r\n")); }

void TextStream::Close() {
  // A second Close does nothing. closed is set before the commit, so a failed commit is not tried
  // again. A reading stream has no save.
  if (d_->closed) return;
  d_->closed = true;
  if (d_->save) writing([&] { d_->save->commit(); });
}

std::unique_ptr<TextStream> OpenTextFile(const QString& path, int mode, bool create) {
  std::unique_ptr<TextStream> s(new TextStream);
  s->d_ = std::make_unique<TextStream::Impl>();
  s->d_->path = path;
  s->d_->mode = mode;
  const bool exists = FileExists(path);
  if (mode == ForReading) {
    if (!exists) Raise(kErrFileNotFound, kSource);
    // The whole file is read at open; a file that cannot be read is reported as permission denied.
    std::optional<QByteArray> all = plat::readRegularFile(path);
    if (!all) Raise(kErrPermissionDenied, kSource);
    s->d_->buffer = std::move(*all);
    return s;
  }
  if (!exists && !create) Raise(kErrFileNotFound, kSource);
  if (!FolderExists(QFileInfo(path).absolutePath())) Raise(kErrPathNotFound, kSource);
  if (exists) {
    try {
      // An existing target that cannot be written is refused before any temporary is made, and
      // always as permission denied.
      checkTargetWritable(path);
    } catch (const RuntimeError&) {
      Raise(kErrPermissionDenied, kSource);
    }
  }
  std::optional<QByteArray> kept;
  // ForWriting starts empty and replaces the old content on Close; appending first copies the old
  // content in.
  if (mode == ForAppending && exists) {
    kept = plat::readRegularFile(path);
    if (!kept) Raise(kErrPermissionDenied, kSource);
  }
  writing([&] {
    s->d_->save = std::make_unique<ReplacingFile>(path);
    // What is appended to comes first in the replacing file.
    if (kept) s->d_->save->write(*kept);
  });
  return s;
}

std::unique_ptr<TextStream> CreateTextFile(const QString& path, bool overwrite) {
  // Without overwrite an existing file raises kErrFileExists; otherwise it opens for writing with
  // create set.
  if (!overwrite && FileExists(path)) Raise(kErrFileExists, kSource);
  return OpenTextFile(path, ForWriting, true);
}

}  // namespace rt::fso
