#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// Removes a folder and everything in it by the names' bytes: QDir cannot name, and so cannot
// remove, a file whose name is not UTF-8. Folders a test made read-only are opened up first.
inline void removeTree(int parent, const char* name) {
  struct stat st {};
  if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    ::fchmodat(parent, name, (st.st_mode & 07777) | S_IRWXU, 0);
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      if (DIR* dir = ::fdopendir(fd)) {
        while (const dirent* entry = ::readdir(dir)) {
          const QByteArray child(entry->d_name);
          if (child != "." && child != "..") removeTree(::dirfd(dir), entry->d_name);
        }
        ::closedir(dir);
      } else {
        ::close(fd);
      }
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
  } else {
    ::unlinkat(parent, name, 0);
  }
}
inline void removeTree(const QString& path) { removeTree(AT_FDCWD, QFile::encodeName(path).constData()); }

// A temporary folder removed, with all that the test put in it, when the test ends.
class TempDir {
 public:
  TempDir() { dir_.setAutoRemove(false); }
  ~TempDir() {
    if (dir_.isValid()) removeTree(dir_.path());
  }
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

 private:
  QTemporaryDir dir_;
};

// A file's whole content; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces a file's content with these bytes.
inline void writeFileBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

}  // namespace testsupport
