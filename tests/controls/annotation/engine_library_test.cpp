// The engine library's file is checked before the loader maps any of it: a copy cut short, an
// empty file, a file of another kind and a path that is no file are refused with a reason, and the
// process goes on (a cut copy given to the loader would kill it with a bus error).
#include "controls/annotation/annotation_control.h"
#include "controls/annotation/engine_library.h"
#include "controls/annotation/library_image.h"
#include "tests/support/engine_copies.h"

#include <QFile>
#include <cstring>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

using ann::LibraryFault;
using ann::LibraryImage;

LibraryImage check(const QByteArray& bytes) {
  return ann::checkLibraryImage(
      [&](uint64_t offset, void* out, std::size_t n) {
        if (offset > static_cast<uint64_t>(bytes.size()) || n > static_cast<uint64_t>(bytes.size()) - offset) return false;
        std::memcpy(out, bytes.constData() + offset, n);
        return true;
      },
      static_cast<uint64_t>(bytes.size()));
}

QByteArray realEngine() { return testsupport::engineBytes(); }

// A small ELF file of either word size and byte order: its header, its program headers, then the
// bytes the segments take.
struct Segment {
  uint32_t type;
  uint64_t offset, filesz, memsz;
};
struct ElfShape {
  bool is64 = true;
  bool bigEndian = false;
  uint16_t type = 3;  // shared library
  uint16_t machine = 62;
  uint16_t entrySize = 0;  // 0: the right one for the word size
  std::vector<Segment> segments;
  uint64_t phoff = 0;  // 0: right after the header
  uint64_t size = 4096;
};

QByteArray elf(const ElfShape& s) {
  QByteArray b(static_cast<qsizetype>(s.size), '\0');
  auto put = [&](uint64_t at, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) {
      const int shift = 8 * (s.bigEndian ? width - 1 - i : i);
      if (at + static_cast<uint64_t>(i) < s.size) b[static_cast<qsizetype>(at) + i] = static_cast<char>((v >> shift) & 0xFF);
    }
  };
  const int word = s.is64 ? 8 : 4;
  const uint64_t headerSize = s.is64 ? 64 : 52, entry = s.is64 ? 56 : 32;
  const uint64_t phoff = s.phoff ? s.phoff : headerSize;
  std::memcpy(b.data(), "\x7f" "ELF", 4);
  b[4] = s.is64 ? 2 : 1;
  b[5] = s.bigEndian ? 2 : 1;
  b[6] = 1;
  put(16, s.type, 2);
  put(18, s.machine, 2);
  put(20, 1, 4);
  put(s.is64 ? 32 : 28, phoff, word);
  put(s.is64 ? 54 : 42, s.entrySize ? s.entrySize : entry, 2);
  put(s.is64 ? 56 : 44, s.segments.size(), 2);
  for (std::size_t i = 0; i < s.segments.size(); ++i) {
    const Segment& g = s.segments[i];
    // Headers placed past the end are not written (nor wrapped round to the front).
    if (phoff > s.size || i * entry + entry > s.size - phoff) break;
    const uint64_t at = phoff + i * entry;
    put(at, g.type, 4);
    put(at + (s.is64 ? 8 : 4), g.offset, word);
    put(at + (s.is64 ? 32 : 16), g.filesz, word);
    put(at + (s.is64 ? 40 : 20), g.memsz, word);
  }
  return b;
}

const std::vector<Segment> kTwoLoads = {{1, 0, 1000, 1000}, {1, 1000, 3000, 5000}, {0x6474e551, 0, 0, 0}};

TEST(LibraryImage, TheRealEngineAndItsCuts) {
  const QByteArray whole = realEngine();
  const qsizetype loaded = testsupport::loadedPartEnd(whole);
  ASSERT_GT(loaded, 4096) << ann::AnnotationControl::libraryPath().toStdString();
  EXPECT_EQ(check(whole).fault, LibraryFault::None);
  // The section headers after the segments are no part of what is loaded; the segments are.
  struct Cut {
    qsizetype size;
    LibraryFault fault;
  };
  for (const Cut& c : {Cut{0, LibraryFault::Empty}, Cut{3, LibraryFault::CutShort}, Cut{16, LibraryFault::CutShort},
                       Cut{63, LibraryFault::CutShort}, Cut{100, LibraryFault::CutShort}, Cut{loaded / 2, LibraryFault::CutShort},
                       Cut{loaded - 1, LibraryFault::CutShort}, Cut{loaded, LibraryFault::None}}) {
    const LibraryImage image = check(whole.left(c.size));
    EXPECT_EQ(image.fault, c.fault) << c.size;
    if (c.fault == LibraryFault::CutShort) {
      EXPECT_EQ(image.size, static_cast<uint64_t>(c.size));
      EXPECT_GT(image.needed, image.size) << c.size;
    }
  }
}

