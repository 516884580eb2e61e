#include "controls/annotation/engine_library.h"

#include "controls/annotation/library_image.h"
#include "platform/text/native_path.h"
#include "runtime/replacing_file.h"

#include <QLocale>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace ann {

namespace {

QString faultText(const LibraryImage& image) {
  switch (image.fault) {
    case LibraryFault::None: return {};
    case LibraryFault::Empty: return QStringLiteral("the file is empty");
    case LibraryFault::NotElf:
    case LibraryFault::NotLibrary: return QStringLiteral("the file is not a program library");
    case LibraryFault::Damaged: return QStringLiteral("the file is damaged");
    case LibraryFault::CutShort:
      return QStringLiteral("the file is cut short (it holds %1 bytes of the %2 it needs)")
          .arg(QLocale().toString(static_cast<qulonglong>(image.size)), QLocale().toString(static_cast<qulonglong>(image.needed)));
    case LibraryFault::OtherMachine: return QStringLiteral("the file is made for another kind of computer");
  }
  return QStringLiteral("the file is damaged");
}

QString openFailure(const plat::OpenedForReading& opened) {
  if (opened.kind) return rt::notAFileReason(opened.kind);
  if (opened.error == ENOENT || opened.error == ENOTDIR) return QStringLiteral("there is no such file");
  if (opened.error == EACCES || opened.error == EPERM) return QStringLiteral("there is no permission to read it");
  return QString::fromLocal8Bit(std::strerror(opened.error));
}

EngineLibrary load(const QString& path) {
  EngineLibrary lib;
  const plat::OpenedForReading opened = plat::openRegularFile(path);
  if (opened.fd < 0) {
    lib.error = openFailure(opened);
    return lib;
  }
  const int fd = opened.fd;
  const LibraryImage image = checkLibraryImage(
      [fd](uint64_t offset, void* out, std::size_t n) {
        auto* to = static_cast<char*>(out);
        while (n > 0) {
          const ssize_t got = ::pread(fd, to, n, static_cast<off_t>(offset));
          if (got < 0 && errno == EINTR) continue;
          if (got <= 0) return false;
          to += got;
          n -= static_cast<std::size_t>(got);
          offset += static_cast<uint64_t>(got);
        }
        return true;
      },
      static_cast<uint64_t>(opened.size));
  ::close(fd);
  if (image.fault != LibraryFault::None) {
    lib.error = faultText(image);
    return lib;
  }
  // Loaded by its name, as the loader and the tools that watch it know it: the check just before
  // leaves only an update that renames a damaged file over it in between unchecked, and updates
  // rename whole files.
  // A name without a folder would send the loader searching its own paths for another file.
  const QByteArray native = plat::nativePath(path);
  const QByteArray named = native.contains('/') ? native : "./" + native;
  void* handle = ::dlopen(named.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // The loader's own words, without the name it was given, which the message says already.
    QString why = QString::fromLocal8Bit(::dlerror());
    const QString prefix = QString::fromLocal8Bit(named) + QStringLiteral(": ");
    if (why.startsWith(prefix)) why.remove(0, prefix.size());
    lib.error = why.isEmpty() ? QStringLiteral("the system's loader refused it") : why;
    return lib;
  }
  lib.init = reinterpret_cast<AnnInitFn>(::dlsym(handle, "Ann_Init"));
  lib.deinit = reinterpret_cast<AnnDeinitFn>(::dlsym(handle, "Ann_Deinit"));
  if (!lib.init || !lib.deinit) {
    lib.init = nullptr;
    lib.deinit = nullptr;
    lib.error = QStringLiteral("the file is a library, but not the annotation engine");
  }
  return lib;
}

}  // namespace

const EngineLibrary& engineLibraryAt(const QString& path) {
  static std::map<QString, EngineLibrary> loaded;
  auto it = loaded.find(path);
  if (it == loaded.end()) it = loaded.emplace(path, load(path)).first;
  return it->second;
}

}  // namespace ann
