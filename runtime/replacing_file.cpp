#include "runtime/replacing_file.h"

#include "platform/text/native_path.h"
#include "runtime/errors.h"
#include "runtime/screen.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

QByteArray nativeOf(const QString& path) { return plat::nativePath(path); }

// A path as messages name it: a temporary by the document it replaces.
QString shownPath(const QString& path) { return QDir::toNativeSeparators(plat::displayPath(documentOf(path))); }

// What went wrong, in words for the message box.
QString reasonOf(int err) {
  switch (err) {
    case EACCES: case EPERM: case EROFS: return QStringLiteral("no permission to write there");
    case ENOENT: case ENOTDIR: return QStringLiteral("the folder does not exist");
    case ENOSPC: case EDQUOT: return QStringLiteral("the disk is full");
    case EISDIR: return QStringLiteral("it is a folder");
    default: return QString::fromLocal8Bit(std::strerror(err));
  }
}

int numberOf(int err) {
  switch (err) {
    case EACCES: case EPERM: case EROFS: return kErrPermissionDenied;
    case ENOENT: case ENOTDIR: return kErrPathNotFound;
    case ENOSPC: case EDQUOT: return 61;
    default: return kErrDeviceIO;
  }
}

}  // namespace

void raiseWriting(const QString& target, int err) {
  Raise(numberOf(err), QString(),
        QStringLiteral("Cannot write %1: %2").arg(shownPath(target), reasonOf(err)));
}

void checkTargetWritable(const QString& target) {
  if (const plat::WriteFailure refused = plat::targetRefusal(target)) raiseFailure(target, refused);
}

