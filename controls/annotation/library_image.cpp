#include "controls/annotation/library_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ann {

namespace {

constexpr uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr std::size_t kIdentSize = 16;
constexpr uint8_t kClass32 = 1, kClass64 = 2;
constexpr uint8_t kLittleEndian = 1, kBigEndian = 2;
constexpr uint16_t kRelocatable = 1, kProgram = 2, kShared = 3, kCore = 4;
constexpr uint32_t kLoad = 1;
// A header count of this value means the real count is kept elsewhere, which the loader does not
// read.
constexpr uint16_t kExtendedCount = 0xFFFF;

// The machine this program runs on, as an ELF header names it (0: not known here, not checked).
constexpr uint16_t hostMachine() {
#if defined(__x86_64__)
  return 62;
#elif defined(__aarch64__)
  return 183;
#elif defined(__i386__)
  return 3;
#elif defined(__arm__)
  return 40;
#elif defined(__riscv)
  return 243;
#elif defined(__powerpc64__)
  return 21;
#elif defined(__s390x__)
  return 22;
#else
  return 0;
#endif
}

constexpr uint8_t hostClass() { return sizeof(void*) == 8 ? kClass64 : kClass32; }
constexpr uint8_t hostOrder() { return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? kBigEndian : kLittleEndian; }

// Unsigned fields of either byte order.
class Fields {
 public:
  Fields(const uint8_t* data, bool bigEndian) : d_(data), big_(bigEndian) {}
  uint64_t at(std::size_t offset, std::size_t width) const {
    uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const uint8_t b = d_[offset + (big_ ? i : width - 1 - i)];
      v = (v << 8) | b;
    }
    return v;
  }

 private:
  const uint8_t* d_;
  bool big_;
};

// Where the fields of the ELF header and of a program header lie, for one word size.
struct Layout {
  std::size_t headerSize;
  std::size_t type, machine, version;
  std::size_t phoff, phoffWidth, phentsize, phnum;
  std::size_t entrySize;  // of a program header
  std::size_t pType, pOffset, pFilesz, pMemsz, wordWidth;
};
constexpr Layout k32{52, 16, 18, 20, 28, 4, 42, 44, 32, 0, 4, 16, 20, 4};
constexpr Layout k64{64, 16, 18, 20, 32, 8, 54, 56, 56, 0, 8, 32, 40, 8};

// a + b, or false when it does not fit in 64 bits.
bool add(uint64_t a, uint64_t b, uint64_t& sum) {
  if (a > UINT64_MAX - b) return false;
  sum = a + b;
  return true;
}

LibraryImage fault(LibraryFault f) { return {f, 0, 0}; }
LibraryImage cutShort(uint64_t size, uint64_t needed) { return {LibraryFault::CutShort, size, needed}; }

}  // namespace

LibraryImage checkLibraryImage(const ReadAt& read, uint64_t size) {
  if (size == 0) return fault(LibraryFault::Empty);
  uint8_t ident[kIdentSize] = {};
  const std::size_t identBytes = static_cast<std::size_t>(std::min<uint64_t>(size, kIdentSize));
  if (!read(0, ident, identBytes)) return cutShort(size, kIdentSize);
  if (std::memcmp(ident, kMagic, std::min<std::size_t>(identBytes, sizeof kMagic)) != 0) return fault(LibraryFault::NotElf);
  if (identBytes < kIdentSize) return cutShort(size, kIdentSize);
  const uint8_t wordClass = ident[4], order = ident[5];
  if ((wordClass != kClass32 && wordClass != kClass64) || (order != kLittleEndian && order != kBigEndian) || ident[6] != 1)
    return fault(LibraryFault::Damaged);
  const Layout& l = wordClass == kClass64 ? k64 : k32;
  if (size < l.headerSize) return cutShort(size, l.headerSize);

  uint8_t header[64] = {};
  if (!read(0, header, l.headerSize)) return cutShort(size, l.headerSize);
  const Fields h(header, order == kBigEndian);
  const auto type = static_cast<uint16_t>(h.at(l.type, 2));
  if (type == kRelocatable || type == kProgram || type == kCore) return fault(LibraryFault::NotLibrary);
  if (type != kShared || h.at(l.version, 4) != 1) return fault(LibraryFault::Damaged);
  const uint64_t phoff = h.at(l.phoff, l.phoffWidth);
  const uint64_t entrySize = h.at(l.phentsize, 2), count = h.at(l.phnum, 2);
  if (entrySize != l.entrySize || count == 0 || count == kExtendedCount) return fault(LibraryFault::Damaged);
  // At most 65,534 headers of 56 bytes: the table fits in memory whatever the header says.
  uint64_t tableEnd = 0;
  if (!add(phoff, count * entrySize, tableEnd)) return fault(LibraryFault::Damaged);
  if (tableEnd > size) return cutShort(size, tableEnd);

  std::vector<uint8_t> table(static_cast<std::size_t>(count * entrySize));
  if (!read(phoff, table.data(), table.size())) return cutShort(size, tableEnd);
  uint64_t needed = tableEnd;
  int loads = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const Fields p(table.data() + i * entrySize, order == kBigEndian);
    const auto segmentType = static_cast<uint32_t>(p.at(l.pType, 4));
    const uint64_t offset = p.at(l.pOffset, l.wordWidth);
    const uint64_t filesz = p.at(l.pFilesz, l.wordWidth), memsz = p.at(l.pMemsz, l.wordWidth);
    // Every segment that takes bytes of the file must find them in it.
    uint64_t end = 0;
    if (!add(offset, filesz, end)) return fault(LibraryFault::Damaged);
    if (filesz > 0) needed = std::max(needed, end);
    if (segmentType == kLoad) {
      ++loads;
      if (memsz < filesz) return fault(LibraryFault::Damaged);
    }
  }
  if (loads == 0) return fault(LibraryFault::Damaged);
  if (needed > size) return cutShort(size, needed);

  const uint16_t machine = static_cast<uint16_t>(h.at(l.machine, 2));
  if (wordClass != hostClass() || order != hostOrder() || (hostMachine() != 0 && machine != hostMachine()))
    return fault(LibraryFault::OtherMachine);
  return {};
}

}  // namespace ann
