// Damaged inputs: every decoder gives a clear error and never reads or writes out of bounds (the
// sanitizer build runs these too).
#include "controls/imaging/codec.h"
#include "runtime/errors.h"
#include "tests/controls/imaging/fixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <tiffio.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace img;
using imgtest::pattern;

namespace {
std::vector<uint8_t> bmpOf(int bpp) { return encodeBmp(pattern(33, 17, bpp)); }

void expectDamaged(std::span<const uint8_t> data, const char* what) {
  try {
    (void)decodeMemory(data, 1);
    ADD_FAILURE() << what << ": no error";
  } catch (const rt::RuntimeError& e) {
    EXPECT_FALSE(e.Description().isEmpty()) << what;
  }
}

void put32(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}
}  // namespace

TEST(DamagedBmp, EveryTruncationFailsCleanly) {
  for (int bpp : {1, 4, 8, 24}) {
    const auto full = bmpOf(bpp);
    for (std::size_t n = 0; n < full.size(); n += (n < 80 ? 1 : 37)) {
      const std::string what = "bpp " + std::to_string(bpp) + " cut at " + std::to_string(n);
      expectDamaged(std::span<const uint8_t>(full.data(), n), what.c_str());
    }
  }
}

TEST(DamagedBmp, HeaderFields) {
  auto base = bmpOf(8);
  struct Case {
    std::size_t at;
    uint32_t value;
    const char* what;
  };
  for (Case c : {Case{18, 0x7FFFFFFF, "huge width"}, Case{22, 0x7FFFFFFF, "huge height"}, Case{18, 0, "zero width"},
                 Case{22, 0x80000000, "minimum height"}, Case{28, 7, "bad depth"}, Case{30, 9, "bad compression"},
                 Case{46, 100000, "palette count"}, Case{10, 0xFFFFFF00, "pixel offset"}, Case{14, 9, "header size"},
                 Case{18, 60000, "width past the data"}}) {
    auto v = base;
    if (c.at == 28) v[28] = static_cast<uint8_t>(c.value);
    else put32(v, c.at, c.value);
    expectDamaged(v, c.what);
  }
}

TEST(DamagedBmp, RleRunsPastTheEndStayInside) {
  // RLE8 with runs and deltas far beyond the picture: decoded without writing outside.
  std::vector<uint8_t> v = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const uint32_t off = 14 + 40 + 8;
  put32(v, 10, off);
  std::vector<uint8_t> h(40, 0);
  put32(h, 0, 40);
  put32(h, 4, 5);
  put32(h, 8, 3);
  h[12] = 1;
  h[14] = 8;
  put32(h, 16, 1);
  put32(h, 32, 2);
  v.insert(v.end(), h.begin(), h.end());
  for (uint8_t x : {0, 0, 0, 0, 255, 255, 255, 0}) v.push_back(x);
  for (uint8_t x : {255, 1, 0, 2, 250, 250, 255, 1, 0, 255, 7}) v.push_back(x);  // absolute run cut short
  Bitmap b = decodeBmp(v);
  EXPECT_EQ(b.width(), 5);
  EXPECT_EQ(b.index(0, 2), 1u);
}

TEST(DamagedTiff, TruncatedAndGarbage) {
  std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0};
  expectDamaged(t, "tiff with cut directory");
  std::vector<uint8_t> g = {'M', 'M', 0, 42, 0xFF, 0xFF, 0xFF, 0xFF};
  expectDamaged(g, "tiff with bad offset");
}

