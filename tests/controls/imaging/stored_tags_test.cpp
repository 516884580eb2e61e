// What a TIFF page holds beside its picture, through a save: an unchanged page goes into the new
// file with every tag of its directory, its EXIF and GPS directories and its strips as they are
// stored; a page coded anew keeps the tags that do not describe its old data; what no copy can
// carry is known when the file is opened. Files are made by the TIFF library (or byte by byte,
// where it writes no such page) and read back by it and by a reading of the directories alone.
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"
#include "tests/controls/imaging/fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tiff_directories.h"
#include "tests/support/tiff_pages.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace {

using testsupport::RawDirectory;
using testsupport::rawDirectory;
using testsupport::knowPrivateTag;
using testsupport::kPrivateTag;
using testsupport::TempDir;

std::vector<uint8_t> bytesMadeOf(std::size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return v;
}

// Rows of a page of w x h samples of bytesPerSample bytes each.
bool writeRows(TIFF* t, uint32_t h, std::size_t rowBytes, uint32_t seed) {
  for (uint32_t y = 0; y < h; ++y) {
    std::vector<uint8_t> row = bytesMadeOf(rowBytes, seed + y);
    if (TIFFWriteScanline(t, row.data(), y, 0) < 0) return false;
  }
  return true;
}

// A file of three pages: grey with a description; colour with XMP, IPTC, a private tag of 2 MB,
// colour tags, EXIF and GPS directories; 32-bit floating-point samples in one strip with their
// range, stamped by the software that wrote it.
bool writeTaggedFile(const QString& path) {
  TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!t) return false;
  bool ok = true;
  // Page 1.
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 40u);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 30u);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "page one");
  TIFFSetField(t, TIFFTAG_ARTIST, "the scanner");
  ok = ok && writeRows(t, 30, 40, 1) && TIFFWriteDirectory(t);
  // Page 2: its EXIF and GPS directories first, as the library writes them.
  TIFFCreateEXIFDirectory(t);
  TIFFSetField(t, EXIFTAG_EXPOSURETIME, 0.008);
  TIFFSetField(t, EXIFTAG_FNUMBER, 5.6);
  TIFFSetField(t, EXIFTAG_DATETIMEORIGINAL, "2024:05:01 10:11:12");
  const uint16_t iso[] = {200};
  TIFFSetField(t, EXIFTAG_ISOSPEEDRATINGS, 1, iso);
  const char comment[] = "ASCII\0\0\0taken in the rain";
  TIFFSetField(t, EXIFTAG_USERCOMMENT, static_cast<uint32_t>(sizeof comment - 1), comment);
  uint64_t exif = 0, gps = 0;
  ok = ok && TIFFWriteCustomDirectory(t, &exif);
  TIFFFreeDirectory(t);
  TIFFCreateGPSDirectory(t);
  const uint8_t version[] = {2, 2, 0, 0};
  TIFFSetField(t, GPSTAG_VERSIONID, version);
  TIFFSetField(t, GPSTAG_LATITUDEREF, "N");
  const double latitude[] = {52, 22, 31.5};
  TIFFSetField(t, GPSTAG_LATITUDE, latitude);
  ok = ok && TIFFWriteCustomDirectory(t, &gps);
  TIFFFreeDirectory(t);
  TIFFCreateDirectory(t);
  knowPrivateTag(t);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 40u);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 30u);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 7u);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  const float white[] = {0.3127f, 0.329f};
  const float primaries[] = {0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f};
  TIFFSetField(t, TIFFTAG_WHITEPOINT, white);
  TIFFSetField(t, TIFFTAG_PRIMARYCHROMATICITIES, primaries);
  TIFFSetField(t, TIFFTAG_COPYRIGHT, "(c) the owner");
  const std::vector<uint8_t> xmp = bytesMadeOf(3000, 7), iptc = bytesMadeOf(64, 8), big = bytesMadeOf(2 << 20, 9);
  TIFFSetField(t, TIFFTAG_XMLPACKET, static_cast<uint32_t>(xmp.size()), xmp.data());
  TIFFSetField(t, TIFFTAG_RICHTIFFIPTC, static_cast<uint32_t>(iptc.size() / 4), iptc.data());
  TIFFSetField(t, kPrivateTag, static_cast<uint32_t>(big.size()), big.data());
  TIFFSetField(t, TIFFTAG_EXIFIFD, exif);
  TIFFSetField(t, TIFFTAG_GPSIFD, gps);
  ok = ok && writeRows(t, 30, 120, 2) && TIFFWriteDirectory(t);
  // Page 3: floating-point samples in one strip larger than the library cuts for reading.
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 100u);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 100u);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 100u);
  TIFFSetField(t, TIFFTAG_SMINSAMPLEVALUE, -1.5);
  TIFFSetField(t, TIFFTAG_SMAXSAMPLEVALUE, 2.25);
  TIFFSetField(t, TIFFTAG_SOFTWARE, "a scanning tool 2.1");
  TIFFSetField(t, TIFFTAG_DATETIME, "2024:05:01 10:11:12");
  TIFFSetField(t, TIFFTAG_PAGENUMBER, 2, 3);
  std::vector<float> row(100);
  for (uint32_t y = 0; y < 100 && ok; ++y) {
    for (uint32_t x = 0; x < 100; ++x) row[x] = -1.5f + 3.75f * static_cast<float>(x + y) / 198.0f;
    ok = TIFFWriteScanline(t, row.data(), y, 0) >= 0;
  }
  ok = ok && TIFFWriteDirectory(t);
  TIFFClose(t);
  return ok;
}

