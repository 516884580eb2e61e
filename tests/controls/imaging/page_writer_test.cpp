// Files written page by page: TIFF pages copied as they are stored, DCX files of many pages, and the
// temporary a file is written into, which nothing but its writer may take away.
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"
#include "runtime/errors.h"
#include "runtime/replacing_file.h"
#include "tests/controls/imaging/fixtures.h"

#include <QDir>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace {

using img::Bitmap;
using imgtest::pattern;
using imgtest::samePixels;
using testsupport::TempDir;

// The compressed data of every strip of a page, as the file holds it.
std::vector<std::vector<uint8_t>> rawStrips(const QString& path, int page) {
  std::vector<std::vector<uint8_t>> out;
  TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (!t) return out;
  if (TIFFSetDirectory(t, static_cast<tdir_t>(page - 1))) {
    for (tstrile_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
      std::vector<uint8_t> strip(static_cast<std::size_t>(TIFFGetStrileByteCount(t, s)));
      TIFFReadRawStrip(t, s, strip.data(), static_cast<tmsize_t>(strip.size()));
      out.push_back(std::move(strip));
    }
  }
  TIFFClose(t);
  return out;
}

struct StoredPage {
  const char* what;
  int bpp;
  int32_t compression;
  bool copied;  // goes over as it is stored
};
const StoredPage kStored[] = {
    {"group 4", 1, img::kTiffG4, true},          {"group 3 2D", 1, img::kTiffG3_2D, true},
    {"LZW colour", 24, img::kTiffLzw, true},     {"PackBits palette", 8, img::kTiffPackBits, true},
    {"Deflate", 4, img::kTiffDeflate, true},     {"uncompressed", 24, img::kTiffNone, true},
    // JPEG data needs the tables of its codec: such a page is decoded and written anew.
    {"JPEG", 24, img::kTiffJpeg, false},
};

// A page not changed goes into the new file as its file stores it: its compressed data byte for
// byte, its tags, and the layer the document gives it now in place of the one it had.
TEST(StoredPages, UnchangedPagesAreCopiedAsTheyAreStored) {
  TempDir dir;
  const QString source = dir.file(QStringLiteral("source.tif"));
  {
    img::SaveOptions o;
    o.format = img::kFormatTiff;
    img::FileWriter out(source, o);
    for (const StoredPage& p : kStored) {
      o.tiffCompression = p.compression;
      Bitmap b = p.bpp == 24 && p.compression == img::kTiffJpeg ? imgtest::smoothPattern(64, 40) : pattern(64, 40, p.bpp);
      b.annotation = {1, 2, 3};
      out.addPage(b, o);
    }
    out.commit();
  }
  const QString copy = dir.file(QStringLiteral("copy.tif"));
  img::SaveOptions o;
  o.format = img::kFormatTiff;
  img::FileWriter out(copy, o);
  const std::vector<uint8_t> layer = {9, 8, 7, 6};
  for (int i = 0; i < static_cast<int>(std::size(kStored)); ++i) {
    const StoredPage& p = kStored[i];
    o.tiffCompression = -1;
    const int32_t kept = out.addStoredPage(source, i + 1, layer, o);
    EXPECT_EQ(kept, p.copied ? p.compression : -1) << p.what;
    if (kept < 0) {
      img::Decoded d = img::readFilePage(source, i + 1);
      d.bitmap.annotation = layer;
      o.tiffCompression = p.compression;
      out.addPage(d.bitmap, o);
    }
  }
  out.commit();
  for (int i = 0; i < static_cast<int>(std::size(kStored)); ++i) {
    const StoredPage& p = kStored[i];
    SCOPED_TRACE(p.what);
    const img::Decoded before = img::readFilePage(source, i + 1), after = img::readFilePage(copy, i + 1);
    EXPECT_EQ(after.format, before.format);
    EXPECT_EQ(after.bitmap.annotation, layer);
    EXPECT_EQ(after.bitmap.resolutionX, before.bitmap.resolutionX);
    if (p.copied) {
      EXPECT_TRUE(samePixels(before.bitmap, after.bitmap));
      EXPECT_EQ(rawStrips(copy, i + 1), rawStrips(source, i + 1));
    } else {
      EXPECT_TRUE(samePixels(before.bitmap, after.bitmap, 24));
    }
  }
}

