#pragma once
// The annotation engine's library: found at a path, checked, loaded once per process and kept for
// the process's lifetime (engines may live in several windows at once, and unloading code that
// still has windows or timers is never safe).
#include "annotation/engine_interface.h"

#include <QString>

namespace ann {

struct EngineLibrary {
  AnnInitFn init = nullptr;  // null when the library could not be loaded
  AnnDeinitFn deinit = nullptr;
  // Why it could not be loaded, in plain words that follow "cannot be loaded: " ("the file is cut
  // short ..."); empty when it was.
  QString error;
};

// The library at path, loaded on its first use. A file that is missing, no regular file, no
// library of this machine, or cut short is refused before anything of it is mapped.
const EngineLibrary& engineLibraryAt(const QString& path);

}  // namespace ann
