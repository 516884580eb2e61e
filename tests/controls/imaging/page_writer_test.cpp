// Files written page by page: TIFF pages copied as they are stored, DCX files of many pages, and the
// temporary a file is written into, which nothing but its writer may take away.
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"
#include "runtime/errors.h"
#include "runtime/replacing_file.h"
#include "tests/controls/imaging/fixtures.h"
#include "tests/support/tiff_pages.h"

#include <QDir>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace {

using img::Bitmap;
using imgtest::pattern;
using imgtest::samePixels;
using testsupport::TempDir;

using testsupport::TiffPageSpec;

// Pages of every kind a TIFF file may hold, made by the TIFF library itself.
const TiffPageSpec kKinds[] = {
    {.what = "group 4", .bitsPerSample = 1, .samplesPerPixel = 1, .photometric = PHOTOMETRIC_MINISWHITE,
     .compression = COMPRESSION_CCITTFAX4},
    {.what = "LZW colour", .seed = 2},
    {.what = "16-bit colour", .bitsPerSample = 16, .seed = 3},
    {.what = "16-bit grey, Deflate", .bitsPerSample = 16, .samplesPerPixel = 1, .photometric = PHOTOMETRIC_MINISBLACK,
     .compression = COMPRESSION_ADOBE_DEFLATE},
    {.what = "colour with alpha", .samplesPerPixel = 4, .extraSamples = 1, .seed = 5},
    {.what = "CMYK", .samplesPerPixel = 4, .photometric = PHOTOMETRIC_SEPARATED, .compression = COMPRESSION_PACKBITS},
    {.what = "JPEG, colour sampled 2x2", .compression = COMPRESSION_JPEG, .subsampleAcross = 2, .subsampleDown = 2},
    {.what = "JPEG, colour at full resolution", .compression = COMPRESSION_JPEG, .jpegQuality = 80},
    {.what = "tiled grey", .samplesPerPixel = 1, .photometric = PHOTOMETRIC_MINISBLACK, .tiled = true},
    {.what = "colour in separate planes", .compression = COMPRESSION_NONE, .separatePlanes = true},
};

// A page not changed goes into the new file as its file stores it, whatever it holds: its stored
// data byte for byte, the tags that say what that data is, and the layer the document gives it now
// in place of the one it had. The TIFF library, reading both files, sees the same pages.
TEST(StoredPages, PagesOfEveryKindAreCopiedAsTheyAreStored) {
  TempDir dir;
  const QString source = dir.file(QStringLiteral("source.tif"));
  ASSERT_TRUE(testsupport::writeTiffPages(source, {std::begin(kKinds), std::end(kKinds)}));
  const img::HeldFilePtr held = img::HeldFile::open(source);
  const img::OpenedFile opened = img::openDocumentFile(source);
  ASSERT_EQ(opened.natures.size(), std::size(kKinds));
  const QString copy = dir.file(QStringLiteral("copy.tif"));
  img::SaveOptions o;
  o.format = img::kFormatTiff;
  img::FileWriter out(copy, o);
  const std::vector<uint8_t> layer = {9, 8, 7, 6};
  for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i) {
    const img::PageNature copied = out.addStoredPage(*held, i + 1, opened.natures[static_cast<std::size_t>(i)], layer);
    EXPECT_EQ(copied.code, opened.natures[static_cast<std::size_t>(i)].code) << kKinds[i].what;
  }
  out.commit();
  ASSERT_EQ(testsupport::tiffPageCount(copy), static_cast<int>(std::size(kKinds)));
  for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i) {
    SCOPED_TRACE(kKinds[i].what);
    const testsupport::TiffPageSeen before = testsupport::seeTiffPage(source, i + 1), after = testsupport::seeTiffPage(copy, i + 1);
    EXPECT_TRUE(testsupport::sameStoredPage(after, before));
    EXPECT_EQ(after.annotation, layer);
    EXPECT_FALSE(before.rgba.empty());
  }
}

