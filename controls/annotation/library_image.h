#pragma once
// Whether a file can be a shared library of this machine, told from its ELF header and program
// headers before the loader maps any of it: the loader maps the segments the headers describe
// and touches them, and a segment that lies past the end of a file cut short (a full disk during an
// update, a damaged copy) kills the process with a bus error the moment a page of it is read.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace ann {

enum class LibraryFault {
  None,
  Empty,          // no bytes at all
  NotElf,         // not a program file of any kind
  NotLibrary,     // a program file, but not a shared library (a program, an object file)
  Damaged,        // its headers contradict themselves
  CutShort,       // its headers or segments reach past the end of the file
  OtherMachine,   // a library for another processor, word size or byte order
};

struct LibraryImage {
  LibraryFault fault = LibraryFault::None;
  // For CutShort: the bytes the file holds and the bytes its headers and segments need.
  uint64_t size = 0;
  uint64_t needed = 0;
};

// Reads n bytes at offset into out; false when the file does not hold them all.
using ReadAt = std::function<bool(uint64_t offset, void* out, std::size_t n)>;

// Checks the file of size bytes that read reads (both word sizes, both byte orders; every field is
// checked before it is used in arithmetic, and sizes are 64-bit).
LibraryImage checkLibraryImage(const ReadAt& read, uint64_t size);

}  // namespace ann