// A directory without the place of its data (strips, which the new file puts elsewhere) and the
// program's layer.
RawDirectory withoutPlaces(RawDirectory d) {
  for (uint16_t tag : {273, 279, 65000}) d.erase(tag);
  return d;
}

std::vector<uint16_t> tagsOf(const RawDirectory& d) {
  std::vector<uint16_t> tags;
  for (const auto& [tag, value] : d) tags.push_back(tag);
  return tags;
}

// Page 1 edited, pages 2 and 3 unchanged: every tag of pages 2 and 3 is in the new file as it was
// stored, their sub-directories too, their strips byte for byte in as many strips; page 1, coded
// anew, keeps its texts. The library reads the values back as they were.
TEST(StoredTags, UnchangedPagesKeepEveryTagAndTheirStripsAsStored) {
  TempDir dir;
  const QString source = dir.file(QStringLiteral("source.tif")), copy = dir.file(QStringLiteral("copy.tif"));
  ASSERT_TRUE(writeTaggedFile(source));
  const img::OpenedFile opened = img::openDocumentFile(source);
  ASSERT_EQ(opened.pages, 3);
  for (const img::PageNature& n : opened.natures) EXPECT_FALSE(n.extras & img::kExtraUncopiedTags);
  // What a page coded anew takes along: pages 1 and 2 have tags beside their data, page 3 has
  // only tags that say what its data is and the stamps of the software that wrote it.
  for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ((opened.natures[p].extras & img::kExtraTiffTags) != 0, p != 2) << p + 1;
  {
    img::SaveOptions o;
    o.format = img::kFormatTiff;
    o.tiffCompression = img::kTiffLzw;
    img::FileWriter out(copy, o);
    // The page written says it holds them too, so that what is saved next knows it.
    EXPECT_TRUE(out.addPage(imgtest::grayPattern(40, 30), o, *opened.file, 1).extras & img::kExtraTiffTags);
    for (int32_t p : {2, 3}) EXPECT_NE(out.addStoredPage(*opened.file, p, opened.natures[static_cast<std::size_t>(p - 1)], {}).code, 0);
    out.commit();
  }
  for (int p : {2, 3}) {
    SCOPED_TRACE(p);
    const RawDirectory before = rawDirectory(source, p), after = rawDirectory(copy, p);
    EXPECT_EQ(tagsOf(withoutPlaces(after)), tagsOf(withoutPlaces(before)));
    EXPECT_TRUE(withoutPlaces(after) == withoutPlaces(before));
    EXPECT_EQ(after.at(279).count, before.at(279).count);
    EXPECT_TRUE(testsupport::sameStoredPage(testsupport::seeTiffPage(copy, p), testsupport::seeTiffPage(source, p)));
  }
  // Page 1 was coded anew: its texts went with it, its data is its own.
  const RawDirectory first = rawDirectory(copy, 1), was = rawDirectory(source, 1);
  EXPECT_EQ(first.at(270).value, was.at(270).value);
  EXPECT_EQ(first.at(315).value, was.at(315).value);

  // The library, reading the new file.
  // (Its strips as stored, not cut into pieces for reading.)
  TIFF* t = TIFFOpen(QFile::encodeName(copy).constData(), "rc");
  ASSERT_TRUE(t);
  knowPrivateTag(t);
  ASSERT_TRUE(TIFFSetDirectory(t, 1));
  uint32_t n = 0;
  void* data = nullptr;
  ASSERT_TRUE(TIFFGetField(t, kPrivateTag, &n, &data));
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n), bytesMadeOf(2 << 20, 9));
  uint64_t exif = 0;
  ASSERT_TRUE(TIFFGetField(t, TIFFTAG_EXIFIFD, &exif));
  ASSERT_TRUE(TIFFReadEXIFDirectory(t, exif));
  float exposure = 0;
  char* taken = nullptr;
  EXPECT_TRUE(TIFFGetField(t, EXIFTAG_EXPOSURETIME, &exposure));
  EXPECT_NEAR(exposure, 0.008f, 1e-6f);
  EXPECT_TRUE(TIFFGetField(t, EXIFTAG_DATETIMEORIGINAL, &taken));
  EXPECT_STREQ(taken, "2024:05:01 10:11:12");
  ASSERT_TRUE(TIFFSetDirectory(t, 2));
  EXPECT_EQ(TIFFNumberOfStrips(t), 1u);
  double* range = nullptr;
  TIFFSetField(t, TIFFTAG_PERSAMPLE, PERSAMPLE_MULTI);
  ASSERT_TRUE(TIFFGetField(t, TIFFTAG_SMAXSAMPLEVALUE, &range));
  EXPECT_EQ(range[0], 2.25);
  TIFFClose(t);
}