// Samples of more than 8 bits are stored in their file's byte order: such a page goes over only
// into a file of the same order, and is left to the caller (to decode, after its question) else.
TEST(StoredPages, DeepSamplesGoOverOnlyWithinOneByteOrder) {
  TempDir dir;
  const QString big = dir.file(QStringLiteral("big.tif"));
  ASSERT_TRUE(testsupport::writeTiffPages(big, {kKinds[0], kKinds[2]}, true));
  const img::OpenedFile opened = img::openDocumentFile(big);
  EXPECT_EQ(opened.tiffByteOrder, 1);
  ASSERT_EQ(opened.natures.size(), 2u);
  EXPECT_TRUE(opened.natures[1].extras & img::kExtraDeepSamples);
  EXPECT_TRUE(opened.natures[1].flags & img::kPageBigEndian);
  for (const int order : {0, 1}) {
    img::SaveOptions o;
    o.format = img::kFormatTiff;
    o.tiffByteOrder = order;
    const QString copy = dir.file(QStringLiteral("copy%1.tif").arg(order));
    img::FileWriter out(copy, o);
    EXPECT_NE(out.addStoredPage(*opened.file, 1, opened.natures[0], {}).code, img::kFormatNone) << order;
    EXPECT_EQ(out.addStoredPage(*opened.file, 2, opened.natures[1], {}).code != img::kFormatNone, order == 1) << order;
  }
}

// Formats of several pages but TIFF decode every page; a format of one page takes a file of its
// own format as it is, byte for byte, and nothing else.
TEST(StoredPages, OtherFormatsCopyOnlyAWholeFileOfTheirOwn) {
  TempDir dir;
  const QString tiff = dir.file(QStringLiteral("a.tif"));
  const QString jpeg = dir.file(QStringLiteral("a.jpg"));
  img::SaveOptions o;
  o.format = img::kFormatTiff;
  img::writeFile(tiff, pattern(16, 8, 24), o);
  o.format = img::kFormatJpeg;
  img::writeFile(jpeg, imgtest::smoothPattern(32, 24), o);
  const img::OpenedFile fromTiff = img::openDocumentFile(tiff), fromJpeg = img::openDocumentFile(jpeg);
  for (int16_t format : {img::kFormatDcx, img::kFormatPng, img::kFormatBmp, img::kFormatJpeg}) {
    o.format = format;
    img::FileWriter out(dir.file(QStringLiteral("out")), o);
    EXPECT_EQ(out.addStoredPage(*fromTiff.file, 1, fromTiff.natures[0], {}).code, img::kFormatNone) << format;
  }
  const QString again = dir.file(QStringLiteral("again.jpg"));
  {
    img::FileWriter out(again, o);
    EXPECT_EQ(out.addStoredPage(*fromJpeg.file, 1, fromJpeg.natures[0], {}).code, img::kFormatJpeg);
    out.commit();
  }
  QFile a(jpeg), b(again);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), b.readAll());
}