// A page stored with another compression than the one it must have is not copied.
TEST(StoredPages, APageOfAnotherCompressionIsNotCopied) {
  TempDir dir;
  const QString source = dir.file(QStringLiteral("fax.tif"));
  img::SaveOptions o;
  o.format = img::kFormatTiff;
  o.tiffCompression = img::kTiffG4;
  img::writeFile(source, pattern(64, 40, 1), o);
  img::FileWriter out(dir.file(QStringLiteral("out.tif")), o);
  o.tiffCompression = img::kTiffLzw;
  EXPECT_EQ(out.addStoredPage(source, 1, {}, o), -1);
  o.tiffCompression = img::kTiffG4;
  EXPECT_EQ(out.addStoredPage(source, 1, {}, o), img::kTiffG4);
  out.commit();
  EXPECT_EQ(img::filePageCount(dir.file(QStringLiteral("out.tif"))), 1);
}

// Formats other than TIFF decode every page: they take nothing as it is stored.
TEST(StoredPages, OtherFormatsTakeNoStoredPage) {
  TempDir dir;
  const QString source = dir.file(QStringLiteral("a.tif"));
  img::SaveOptions o;
  o.format = img::kFormatTiff;
  img::writeFile(source, pattern(16, 8, 24), o);
  for (int16_t format : {img::kFormatDcx, img::kFormatPng, img::kFormatBmp}) {
    o.format = format;
    img::FileWriter out(dir.file(QStringLiteral("out")), o);
    EXPECT_EQ(out.addStoredPage(source, 1, {}, o), -1) << format;
  }
}

// A DCX is written with its page table at the end: every page reads back, in order; a file of more
// pages than a DCX holds is refused at the page that would not fit, leaving nothing behind.
TEST(DcxWriter, WritesEveryPageOnceAndRefusesMoreThanItHolds) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("pages.dcx"));
  img::SaveOptions o;
  o.format = img::kFormatDcx;
  {
    img::FileWriter out(path, o);
    for (int i = 0; i < 5; ++i) out.addPage(pattern(20 + i, 10, i % 2 ? 8 : 1), o);
    out.commit();
  }
  ASSERT_EQ(img::filePageCount(path), 5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(samePixels(img::readFilePage(path, i + 1).bitmap, pattern(20 + i, 10, i % 2 ? 8 : 1))) << i;
  const QString full = dir.file(QStringLiteral("full.dcx"));
  {
    img::FileWriter out(full, o);
    const Bitmap small = pattern(4, 2, 1);
    for (int i = 0; i < img::kDcxMaxPages; ++i) out.addPage(small, o);
    try {
      out.addPage(small, o);
      ADD_FAILURE() << "page 1,024 was taken";
    } catch (const rt::RuntimeError& e) {
      EXPECT_TRUE(e.Description().contains(QStringLiteral("at most 1023 pages"))) << e.Description().toStdString();
    }
  }
  EXPECT_FALSE(QFile::exists(full));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pages.dcx"});
}

// The temporary a file is written into stays its writer's until the rename: another program's sweep
// of left-overs passes it by, and one taken away by force fails the write and leaves the target.
TEST(FileWriter, TheTemporaryBeingWrittenIsNotSweptAndItsLossFailsTheWrite) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("doc.tif"));
  img::SaveOptions o;
  o.format = img::kFormatTiff;
  img::writeFile(path, pattern(16, 8, 24), o);
  {
    img::FileWriter out(path, o);
    out.addPage(pattern(30, 8, 24), o);
    rt::removeStaleSaveTemps(dir.path());
    out.addPage(pattern(31, 8, 24), o);
    out.commit();
  }
  EXPECT_EQ(img::filePageCount(path), 2);
  img::FileWriter out(path, o);
  out.addPage(pattern(40, 8, 24), o);
  for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
    if (rt::isSaveTempName(name)) QFile::remove(dir.file(name));
  out.addPage(pattern(41, 8, 24), o);
  try {
    out.commit();
    ADD_FAILURE() << "a write whose file was taken away succeeded";
  } catch (const rt::RuntimeError& e) {
    EXPECT_TRUE(e.Description().contains(QStringLiteral("removed by another program"))) << e.Description().toStdString();
    EXPECT_TRUE(e.Description().contains(path)) << e.Description().toStdString();
  }
  EXPECT_EQ(img::filePageCount(path), 2);
}

}  // namespace
