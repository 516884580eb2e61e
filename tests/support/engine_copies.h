#pragma once
// Damaged copies of the annotation engine's library, as a full disk during an update or a bad copy
// leaves them.
#include "controls/annotation/annotation_control.h"
#include "tests/support/temp_dir.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace testsupport {

inline QByteArray engineBytes() { return fileBytes(ann::AnnotationControl::libraryPath()); }

// Where the loadable segments of a 64-bit little-endian library end: what comes after them (the
// section headers) the loader does not read. 0 when the bytes are no such library.
inline qsizetype loadedPartEnd(const QByteArray& elf) {
  auto field = [&](qsizetype at, int width) {
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(elf[at + i]);
    return v;
  };
  if (elf.size() < 64 || elf[4] != 2 || elf[5] != 1) return 0;
  const uint64_t phoff = field(32, 8), count = field(56, 2);
  uint64_t end = 0;
  for (uint64_t i = 0; i < count && phoff + (i + 1) * 56 <= static_cast<uint64_t>(elf.size()); ++i) {
    const qsizetype at = static_cast<qsizetype>(phoff + i * 56);
    if (field(at, 4) == 1) end = std::max(end, field(at + 8, 8) + field(at + 32, 8));
  }
  return static_cast<qsizetype>(end);
}

// The engine cut in the middle of what the loader maps.
inline QByteArray engineCutInHalf() {
  const QByteArray whole = engineBytes();
  return whole.left(loadedPartEnd(whole) / 2);
}

}  // namespace testsupport