// A fax page whose strip holds less data than its rows need (the strip's byte count agrees with
// the file, so nothing is cut from the reader's point of view) is refused, not shown with blank rows
// where the data ran out.
TEST(DamagedTiff, AFaxStripWhoseDataBreaksOffIsRefusedWithItsRow) {
  testsupport::TempDir dir;
  const Bitmap page = pattern(203, 64, 1);
  struct Case {
    uint16_t compression;
    uint32_t group3Options;
    const char* name;
  };
  for (const Case& c : {Case{COMPRESSION_CCITTFAX4, 0, "group 4"}, Case{COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, "group 3, 2D"},
                        Case{COMPRESSION_CCITTFAX3, 0, "group 3"}, Case{COMPRESSION_CCITTRLE, 0, "run length"}}) {
    SCOPED_TRACE(c.name);
    // The page in strips of 16 rows, then the same strips again with the third cut in half.
    const QString whole = dir.file(QStringLiteral("whole.tif")), cut = dir.file(QStringLiteral("cut.tif"));
    auto open = [&](const QString& path) {
      TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
      TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 203u);
      TIFFSetField(t, TIFFTAG_IMAGELENGTH, 64u);
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
      TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
      if (c.compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, c.group3Options);
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16u);
      return t;
    };
    TIFF* t = open(whole);
    ASSERT_NE(t, nullptr);
    for (uint32_t y = 0; y < 64; ++y) {
      std::vector<uint8_t> row(page.row(static_cast<int32_t>(y)), page.row(static_cast<int32_t>(y)) + 26);
      ASSERT_GE(TIFFWriteScanline(t, row.data(), y, 0), 0);
    }
    TIFFClose(t);
    std::vector<std::vector<uint8_t>> strips;
    t = TIFFOpen(QFile::encodeName(whole).constData(), "r");
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
      std::vector<uint8_t> raw(static_cast<std::size_t>(TIFFRawStripSize(t, s)));
      TIFFReadRawStrip(t, s, raw.data(), static_cast<tmsize_t>(raw.size()));
      strips.push_back(std::move(raw));
    }
    TIFFClose(t);
    ASSERT_EQ(strips.size(), 4u);
    EXPECT_TRUE(imgtest::samePixels(readFilePage(whole, 1).bitmap, page));
    t = open(cut);
    for (uint32_t s = 0; s < 4; ++s) {
      const std::size_t keep = s == 2 ? strips[s].size() / 2 : strips[s].size();
      TIFFWriteRawStrip(t, s, strips[s].data(), static_cast<tmsize_t>(keep));
    }
    TIFFClose(t);
    try {
      (void)readFilePage(cut, 1);
      ADD_FAILURE() << "the page was shown";
    } catch (const rt::RuntimeError& e) {
      EXPECT_EQ(e.Number(), kErrDamaged) << e.what();
      // The third strip holds rows 33 to 48; its data reaches at most row 47.
      if (c.compression == COMPRESSION_CCITTFAX4) {
        EXPECT_TRUE(e.Description().contains(QRegularExpression(QStringLiteral("breaks off at row (3[3-9]|4[0-7]) of 64"))))
            << e.what();
      }
    }
  }
}

TEST(Damaged, UnknownBytes) {
  std::vector<uint8_t> junk(64, 0x5A);
  expectDamaged(junk, "junk");
  expectDamaged({}, "empty");
}

// ---- every decoder ----------------------------------------------------------------------------

namespace {
struct Sample {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Sample> samples() {
  SaveOptions jpg;
  jpg.jpegProgressive = true;
  return {
      {"bmp8", encodeBmp(pattern(19, 7, 8))},
      {"pcx1", encodePcx(pattern(19, 7, 1))},
      {"pcx4", encodePcx(pattern(19, 7, 4))},
      {"pcx8", encodePcx(pattern(19, 7, 8))},
      {"pcx24", encodePcx(pattern(19, 7, 24))},
      {"dcx", encodeDcx({encodePcx(pattern(9, 5, 8)), encodePcx(pattern(6, 4, 24))})},
      {"tga8", encodeTga(pattern(19, 7, 8), false)},
      {"tga24rle", encodeTga(pattern(19, 7, 24), true)},
      {"tga8rle", encodeTga(pattern(19, 7, 8), true)},
      {"pbm", encodePnm(pattern(19, 7, 1), kFormatPbm, false)},
      {"pgma", encodePnm(imgtest::grayPattern(19, 7), kFormatPgm, true)},
      {"ppm", encodePnm(pattern(19, 7, 24), kFormatPpm, false)},
      {"png8", encodePng(pattern(19, 7, 8), false)},
      {"png24i", encodePng(pattern(19, 7, 24), true)},
      {"jpg", encodeJpeg(imgtest::smoothPattern(19, 7), jpg)},
  };
}

// Decodes every page; only the control's error may come out.
void decodeAll(std::span<const uint8_t> data) {
  try {
    const int32_t pages = pageCountMemory(data);
    for (int32_t p = 1; p <= std::min(pages, 4); ++p) (void)decodeMemory(data, p);
  } catch (const rt::RuntimeError&) {
  }
}
}  // namespace

TEST(Damaged, TruncationsOfEveryFormatFailCleanly) {
  for (const Sample& s : samples()) {
    ASSERT_NO_THROW(decodeAll(s.bytes)) << s.name;
    // Every strict prefix is refused, except where the tail is optional: the PCX 256-colour
    // palette is looked for, not required, and the end marker of a JPEG may be missing.
    const std::string name = s.name;
    const std::size_t optionalTail = name == "pcx8" || name == "dcx" ? 769 : name == "jpg" ? 2 : 0;
    for (std::size_t n = 0; n + 1 < s.bytes.size(); n += (n < 64 ? 1 : 17)) {
      std::span<const uint8_t> part(s.bytes.data(), n);
      if (n + optionalTail >= s.bytes.size()) {
        decodeAll(part);
        continue;
      }
      try {
        (void)decodeMemory(part, pageCountMemory(part));
        ADD_FAILURE() << name << " cut at " << n << " decoded";
      } catch (const rt::RuntimeError&) {
      }
    }
  }
}

// A DCX on disk is read through its page table, a page at a time: cut or flipped anywhere, a file
// gives each page, or refuses it, just as its bytes do in memory.
TEST(Damaged, DcxFilesOnDiskReadAsTheirBytes) {
  testsupport::TempDir dir;
  const QString path = dir.file(QStringLiteral("pages.dcx"));
  const std::vector<uint8_t> whole = encodeDcx({encodePcx(pattern(9, 5, 8)), encodePcx(pattern(6, 4, 24)), encodePcx(pattern(7, 3, 1))});
  uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<std::vector<uint8_t>> variants;
  for (std::size_t n = 4; n <= whole.size(); n += 7) variants.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> v = whole;
    v[next() % 24] = static_cast<uint8_t>(next() >> 13);
    variants.push_back(std::move(v));
  }
  for (const std::vector<uint8_t>& v : variants) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(v.data()), static_cast<qint64>(v.size()));
    f.close();
    for (int32_t page = 1; page <= 3; ++page) {
      std::optional<Bitmap> inMemory, onDisk;
      try {
        inMemory = decodeMemory(v, page).bitmap;
      } catch (const rt::RuntimeError&) {
      }
      try {
        onDisk = readFilePage(path, page).bitmap;
      } catch (const rt::RuntimeError&) {
      }
      ASSERT_EQ(inMemory.has_value(), onDisk.has_value()) << v.size() << " bytes, page " << page;
      if (inMemory) {
        EXPECT_TRUE(imgtest::samePixels(*inMemory, *onDisk));
      }
    }
  }
}

