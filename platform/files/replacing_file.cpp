#include "platform/files/replacing_file.h"

#include "platform/text/native_path.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

const QString kTempSuffix = QStringLiteral(".lvxsave");

QString randomTag() { return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')); }

// Creates the temporary already locked: an unnamed file is locked first and given its name only
// then, so a sweep in another process never sees it unlocked. Where the file system has no unnamed
// files, a named one is created and locked at once.
int createLocked(const QString& path, mode_t mode) {
  const QByteArray dir = nativePath(QFileInfo(path).absolutePath());
  int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd >= 0) {
    ::flock(fd, LOCK_EX | LOCK_NB);
    const QByteArray proc = QByteArray("/proc/self/fd/") + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, nativePath(path).constData(), AT_SYMLINK_FOLLOW) == 0) return fd;
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  fd = ::open(nativePath(path).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
  if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

}  // namespace

QString replacedFileOf(const QString& path) {
  QString at = QFileInfo(path).absoluteFilePath();
  for (int hops = 0; hops < 40 && QFileInfo(at).isSymLink(); ++hops) {
    const QFileInfo link(at);
    const QString canonical = link.canonicalFilePath();
    if (!canonical.isEmpty()) return canonical;
    at = QFileInfo(link.symLinkTarget()).absoluteFilePath();
  }
  return at;
}

namespace {

// Calls fn with each of our temporaries in a folder, opened without following links and without
// waiting, and closes it afterwards. Listed by the folder's bytes, so that a folder or a file whose
// name is not UTF-8 is seen too.
template <class Fn>
void forEachTemp(const QByteArray& folder, Fn fn) {
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    // Latin-1 keeps every byte of the name a character of its own for the pattern.
    if (!isSaveTempName(QString::fromLatin1(entry->d_name))) continue;
    const QByteArray path = folder + '/' + entry->d_name;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    fn(fd, path);
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

int writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

WriteFailure targetRefusal(const QString& target) {
  struct stat st {};
  const QByteArray native = nativePath(target);
  if (::stat(native.constData(), &st) != 0) return {};  // a new file
  if (!S_ISREG(st.st_mode)) return {WriteFailure::Step::NotAFile, 0, st.st_mode};
  if ((st.st_mode & 0222) == 0 || ::access(native.constData(), W_OK) != 0)
    return {WriteFailure::Step::ReadOnly, EACCES, st.st_mode};
  return {};
}

OpenedForReading openRegularFile(const QString& path) {
  const QByteArray native = nativePath(path);
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0) {
    const int error = errno;
    return {-1, 0, error, ::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode) ? st.st_mode : mode_t(0)};
  }
  // What was opened, not what the name showed a moment before.
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    const OpenedForReading refused{-1, 0, known ? 0 : errno, known ? st.st_mode : mode_t(0)};
    ::close(fd);
    return refused;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return {fd, st.st_size, 0, 0};
}

std::optional<QByteArray> readRegularFile(const QString& path) {
  const OpenedForReading in = openRegularFile(path);
  if (in.fd < 0) return std::nullopt;
  QByteArray all;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = ::read(in.fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) all.append(buffer, n);
  ::close(in.fd);
  if (n != 0) return std::nullopt;
  return all;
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

void removeStaleSaveTemps(const QString& folder) {
  forEachTemp(nativePath(folder), [](int fd, const QByteArray& path) {
    struct stat st {};
    // The lock is free only when no writer holds the file open any more.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.constData());
  });
}

bool holdsSaveUnderWay(const QString& folder) {
  bool held = false;
  forEachTemp(nativePath(folder), [&held](int fd, const QByteArray&) { held = held || ::flock(fd, LOCK_EX | LOCK_NB) != 0; });
  return held;
}

// ---- The writer --------------------------------------------------------------------------------

ReplacingFile::ReplacingFile(const QString& target) : target_(replacedFileOf(target)) {
  if (const WriteFailure refused = targetRefusal(target_)) {
    failure_ = refused;
    return;
  }
  const QFileInfo info(target_);
  const QString folder = info.absolutePath();
  // Asked by the names' bytes: Qt's own checks would look for another name where one is not UTF-8.
  struct stat st {};
  if (::stat(nativePath(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    fail(WriteFailure::Step::NoFolder, ENOENT);
    return;
  }
  removeStaleSaveTemps(folder);
  // While it is written the temporary is private; it gets the replaced file's permissions on commit,
  // or the usual ones of a new file.
  const mode_t mode = ::stat(nativePath(target_).constData(), &st) == 0 ? 0600 : 0666;
  int err = EEXIST;
  for (int attempt = 0; attempt < 16 && err == EEXIST; ++attempt) {
    const QString candidate = QDir(folder).filePath(QStringLiteral(".%1.%2").arg(info.fileName(), randomTag()) + kTempSuffix);
    fd_ = createLocked(candidate, mode);
    if (fd_ >= 0) {
      temp_ = candidate;
      return;
    }
    err = errno;
  }
  fail(WriteFailure::Step::Create, err);
}

ReplacingFile::~ReplacingFile() {
  if (!committed_ && !temp_.isEmpty()) ::unlink(nativePath(temp_).constData());
  if (fd_ >= 0) ::close(fd_);
}

bool ReplacingFile::fail(WriteFailure::Step step, int error) {
  if (!failure_) failure_ = {step, error, 0};
  return false;
}

bool ReplacingFile::write(const void* data, std::size_t size) {
  if (failure_ || fd_ < 0) return false;
  const int err = writeAll(fd_, data, size);
  return err == 0 || fail(WriteFailure::Step::Write, err);
}

bool ReplacingFile::commit() {
  if (committed_) return true;
  const auto giveUp = [this](WriteFailure::Step step, int error) {
    if (!temp_.isEmpty()) ::unlink(nativePath(temp_).constData());
    temp_.clear();
    return fail(step, error);
  };
  if (failure_ || fd_ < 0) return giveUp(failure_ ? failure_.step : WriteFailure::Step::Create, failure_.error);
  const QByteArray native = nativePath(target_);
  const QByteArray temp = nativePath(temp_);
  // The name must still be the file written through the descriptor: one swept away or replaced
  // meanwhile would put something else, or nothing, in the target's place.
  struct stat held {}, named {};
  if (::fstat(fd_, &held) != 0) return giveUp(WriteFailure::Step::Replace, errno);
  if (::stat(temp.constData(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev) {
    // Whatever is under the name now is not ours to remove.
    temp_.clear();
    return fail(WriteFailure::Step::Gone, ENOENT);
  }
  // Some file systems say that the disk is full only here.
  if (::fsync(fd_) != 0) return giveUp(WriteFailure::Step::Replace, errno);
  struct stat st {};
  if (::stat(native.constData(), &st) == 0) {
    if (::fchmod(fd_, st.st_mode & 07777) != 0) return giveUp(WriteFailure::Step::Replace, errno);
    // Only a privileged user can give the file away; anyone else keeps at least the group.
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) (void)!::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
  }
  if (::rename(temp.constData(), native.constData()) != 0) return giveUp(WriteFailure::Step::Replace, errno);
  committed_ = true;
  return true;
}

bool writeWholeFile(const QString& path, QByteArrayView content, WriteFailure* failure) {
  ReplacingFile out(path);
  const bool written = out.write(content) && out.commit();
  if (failure) *failure = out.failure();
  return written;
}

}  // namespace plat
