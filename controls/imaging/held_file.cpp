#include "controls/imaging/held_file.h"

#include "controls/imaging/codec.h"
#include "controls/imaging/imaging_errors.h"
#include "controls/imaging/page_reader.h"
#include "platform/text/native_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace img {

namespace {

FileIdentity identityOfStat(const struct stat& st) {
  FileIdentity k;
  k.device = st.st_dev;
  k.inode = st.st_ino;
  k.size = st.st_size;
  k.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  k.changedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  k.links = static_cast<uint64_t>(st.st_nlink);
  k.mode = st.st_mode;
  k.owner = st.st_uid;
  k.group = st.st_gid;
  return k;
}

// The identity of the file a descriptor is open on, or of the file a path names; false when it
// cannot be told (a path that names nothing).
bool identityOf(int fd, FileIdentity& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  out = identityOfStat(st);
  return true;
}

bool identityOfPath(const QString& path, FileIdentity& out) {
  struct stat st {};
  if (::stat(plat::nativePath(path).constData(), &st) != 0) return false;
  out = identityOfStat(st);
  return true;
}

[[noreturn]] void cannotRead(const QString& path, int err) {
  fail(75, QStringLiteral("Cannot read %1: %2").arg(plat::displayPath(path), QString::fromLocal8Bit(std::strerror(err))));
}

}  // namespace

QString changedWhileOpenText(const QString& path) {
  return QStringLiteral("%1 was changed by another program since it was opened: its pages can no longer be read as they were.")
      .arg(plat::displayPath(path));
}

HeldFile::HeldFile(int fd, QString path, FileIdentity identity) : fd_(fd), path_(std::move(path)), identity_(identity) {}

HeldFile::~HeldFile() {
  // The reader goes first: it reads through the descriptor.
  reader_.reset();
  ::close(fd_);
}

std::shared_ptr<const HeldFile> HeldFile::open(const QString& path) { return adopt(openFileToRead(path), path); }

std::shared_ptr<const HeldFile> HeldFile::adopt(int fd, const QString& path) {
  FileIdentity identity;
  if (!identityOf(fd, identity)) {
    const int err = errno;
    ::close(fd);
    cannotRead(path, err);
  }
  return std::shared_ptr<const HeldFile>(new HeldFile(fd, path, identity));
}

bool HeldFile::unchanged() const {
  FileIdentity now;
  if (!identityOf(fd_, now)) return false;
  if (now == identity_) return true;
  if (!now.sameFileAs(identity_) || now.size != identity_.size || now.modifiedNs != identity_.modifiedNs) return false;
  // Only the change time moved. A change of names or permissions moves it too (a file renamed over
  // this one's name, this one removed, renamed, linked or made read-only): the link count, the
  // permissions or the name tell those apart from a rewrite that put the modification time back.
  if (now.links != identity_.links || now.mode != identity_.mode || now.owner != identity_.owner || now.group != identity_.group)
    return true;
  FileIdentity there;
  return !identityOfPath(path_, there) || !there.sameFileAs(now);
}

void HeldFile::checkUnchanged() const {
  if (!unchanged()) fail(kErrDamaged, changedWhileOpenText(path_));
}

bool HeldFile::isAt(const QString& path) const {
  FileIdentity there;
  return identityOfPath(path, there) && there.sameFileAs(identity_) && unchanged();
}

const PageReader& HeldFile::pages() const {
  std::lock_guard<std::mutex> lock(readerMutex_);
  if (!reader_) reader_ = openPageReader(*this);
  return *reader_;
}

QByteArray HeldFile::read(int64_t offset, int64_t length) const {
  checkUnchanged();
  if (offset < 0 || length <= 0 || offset >= identity_.size) return {};
  const int64_t n = std::min(length, identity_.size - offset);
  QByteArray out(static_cast<qsizetype>(n), Qt::Uninitialized);
  int64_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out.data() + done, static_cast<std::size_t>(n - done), static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) cannotRead(path_, errno);
    if (got == 0) fail(kErrDamaged, changedWhileOpenText(path_));
    done += got;
  }
  return out;
}

namespace {
thread_local uint64_t tWholeReads = 0;
}  // namespace

uint64_t wholeReadsOnThisThread() { return tWholeReads; }

QByteArray HeldFile::readAll() const {
  ++tWholeReads;
  if (static_cast<uint64_t>(identity_.size) > (uint64_t(1) << 31))
    fail(kErrDamaged, QStringLiteral("File too large: %1").arg(plat::displayPath(path_)));
  return read(0, identity_.size);
}

}  // namespace img