TEST(Damaged, FlippedBytesNeverCrash) {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (const Sample& s : samples()) {
    for (int round = 0; round < 150; ++round) {
      std::vector<uint8_t> v = s.bytes;
      const int flips = 1 + static_cast<int>(next() % 4);
      for (int i = 0; i < flips; ++i) {
        // Bias towards the header, where sizes and counts live.
        const std::size_t at = (next() % 3 == 0) ? next() % v.size() : next() % std::min<std::size_t>(v.size(), 40);
        v[at] = static_cast<uint8_t>(next() >> 13);
      }
      decodeAll(v);
    }
  }
}

TEST(Damaged, HugeSizesAreRefusedBeforeAllocation) {
  const std::vector<std::vector<uint8_t>> cases = {
      // PCX claiming 65535 x 65535 at 24 bits with a few bytes of data.
      [] {
        std::vector<uint8_t> v(140, 0);
        v[0] = 0x0A; v[1] = 5; v[2] = 1; v[3] = 8;
        v[8] = 0xFF; v[9] = 0xFF; v[10] = 0xFF; v[11] = 0xFF;
        v[65] = 3; v[66] = 0; v[67] = 1;
        return v;
      }(),
      // PPM with a size far beyond its data.
      [] { std::string s = "P6\n60000 60000\n255\n\x01\x02"; return std::vector<uint8_t>(s.begin(), s.end()); }(),
      // Plain PGM with a size beyond its text.
      [] { std::string s = "P2 100 100 255 1 2 3"; return std::vector<uint8_t>(s.begin(), s.end()); }(),
      // TGA RLE 65535 x 65535 with one packet.
      [] {
        std::vector<uint8_t> v(18, 0);
        v[2] = 10; v[12] = 0xFF; v[13] = 0xFF; v[14] = 0xFF; v[15] = 0xFF; v[16] = 24;
        v.push_back(0xFF); v.push_back(1); v.push_back(2); v.push_back(3);
        return v;
      }(),
      // DCX whose page offset points past the end.
      [] { return std::vector<uint8_t>{0xB1, 0x68, 0xDE, 0x3A, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}; }(),
      // PNM values beyond the maximum.
      [] { std::string s = "P2 1 1 99999999999"; return std::vector<uint8_t>(s.begin(), s.end()); }(),
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    try {
      (void)decodeMemory(cases[i], 1, i == 3 ? QStringLiteral("x.tga") : QString());
      ADD_FAILURE() << "case " << i << " decoded";
    } catch (const rt::RuntimeError& e) {
      EXPECT_TRUE(e.Number() == kErrDamaged || e.Number() == kErrUnsupported || e.Number() == kErrBadPage) << i;
    }
  }
}

TEST(Damaged, BadPalettesAreHandled) {
  // TGA colour map with an index range beyond 256 entries and PCX 8-bit without its palette.
  std::vector<uint8_t> tga(18, 0);
  tga[1] = 1; tga[2] = 1; tga[3] = 0xF0; tga[5] = 0x20; tga[7] = 24; tga[12] = 2; tga[14] = 1; tga[16] = 8;
  for (int i = 0; i < 0x20 * 3; ++i) tga.push_back(static_cast<uint8_t>(i));
  tga.push_back(5);
  tga.push_back(250);
  Bitmap b = decodeTga(tga);
  EXPECT_EQ(b.pixel(0, 0), qRgb(0, 0, 0));  // unmapped index shows black
  std::vector<uint8_t> pcx = encodePcx(pattern(9, 3, 8));
  pcx.erase(pcx.end() - 769, pcx.end());  // the palette at its end
  EXPECT_TRUE(decodePcx(pcx).isGray());
}
