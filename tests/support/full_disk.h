#pragma once
// A folder where writing fails as it does on a full disk, for the tests that prove an old file
// survives. A small file system of its own is mounted there where the system allows it (root with
// the right to mount); elsewhere this process is kept from growing any file (its file size limit
// at nought), so every write fails all the same, with "File too large" for a reason.
#include "tests/support/temp_dir.h"

#include <QString>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

class FullDisk {
 public:
  FullDisk() {
    mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=256k,mode=0755") == 0;
  }
  ~FullDisk() {
    makeRoom();
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.file(name); }
  // Whether it is a file system of its own, which really fills up.
  bool mounted() const { return mounted_; }
  // What a write refused there is told as.
  QString reason() const { return mounted_ ? QStringLiteral("the disk is full") : QStringLiteral("File too large"); }

  // From now on no byte more can be written there.
  void fill() {
    if (full_) return;
    full_ = true;
    if (mounted_) {
      const QByteArray filler = QFile::encodeName(dir_.file(QStringLiteral(".filler")));
      const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      static const char block[4096] = {};
      while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
      }
      if (fd >= 0) ::close(fd);
      return;
    }
    ::getrlimit(RLIMIT_FSIZE, &limit_);
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = limit_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  // Room again, so that the test can look at what is there.
  void makeRoom() {
    if (!full_) return;
    full_ = false;
    if (mounted_) {
      ::unlink(QFile::encodeName(dir_.file(QStringLiteral(".filler"))).constData());
      return;
    }
    ::setrlimit(RLIMIT_FSIZE, &limit_);
    std::signal(SIGXFSZ, oldSignal_);
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
  bool full_ = false;
  rlimit limit_ {};
  void (*oldSignal_)(int) = SIG_DFL;
};

}  // namespace testsupport
