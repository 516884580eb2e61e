#include "runtime/replacing_file.h"

#include "platform/text/native_path.h"
#include "runtime/errors.h"
#include "runtime/screen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

const QString kTempSuffix = QStringLiteral(".lvxsave");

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

QString randomTag() { return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')); }

// Creates the temporary already locked: an unnamed file is locked first and given its name only
// then, so a sweep in another process never sees it unlocked. Where the file system has no unnamed
// files, a named one is created and locked at once.
int createLocked(const QString& path, mode_t mode) {
  const QByteArray dir = nativeOf(QFileInfo(path).absolutePath());
  int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd >= 0) {
    ::flock(fd, LOCK_EX | LOCK_NB);
    const QByteArray proc = QByteArray("/proc/self/fd/") + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, nativeOf(path).constData(), AT_SYMLINK_FOLLOW) == 0) return fd;
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  fd = ::open(nativeOf(path).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
  if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

}  // namespace

void raiseWriting(const QString& target, int err) {
  Raise(numberOf(err), QString(),
        QStringLiteral("Cannot write %1: %2").arg(shownPath(target), reasonOf(err)));
}

bool isSaveTempName(const QString& fileName) {
  static const QRegularExpression re(QStringLiteral("^\\..+\\.[0-9a-f]{8}\\.lvxsave$"));
  return re.match(fileName).hasMatch();
}

QString documentOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  QString name = path.mid(slash + 1);
  // ".<name>.<8 hex digits>.lvxsave", the temporary of a temporary too (a page added to a
  // document's temporary may be written through one of its own).
  const qsizetype tail = 1 + 8 + kTempSuffix.size();
  while (isSaveTempName(name)) name = name.mid(1, name.size() - 1 - tail);
  return path.left(slash + 1) + name;
}

void checkTargetWritable(const QString& target) {
  struct stat st {};
  const QByteArray native = nativeOf(target);
  if (::stat(native.constData(), &st) != 0) return;  // a new file
  if (S_ISDIR(st.st_mode))
    Raise(75, QString(), QStringLiteral("Cannot write %1: it is a folder").arg(shownPath(target)));
  if ((st.st_mode & 0222) == 0 || ::access(native.constData(), W_OK) != 0)
    Raise(kErrPermissionDenied, QString(),
          QStringLiteral("%1: %2 is read-only").arg(ErrorText(kErrPermissionDenied), shownPath(target)));
}

void removeStaleSaveTemps(const QString& folder) {
  // Listed by the folder's bytes, so that a folder or a document whose name is not UTF-8 is swept too.
  const QByteArray dirPath = nativeOf(folder);
  DIR* dir = ::opendir(dirPath.constData());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    // Latin-1 keeps every byte of the name a character of its own for the pattern.
    if (!isSaveTempName(QString::fromLatin1(entry->d_name))) continue;
    const QByteArray path = dirPath + '/' + entry->d_name;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    // The lock is free only when no writer holds the file open any more.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.constData());
    ::close(fd);
  }
  ::closedir(dir);
}

namespace {

QByteArray rememberedFoldersFile() { return nativeOf(App::WorkingFolder() + QStringLiteral("/saves-under-way")); }

// The remembered folders, one a line, as their bytes.
QList<QByteArray> rememberedFolders() {
  QFile f(plat::pathFromNative(rememberedFoldersFile()));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> folders;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.isEmpty() && !folders.contains(line)) folders << line;
  return folders;
}

// Whether a folder holds a temporary that a save still being written keeps locked.
bool holdsSaveUnderWay(const QByteArray& folder) {
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return false;
  bool held = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isSaveTempName(QString::fromLatin1(entry->d_name))) continue;
    const int fd = ::open((folder + '/' + entry->d_name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    held = held || ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
  }
  ::closedir(dir);
  return held;
}

}  // namespace

void rememberSaveFolder(const QString& folder) {
  const QByteArray native = nativeOf(folder);
  if (native.contains('\n') || rememberedFolders().contains(native)) return;
  // One short write in append mode: saves of other processes add their lines beside it.
  const int fd = ::open(rememberedFoldersFile().constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const QByteArray line = native + '\n';
  [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), static_cast<std::size_t>(line.size()));
  ::close(fd);
}