// How a TIFF page is written is its format's rule: an unchanged page goes over unless every page is
// to take a compression it lacks; a page written anew takes the compression chosen for the
// document, else its own, else the document's kind, given way to one that holds its pixels where
// it cannot (fax codes hold black and white only, JPEG greys and colours). The compression is read
// back by the TIFF library.
TEST(TiffPageRules, EveryPageGetsACompressionThatHoldsIt) {
  const img::FormatEntry& tiff = *img::formatEntry(img::kFormatTiff);
  struct Case {
    int32_t chosen;   // -1: none chosen
    int16_t docCode;  // what the document is written as
    int bpp;          // of the page: 1 black and white, 4 palette, 8 grey, 24 colour
    int32_t own;      // the stored page's compression; -1: a page of its own
    bool stored;      // unchanged
    bool copied;
    uint16_t expected;
  } cases[] = {
      // A page read with a compression keeps it, copied when unchanged.
      {-1, img::kFormatTiffG4, 1, img::kTiffG4, true, true, COMPRESSION_CCITTFAX4},
      {-1, img::kFormatTiffG4, 1, img::kTiffG4, false, false, COMPRESSION_CCITTFAX4},
      {-1, img::kFormatTiffG4, 24, img::kTiffLzw, false, false, COMPRESSION_LZW},
      {-1, img::kFormatTiff, 24, img::kTiffJpeg, false, false, COMPRESSION_JPEG},
      // A page of its own takes the document's kind; a fax compression holds black and white only.
      {-1, img::kFormatTiffG4, 1, -1, false, false, COMPRESSION_CCITTFAX4},
      {-1, img::kFormatTiffG4, 24, -1, false, false, COMPRESSION_LZW},
      {-1, img::kFormatTiffG3, 8, -1, false, false, COMPRESSION_LZW},
      {-1, img::kFormatPng, 24, -1, false, false, COMPRESSION_NONE},
      // A chosen compression goes to every page it holds, whatever the page had; a page that has it
      // already goes over as it is.
      {img::kTiffPackBits, img::kFormatTiff, 1, img::kTiffG4, true, false, COMPRESSION_PACKBITS},
      {img::kTiffG4, img::kFormatTiff, 1, img::kTiffG4, true, true, COMPRESSION_CCITTFAX4},
      {img::kTiffG4, img::kFormatTiff, 1, img::kTiffLzw, false, false, COMPRESSION_CCITTFAX4},
      {img::kTiffG4, img::kFormatTiff, 4, img::kTiffNone, false, false, COMPRESSION_LZW},
      // JPEG holds greys and colour; pages of few colours keep them exactly.
      {img::kTiffJpeg, img::kFormatTiff, 24, -1, false, false, COMPRESSION_JPEG},
      {img::kTiffJpeg, img::kFormatTiff, 8, -1, false, false, COMPRESSION_JPEG},
      {img::kTiffJpeg, img::kFormatTiff, 1, -1, false, false, COMPRESSION_CCITTFAX4},
      {img::kTiffJpeg, img::kFormatTiff, 4, -1, false, false, COMPRESSION_LZW},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "chosen " << c.chosen << ", document " << c.docCode << ", " << c.bpp << " bits, own " << c.own);
    img::WriteChoice choice;
    choice.code = c.docCode;
    choice.compressionChosen = c.chosen >= 0;
    choice.options.tiffCompression = std::max(c.chosen, 0);
    img::PageSource page;
    page.stored = c.stored;
    if (c.own >= 0) {
      page.from = &tiff;
      page.nature = {img::tiffFormatFor(static_cast<img::TiffCompression>(c.own)), 0, img::kPageCopyable};
    }
    EXPECT_EQ(tiff.routePage(page, choice).copy, c.copied);
    if (c.copied) continue;
    const QString path = dir.file(QStringLiteral("page.tif"));
    img::SaveOptions o = tiff.optionsFor(page, choice, std::nullopt);
    img::FileWriter out(path, o);
    const img::Bitmap picture = c.bpp == 8 ? imgtest::grayPattern(20, 10) : pattern(20, 10, c.bpp);
    out.addPage(picture, o);
    out.commit();
    EXPECT_EQ(testsupport::seeTiffPage(path, 1).compression, c.expected);
  }
}

// An edited JPEG page is written again as finely as it was, its colour sampled as before.
TEST(TiffPageRules, AnEditedJpegPageKeepsItsQualityAndSampling) {
  TempDir dir;
  const QString source = dir.file(QStringLiteral("jpeg.tif"));
  TiffPageSpec full = kKinds[7];
  ASSERT_TRUE(testsupport::writeTiffPages(source, {kKinds[0], full}));
  const img::OpenedFile opened = img::openDocumentFile(source);
  const std::optional<img::JpegWriting> own = img::storedPageWriting(*opened.file, 2);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->luminanceQuality, 80);
  EXPECT_EQ(own->subSampling, 0);
  const img::FormatEntry& tiff = *img::formatEntry(img::kFormatTiff);
  img::PageSource page;
  page.from = &tiff;
  page.nature = opened.natures[1];
  img::WriteChoice choice;
  choice.code = img::kFormatTiffG4;
  const img::SaveOptions o = tiff.optionsFor(page, choice, own);
  EXPECT_EQ(o.tiffCompression, img::kTiffJpeg);
  const QString path = dir.file(QStringLiteral("edited.tif"));
  img::FileWriter out(path, o);
  out.addPage(img::readFilePage(*opened.file, 2).bitmap, o);
  out.commit();
  const testsupport::TiffPageSeen seen = testsupport::seeTiffPage(path, 1);
  EXPECT_EQ(seen.compression, COMPRESSION_JPEG);
  EXPECT_EQ(seen.subsampleAcross, 1);
  EXPECT_EQ(seen.subsampleDown, 1);
  const std::optional<img::JpegWriting> again = img::storedPageWriting(*img::HeldFile::open(path), 1);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->luminanceQuality, 80);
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