namespace {

QByteArray rememberedFoldersFile() { return nativeOf(App::WorkingFolder() + QStringLiteral("/saves-under-way")); }

bool holdsSaveUnderWay(const QByteArray& folder) { return plat::holdsSaveUnderWay(plat::pathFromNative(folder)); }

// The list of remembered folders, one a line as their bytes, held under an exclusive lock of the
// list file while it is read and changed, so that the saves of several copies of the program keep
// each other's lines. A list that became empty is removed; a copy that was waiting for the lock
// of the removed file opens the list again.
class FolderList {
 public:
  FolderList() : path_(rememberedFoldersFile()) {
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
      // Without waiting on what is no list: a named pipe in its place would hang every start.
      const int fd = ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
      if (fd < 0) return;
      struct stat held {}, named {};
      if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(fd);
        return;
      }
      if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && ::stat(path_.constData(), &named) == 0 &&
          held.st_ino == named.st_ino && held.st_dev == named.st_dev)
        fd_ = fd;
      else
        ::close(fd);
    }
    if (fd_ < 0) return;
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    QSet<QByteArray> seen;
    for (const QByteArray& line : text.split('\n'))
      if (!line.isEmpty() && !seen.contains(line)) {
        seen.insert(line);
        folders.push_back(line);
      }
  }
  ~FolderList() {
    if (fd_ < 0) return;
    // A list made empty here and never written (a full disk) is no list: it is not left behind.
    struct stat held {}, named {};
    if (::fstat(fd_, &held) == 0 && held.st_size == 0 && ::stat(path_.constData(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      ::unlink(path_.constData());
    ::close(fd_);
  }
  FolderList(const FolderList&) = delete;
  FolderList& operator=(const FolderList&) = delete;

  bool open() const { return fd_ >= 0; }

  // Replaces the list (still under the lock of the one it read: a copy waiting for that lock finds
  // the name on another file and opens the list again), or removes it when no folder is left.
  void store() {
    if (fd_ < 0) return;
    if (folders.isEmpty()) {
      ::unlink(path_.constData());
      return;
    }
    QByteArray text;
    for (const QByteArray& folder : folders) text += folder + '\n';
    // A list that cannot be written stays as it was: at worst a folder is swept once more.
    plat::writeWholeFile(plat::pathFromNative(path_), text);
  }

  QList<QByteArray> folders;

 private:
  QByteArray path_;
  int fd_ = -1;
};

}  // namespace

void rememberSaveFolder(const QString& folder) {
  const QByteArray native = nativeOf(folder);
  if (native.contains('\n')) return;
  FolderList list;
  if (!list.open() || list.folders.contains(native)) return;
  list.folders.push_back(native);
  list.store();
}

void forgetSaveFolder(const QString& folder) {
  const QByteArray native = nativeOf(folder);
  FolderList list;
  if (!list.open() || !list.folders.contains(native) || holdsSaveUnderWay(native)) return;
  list.folders.removeAll(native);
  list.store();
}

void sweepRememberedSaveFolders() {
  FolderList list;
  if (!list.open()) return;
  QList<QByteArray> kept;
  for (const QByteArray& folder : list.folders) {
    removeStaleSaveTemps(plat::pathFromNative(folder));
    if (holdsSaveUnderWay(folder)) kept << folder;
  }
  list.folders = kept;
  list.store();
}

ReplacingFile::ReplacingFile(const QString& target) : named_(target) {
  const QString replaced = plat::replacedFileOf(target);
  if (const plat::WriteFailure refused = plat::targetRefusal(replaced)) raiseFailure(named_, refused);
  // Remembered before the temporary exists: a save killed at any moment after is swept.
  folder_ = QFileInfo(replaced).absolutePath();
  rememberSaveFolder(folder_);
  file_ = std::make_unique<plat::ReplacingFile>(target);
  if (!file_->isOpen()) {
    const plat::WriteFailure failure = file_->failure();
    file_.reset();
    // No temporary was made: there is nothing to sweep for this save.
    forgetSaveFolder(folder_);
    folder_.clear();
    raiseFailure(named_, failure);
  }
}

ReplacingFile::~ReplacingFile() {
  // Closed first: its own lock would keep the folder remembered.
  file_.reset();
  // Finished or given up, this save leaves nothing for the next start to sweep.
  if (!folder_.isEmpty()) forgetSaveFolder(folder_);
}

void ReplacingFile::write(QByteArrayView bytes) {
  if (!file_->write(bytes)) raiseFailure(named_, file_->failure());
}

void ReplacingFile::commit() {
  if (!file_->commit()) raiseFailure(named_, file_->failure());
}

void writeWholeFile(const QString& path, QByteArrayView content) {
  ReplacingFile out(path);
  out.write(content);
  out.commit();
}

void copyFile(const QString& source, const QString& target) {
  const QString shown = shownPath(source);
  const plat::OpenedForReading opened = plat::openRegularFile(source);
  if (opened.fd < 0) {
    if (opened.kind) Raise(75, QString(), QStringLiteral("Cannot read %1: %2").arg(shown, notAFileReason(opened.kind)));
    if (opened.error == ENOENT || opened.error == ENOTDIR) Raise(kErrFileNotFound, QString(), QStringLiteral("File not found: %1").arg(shown));
    Raise(kErrDeviceIO, QString(), QStringLiteral("Cannot read %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(opened.error))));
  }
  const int in = opened.fd;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  ReplacingFile out(target);
  QByteArray buffer(1 << 16, Qt::Uninitialized);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), static_cast<std::size_t>(buffer.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Raise(kErrDeviceIO, QString(), QStringLiteral("Cannot read %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
    if (n == 0) break;
    out.write(QByteArrayView(buffer.constData(), n));
  }
  out.commit();
}

QString notAFileReason(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("it is a folder");
  const char* what = S_ISFIFO(mode) ? "a named pipe" : S_ISSOCK(mode) ? "a socket" : "a device";
  return QStringLiteral("it is %1, not a file").arg(QLatin1String(what));
}

void raiseFailure(const QString& target, const plat::WriteFailure& failure) {
  using Step = plat::WriteFailure::Step;
  const QString shown = shownPath(target);
  switch (failure.step) {
    case Step::ReadOnly:
      Raise(kErrPermissionDenied, QString(), QStringLiteral("%1: %2 is read-only").arg(ErrorText(kErrPermissionDenied), shown));
    case Step::NotAFile:
      Raise(75, QString(), QStringLiteral("Cannot write %1: %2").arg(shown, notAFileReason(failure.kind)));
    case Step::Gone:
      Raise(kErrDeviceIO, QString(),
            QStringLiteral("Cannot replace %1: the file being written beside it was removed by another program. The "
                           "document was not changed; save again.")
                .arg(shown));
    case Step::Replace:
      Raise(numberOf(failure.error), QString(), QStringLiteral("Cannot replace %1: %2").arg(shown, reasonOf(failure.error)));
    case Step::None:
    case Step::NoFolder:
    case Step::Create:
    case Step::Write:
      break;
  }
  raiseWriting(target, failure.error ? failure.error : EIO);
}

}  // namespace rt