void sweepRememberedSaveFolders() {
  QByteArray kept;
  for (const QByteArray& folder : rememberedFolders()) {
    removeStaleSaveTemps(plat::pathFromNative(folder));
    if (holdsSaveUnderWay(folder)) kept += folder + '\n';
  }
  const QByteArray list = rememberedFoldersFile();
  if (kept.isEmpty()) {
    ::unlink(list.constData());
    return;
  }
  const QByteArray fresh = list + ".new";
  const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool whole = ::write(fd, kept.constData(), static_cast<std::size_t>(kept.size())) == kept.size();
  ::close(fd);
  if (!whole || ::rename(fresh.constData(), list.constData()) != 0) ::unlink(fresh.constData());
}

namespace {

// The file a path leads to through any symbolic links (one whose target does not exist yet too).
QString followLinks(const QString& path) {
  QString at = QFileInfo(path).absoluteFilePath();
  for (int hops = 0; hops < 40 && QFileInfo(at).isSymLink(); ++hops) {
    const QFileInfo link(at);
    const QString canonical = link.canonicalFilePath();
    if (!canonical.isEmpty()) return canonical;
    at = QFileInfo(link.symLinkTarget()).absoluteFilePath();
  }
  return at;
}

}  // namespace

ReplacingFile::ReplacingFile(const QString& target) : target_(followLinks(target)) {
  checkTargetWritable(target_);
  const QFileInfo info(target_);
  const QString folder = info.absolutePath();
  // Asked by the names' bytes: Qt's own checks would look for another name where one is not UTF-8.
  struct stat st {};
  if (::stat(nativeOf(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) raiseWriting(target_, ENOENT);
  removeStaleSaveTemps(folder);
  rememberSaveFolder(folder);
  // While it is written the temporary is private; it gets the replaced file's permissions on commit,
  // or the usual ones of a new file.
  const mode_t mode = ::stat(nativeOf(target_).constData(), &st) == 0 ? 0600 : 0666;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QString candidate = QDir(folder).filePath(QStringLiteral(".%1.%2").arg(info.fileName(), randomTag()) + kTempSuffix);
    lockFd_ = createLocked(candidate, mode);
    if (lockFd_ >= 0) {
      temp_ = candidate;
      return;
    }
    if (errno != EEXIST) raiseWriting(target_, errno);
  }
  raiseWriting(target_, EEXIST);
}

ReplacingFile::~ReplacingFile() {
  if (!committed_ && !temp_.isEmpty()) ::unlink(nativeOf(temp_).constData());
  if (lockFd_ >= 0) ::close(lockFd_);
}

void ReplacingFile::commit() {
  const QByteArray native = nativeOf(target_);
  const QByteArray temp = nativeOf(temp_);
  int err = 0;
  const int fd = lockFd_;
  // The name must still be the file written through the descriptor: one swept away or replaced
  // meanwhile would put something else, or nothing, in the document's place.
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0) err = errno;
  if (!err && (::stat(temp.constData(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev)) {
    temp_.clear();
    Raise(kErrDeviceIO, QString(),
          QStringLiteral("Cannot replace %1: the file being written beside it was removed by another program. The "
                         "document was not changed; save again.")
              .arg(shownPath(target_)));
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  struct stat st {};
  if (!err && ::stat(native.constData(), &st) == 0) {
    if (::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
    // Only a privileged user can give the file away; anyone else keeps at least the group.
    if (!err && ::fchown(fd, st.st_uid, st.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  }
  if (!err && ::rename(temp.constData(), native.constData()) != 0) err = errno;
  if (err) {
    ::unlink(temp.constData());
    temp_.clear();
    Raise(numberOf(err), QString(),
          QStringLiteral("Cannot replace %1: %2").arg(shownPath(target_), reasonOf(err)));
  }
  committed_ = true;
}

}  // namespace rt
