// The check of the engine library's file before it is loaded: whatever the bytes, it answers
// without reading outside them, overflowing or allocating without bound.
#include "controls/annotation/library_image.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)ann::checkLibraryImage(
      [&](uint64_t offset, void* out, std::size_t n) {
        if (offset > size || n > size - offset) return false;
        std::memcpy(out, data + offset, n);
        return true;
      },
      size);
  return 0;
}