TEST(LibraryImage, HeadersOfEveryWordSizeAndByteOrderAreReadAndChecked) {
  // This machine, as the engine built for it names it.
  const QByteArray engine = realEngine();
  ASSERT_GT(engine.size(), 20);
  const auto host = static_cast<uint16_t>(static_cast<uint8_t>(engine[18]) | static_cast<uint8_t>(engine[19]) << 8);
  ASSERT_NE(host, 0);
  struct Case {
    const char* what;
    ElfShape shape;
    LibraryFault fault;
  };
  const uint64_t huge = ~uint64_t(0) - 10;
  const std::vector<Case> cases = {
      {"this machine's", {true, false, 3, host, 0, kTwoLoads}, LibraryFault::None},
      {"a program", {true, false, 2, host, 0, kTwoLoads}, LibraryFault::NotLibrary},
      {"an object file", {true, false, 1, host, 0, kTwoLoads}, LibraryFault::NotLibrary},
      {"an unknown type", {true, false, 9, host, 0, kTwoLoads}, LibraryFault::Damaged},
      {"another processor", {true, false, 3, static_cast<uint16_t>(host + 1), 0, kTwoLoads}, LibraryFault::OtherMachine},
      {"32-bit", {false, false, 3, 3, 0, kTwoLoads}, LibraryFault::OtherMachine},
      {"big-endian", {true, true, 3, host, 0, kTwoLoads}, LibraryFault::OtherMachine},
      {"32-bit, big-endian, cut", {false, true, 3, 20, 0, kTwoLoads, 0, 3000}, LibraryFault::CutShort},
      {"64-bit, big-endian, cut", {true, true, 3, 21, 0, kTwoLoads, 0, 3999}, LibraryFault::CutShort},
      {"a segment past the end", {true, false, 3, host, 0, {{1, 0, 1000, 1000}, {1, 4000, 97, 97}}}, LibraryFault::CutShort},
      {"a note past the end", {true, false, 3, host, 0, {{1, 0, 1000, 1000}, {4, 5000, 32, 32}}}, LibraryFault::CutShort},
      {"a segment ending at the end", {true, false, 3, host, 0, {{1, 0, 1000, 1000}, {1, 4000, 96, 96}}}, LibraryFault::None},
      {"a segment whose end overflows", {true, false, 3, host, 0, {{1, huge, 100, 100}}}, LibraryFault::Damaged},
      {"32-bit segment ending at 4 GB", {false, false, 3, 3, 0, {{1, 0xFFFFFF00u, 0x100, 0x100}}}, LibraryFault::CutShort},
      {"less memory than file bytes", {true, false, 3, host, 0, {{1, 0, 1000, 999}}}, LibraryFault::Damaged},
      {"no loadable segment", {true, false, 3, host, 0, {{4, 0, 10, 10}}}, LibraryFault::Damaged},
      {"no program headers", {true, false, 3, host, 0, {}}, LibraryFault::Damaged},
      {"program headers of the wrong size", {true, false, 3, host, 32, kTwoLoads}, LibraryFault::Damaged},
      {"program headers past the end", {true, false, 3, host, 0, kTwoLoads, 4090}, LibraryFault::CutShort},
      {"program headers far past the end", {true, false, 3, host, 0, kTwoLoads, uint64_t(1) << 40}, LibraryFault::CutShort},
      {"program headers whose end overflows", {true, false, 3, host, 0, kTwoLoads, huge}, LibraryFault::Damaged},
  };
  for (const Case& c : cases) EXPECT_EQ(check(elf(c.shape)).fault, c.fault) << c.what;

  QByteArray badClass = elf({true, false, 3, host, 0, kTwoLoads});
  badClass[4] = 3;
  EXPECT_EQ(check(badClass).fault, LibraryFault::Damaged);
  QByteArray badOrder = elf({true, false, 3, host, 0, kTwoLoads});
  badOrder[5] = 0;
  EXPECT_EQ(check(badOrder).fault, LibraryFault::Damaged);
  EXPECT_EQ(check(QByteArray("#!/bin/sh\necho not a library\n")).fault, LibraryFault::NotElf);
  EXPECT_EQ(check(QByteArray("\x7f" "EL", 3)).fault, LibraryFault::CutShort);
}

// Through the loader's door: each damaged file is refused with its reason and nothing is mapped.
TEST(EngineLibrary, DamagedFilesAreRefusedWithTheirReasonAndTheProcessGoesOn) {
  testsupport::TempDir dir;
  const QByteArray whole = realEngine();
  ASSERT_FALSE(whole.isEmpty());
  const QString fifo = dir.file(QStringLiteral("fifo.so"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  struct Case {
    const char* name;
    std::optional<QByteArray> bytes;  // nullopt: nothing is written there
    const char* reason;
  };
  const Case cases[] = {
      {"half.so", testsupport::engineCutInHalf(), "the file is cut short (it holds "},
      {"header.so", whole.left(64), "the file is cut short (it holds 64 bytes of the "},
      {"empty.so", QByteArray(), "the file is empty"},
      {"text.so", QByteArray("not a library\n"), "the file is not a program library"},
      {"missing.so", std::nullopt, "there is no such file"},
      {"fifo.so", std::nullopt, "it is a named pipe, not a file"},
      {"", std::nullopt, "it is a folder"},
  };
  for (const Case& c : cases) {
    const QString path = dir.file(QString::fromLatin1(c.name));
    if (c.bytes) testsupport::writeFileBytes(path, *c.bytes);
    const ann::EngineLibrary& lib = ann::engineLibraryAt(path);
    EXPECT_EQ(lib.init, nullptr) << c.name;
    EXPECT_TRUE(lib.error.startsWith(QString::fromLatin1(c.reason))) << c.name << ": " << lib.error.toStdString();
  }
  // A library the loader takes but that is not the engine.
  const ann::EngineLibrary& other = ann::engineLibraryAt(QStringLiteral(LUMIVEX_PLATFORM_LIBRARY));
  EXPECT_EQ(other.init, nullptr);
  EXPECT_EQ(other.error, QStringLiteral("the file is a library, but not the annotation engine"));
  EXPECT_NE(ann::engineLibraryAt(ann::AnnotationControl::libraryPath()).init, nullptr);
}

}  // namespace
