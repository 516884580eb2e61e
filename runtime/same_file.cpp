#include "runtime/same_file.h"

#include "platform/text/native_path.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

// The link a path is, read as bytes; empty when it is none.
QByteArray linkTarget(const QByteArray& path) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
  return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

// The folder of a path with every link in it resolved, where the folder exists.
QByteArray realFolder(const QByteArray& folder) {
  char* real = ::realpath(folder.constData(), nullptr);
  if (!real) return folder;
  const QByteArray out(real);
  std::free(real);
  return out;
}

}  // namespace

QString whereNameLeads(const QString& path) {
  QByteArray at = plat::nativePath(QFileInfo(path).absoluteFilePath());
  // A chain of links is followed as far as the system would (and no further, for a loop).
  for (int hops = 0; hops < 40; ++hops) {
    const QByteArray target = linkTarget(at);
    if (target.isEmpty()) break;
    const qsizetype slash = at.lastIndexOf('/');
    at = target.startsWith('/') ? target : at.left(slash + 1) + target;
  }
  const qsizetype slash = at.lastIndexOf('/');
  const QByteArray folder = slash > 0 ? realFolder(at.left(slash)) : QByteArray();
  return QDir::cleanPath(plat::pathFromNative(folder + '/' + at.mid(slash + 1)));
}

std::optional<FileKey> fileKeyOfNative(const QByteArray& path) {
  struct stat st {};
  if (path.isEmpty() || ::stat(path.constData(), &st) != 0) return std::nullopt;
  return FileKey{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::optional<FileKey> fileKeyOf(const QString& path) { return fileKeyOfNative(plat::nativePath(path)); }

bool sameFile(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const std::optional<FileKey> ka = fileKeyOf(a), kb = fileKeyOf(b);
  if (ka && kb) return *ka == *kb;
  if (ka || kb) return false;
  return whereNameLeads(a) == whereNameLeads(b);
}

int otherNames(const QString& path) {
  struct stat st {};
  if (path.isEmpty() || ::stat(plat::nativePath(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_nlink > 1 ? static_cast<int>(st.st_nlink - 1) : 0;
}

}  // namespace rt