// A chain of sub-images points into its own file with data of its own: a page holding one tells
// so when its file is opened, and a save of its file counts it as lost whether the page is copied
// or written anew.
TEST(StoredTags, WhatNoCopyCarriesIsKnownWhenTheFileOpens) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("sub.tif"));
  const QByteArray strip(12, '\x40');
  testsupport::RawPageSpec page;
  page.tags = {{256, {3, {4}}}, {257, {3, {3}}}, {258, {3, {8}}}, {259, {3, {1}}}, {262, {3, {1}}},
               {273, {4, {0}}}, {277, {3, {1}}}, {278, {3, {3}}}, {279, {4, {0}}}, {330, {4, {8}}}};
  page.data = strip;
  testsupport::writeFileBytes(path, testsupport::littleTiff({page}));
  const img::OpenedFile opened = img::openDocumentFile(path);
  ASSERT_EQ(opened.natures.size(), 1u);
  EXPECT_TRUE(opened.natures[0].extras & img::kExtraUncopiedTags);
  const img::FormatEntry& tiff = *img::formatEntry(img::kFormatTiff);
  img::PageSource source;
  source.stored = true;
  source.from = &tiff;
  source.nature = opened.natures[0];
  img::WriteChoice choice;
  choice.code = img::kFormatTiff;
  const img::PageRoute r = tiff.routePage(source, choice);
  EXPECT_TRUE(r.copy);
  EXPECT_TRUE(r.loses & img::kExtraUncopiedTags);
  EXPECT_TRUE(img::extrasWords(r.loses).contains(QStringLiteral("cannot be copied")));
}

// An old-style JPEG page, made byte by byte (the library writes none): read, it is a JPEG page the
// library cannot write again, so no save copies it; it tells the quality its tables were made
// at, which an edited copy is written at again.
TEST(StoredTags, AnOldStyleJpegPageIsReadAndToldAsNotCopied) {
  TempDir dir;
  img::SaveOptions j;
  j.format = img::kFormatJpeg;
  j.jpegLuminance = img::jpegStrengthFor(70);
  const img::Bitmap picture = imgtest::grayPattern(32, 24);
  const std::vector<uint8_t> stream = img::encodeJpeg(picture, j);
  testsupport::RawPageSpec plain, old;
  plain.tags = {{256, {3, {32}}}, {257, {3, {24}}}, {258, {3, {8}}}, {259, {3, {1}}}, {262, {3, {1}}},
                {273, {4, {0}}}, {277, {3, {1}}}, {278, {3, {24}}}, {279, {4, {0}}}};
  plain.data = QByteArray(32 * 24, '\x80');
  old.tags = {{256, {3, {32}}}, {257, {3, {24}}}, {258, {3, {8}}}, {259, {3, {6}}}, {262, {3, {1}}}, {273, {4, {0}}},
              {277, {3, {1}}}, {278, {3, {24}}}, {279, {4, {0}}}, {513, {4, {0}}}, {514, {4, {0}}}};
  old.data = QByteArray(reinterpret_cast<const char*>(stream.data()), static_cast<qsizetype>(stream.size()));
  const QString path = dir.file(QStringLiteral("old.tif"));
  testsupport::writeFileBytes(path, testsupport::littleTiff({plain, old}));

  const img::OpenedFile opened = img::openDocumentFile(path);
  ASSERT_EQ(opened.pages, 2);
  const img::PageNature& n = opened.natures[1];
  EXPECT_EQ(n.code, img::kFormatTiffJpeg);
  EXPECT_TRUE(n.flags & img::kPageLossy);
  EXPECT_FALSE(n.flags & img::kPageCopyable);
  const std::optional<img::JpegWriting> own = img::storedPageWriting(*opened.file, 2);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->luminanceQuality, 70);
  // Its pixels as Qt's reader decodes the stream the page holds.
  const img::Decoded read = img::readFilePage(*opened.file, 2);
  const QImage qt = QImage::fromData(old.data);
  ASSERT_FALSE(qt.isNull());
  EXPECT_TRUE(imgtest::samePixels(read.bitmap.toGray8(), img::Bitmap::fromQImage(qt).toGray8(), 2));
  // Unchanged, it is written anew, not copied.
  const img::FormatEntry& tiff = *img::formatEntry(img::kFormatTiff);
  img::PageSource source;
  source.stored = true;
  source.from = &tiff;
  source.nature = n;
  img::WriteChoice choice;
  choice.code = img::kFormatTiff;
  const img::PageRoute r = tiff.routePage(source, choice);
  EXPECT_FALSE(r.copy);
  EXPECT_TRUE(r.approximate);
  EXPECT_EQ(tiff.optionsFor(source, choice, own).jpegLuminance, img::jpegStrengthFor(70));
}

}  // namespace
