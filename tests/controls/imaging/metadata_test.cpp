// What a file holds beside its pixels is told when it is read, for every format that can hold it:
// a page written anew does not carry it, so the save asks before a file that holds it goes.
#include "controls/imaging/codec.h"
#include "runtime/errors.h"
#include "tests/controls/imaging/fixtures.h"
#include "tests/support/metadata_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_files.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

using namespace testsupport;
using img::StoredExtras;

std::vector<uint8_t> qtWritten(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) return {};
  return {bytes.begin(), bytes.end()};
}

QImage photo() {
  QImage image(24, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) image.setPixel(x, y, qRgb(x * 10, y * 15, 90));
  return image;
}

// A 32-bit BMP with a version 5 header that carries its colour profile after the pixels.
std::vector<uint8_t> bmpWithProfile(const std::vector<uint8_t>& profile) {
  std::vector<uint8_t> v = alphaBmpV5(2, 2);
  // Colour space: embedded; the profile's place (from the header's start) and size.
  const std::size_t header = 14;
  const uint32_t at = static_cast<uint32_t>(v.size() - header);
  auto put = [&](std::size_t offset, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[header + offset + static_cast<std::size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
  };
  put(56, 0x4D424544);
  put(112, at);
  put(116, static_cast<uint32_t>(profile.size()));
  v.insert(v.end(), profile.begin(), profile.end());
  return v;
}

// A TGA with an identification field, or with a version 2 extension area naming its author.
std::vector<uint8_t> tgaWith(bool id, bool author) {
  std::vector<uint8_t> v = img::encodeTga(imgtest::pattern(4, 3, 24), false);
  if (id) {
    const std::string name = "scan 7";
    v[0] = static_cast<uint8_t>(name.size());
    v.insert(v.begin() + 18, name.begin(), name.end());
  }
  const uint32_t area = static_cast<uint32_t>(v.size());
  std::vector<uint8_t> extension(495, 0);
  extension[0] = 0xEF;
  extension[1] = 0x01;
  if (author) std::copy_n("J. Arden", 8, extension.begin() + 2);
  v.insert(v.end(), extension.begin(), extension.end());
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(area >> (8 * i)));
  v.insert(v.end(), 4, 0);
  const std::string_view signature("TRUEVISION-XFILE.\0", 18);
  v.insert(v.end(), signature.begin(), signature.end());
  return v;
}

// A CALS file of the writer's own, its notes record (the eleventh) replaced when one is given.
std::vector<uint8_t> calsWith(const std::string& notes) {
  std::vector<uint8_t> v = img::encodeCals(imgtest::pattern(16, 8, 1));
  if (!notes.empty()) {
    std::fill_n(v.begin() + 128 * 10, 128, ' ');
    std::copy(notes.begin(), notes.end(), v.begin() + 128 * 10);
  }
  return v;
}

struct Case {
  const char* what;
  std::vector<uint8_t> bytes;
  StoredExtras extras;
  const char* name = "";
};

TEST(StoredMetadata, EachFormatTellsWhatItHoldsBesideItsPixels) {
  img::SaveOptions o;
  o.format = img::kFormatJpeg;
  const std::vector<uint8_t> jpeg = img::encodeJpeg(imgtest::smoothPattern(24, 16), o);
  const std::vector<uint8_t> png = img::encodePng(imgtest::pattern(8, 6, 24), false);
  const std::vector<uint8_t> exif = exifPayload();
  QImage described = photo();
  described.setText(QStringLiteral("Description"), QStringLiteral("Harbour at dawn"));
  described.setColorSpace(QColorSpace(QColorSpace::SRgb));
  using namespace img;
  const Case cases[] = {
      // JPEG: what its segments hold, and what follows its picture.
      {"a JPEG of the program's own", jpeg, 0},
      {"EXIF", withJpegSegment(jpeg, 0xE1, exifPayload()), kExtraExif},
      {"XMP", withJpegSegment(jpeg, 0xE1, xmpPayload()), kExtraXmp},
      {"a colour profile", withJpegSegment(jpeg, 0xE2, iccPayload()), kExtraIcc},
      {"IPTC in a Photoshop block", withJpegSegment(jpeg, 0xED, photoshopPayload(true)), kExtraIptc},
      {"a Photoshop block of a resolution only", withJpegSegment(jpeg, 0xED, photoshopPayload(false)), 0},
      {"a comment", withJpegSegment(jpeg, 0xFE, bytesOf("taken from the pier")), kExtraComment},
      {"the table of further pictures", withJpegSegment(jpeg, 0xE2, mpfPayload()), kExtraMore},
      {"a second picture after the first", concat(jpeg, jpeg), kExtraMore},
      {"padding after the picture", concat(jpeg, std::vector<uint8_t>(64, 0)), 0},
      {"all of them, and CMYK", withJpegSegment(withJpegSegment(cmykJpeg(24, 16), 0xE1, exifPayload()), 0xFE, bytesOf("note")),
       static_cast<StoredExtras>(kExtraCmyk | kExtraExif | kExtraComment)},
      {"Qt's JPEG of a described picture in sRGB", qtWritten(described, "jpeg"), static_cast<StoredExtras>(kExtraIcc | kExtraComment)},
      // PNG: what its chunks hold.
      {"a PNG of the program's own", png, 0},
      {"EXIF", withPngChunk(png, "eXIf", std::vector<uint8_t>(exif.begin() + 6, exif.end())), kExtraExif},
      {"XMP", withPngChunk(png, "iTXt", concat(bytesOf(std::string_view("XML:com.adobe.xmp\0\0\0\0\0", 22)), bytesOf(kXmpPacket))),
       kExtraXmp},
      {"a text", withPngChunk(png, "tEXt", pngText("Title", "Harbour")), kExtraComment},
      {"a raw IPTC profile", withPngChunk(png, "zTXt", pngText("Raw profile type iptc", "")), kExtraIptc},
      {"the dates a writer stamps", withPngChunk(withPngChunk(png, "tEXt", pngText("date:create", "2024")), "tEXt", pngText("Software", "x")), 0},
      {"an animation", withPngChunk(png, "acTL", {0, 0, 0, 2, 0, 0, 0, 0}), kExtraMore},
      {"Qt's PNG of a described picture in sRGB", qtWritten(described, "png"), static_cast<StoredExtras>(kExtraIcc | kExtraComment)},
      // The others: comments, notes, a profile.
      {"PGM with a comment", bytesOf("P5\n# CREATOR: scanner 4\n2 1\n255\n\x10\x20"), kExtraComment, "a.pgm"},
      {"plain PBM with a comment among its bits", bytesOf("P1\n2 2\n1 0\n# fold\n0 1\n"), kExtraComment, "a.pbm"},
      {"PPM of 16 bits", deepPnm(2, 2, 3), kExtraDeepSamples, "a.ppm"},
      {"TGA with an identification", tgaWith(true, false), kExtraComment, "a.tga"},
      {"TGA whose extension names its author", tgaWith(false, true), kExtraComment, "a.tga"},
      {"TGA with a blank extension", tgaWith(false, false), 0, "a.tga"},
      {"BMP with its colour profile", bmpWithProfile(iccProfile()), static_cast<StoredExtras>(kExtraTransparency | kExtraIcc)},
      {"BMP of sRGB", alphaBmpV5(2, 2), kExtraTransparency},
      {"CALS with notes", calsWith("notes: signed by the clerk"), kExtraComment, "a.cal"},
      {"CALS of the program's own", calsWith(""), 0, "a.cal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.bytes.empty()) << "the fixture was not made";
    const img::Decoded d = img::decodeMemory(c.bytes, 1, QString::fromLatin1(c.name));
    EXPECT_EQ(d.extras, c.extras) << img::extrasWords(d.extras).toStdString();
    EXPECT_FALSE(d.bitmap.isNull());
  }
}

// Structures that end early or claim more than the file holds give what was found before them,
// and are never read past the file's end (the sanitizers watch the cut files).
TEST(StoredMetadata, DamagedStructuresAreReadNoFurtherThanTheFile) {
  img::SaveOptions o;
  o.format = img::kFormatJpeg;
  const std::vector<uint8_t> plain = img::encodeJpeg(imgtest::smoothPattern(8, 8), o);
  const std::vector<uint8_t> jpeg = withJpegSegment(withJpegSegment(plain, 0xFE, bytesOf("note")), 0xED, photoshopPayload(true));
  const std::vector<uint8_t> png = withPngChunk(img::encodePng(imgtest::pattern(8, 6, 24), false), "tEXt", pngText("Title", "x"));
  for (std::size_t cut = 0; cut <= jpeg.size(); ++cut) {
    const img::StoredExtras found = img::jpegMetadata(std::span(jpeg).first(cut));
    // Each segment counts once it is whole.
    EXPECT_EQ(found & img::kExtraIptc, cut >= 4 + photoshopPayload(true).size() + 2 ? img::kExtraIptc : 0) << cut;
  }
  for (std::size_t cut = 0; cut <= png.size(); ++cut) {
    const img::StoredExtras found = img::pngMetadata(std::span(png).first(cut));
    EXPECT_EQ(found, cut >= 33 + 12 + pngText("Title", "x").size() ? img::kExtraComment : 0) << cut;
  }
  // A Photoshop block whose first resource claims more than the segment holds (the walk stops
  // there); a segment whose length runs past the end of the file.
  std::vector<uint8_t> block = photoshopPayload(false);
  block[14 + 4 + 2 + 2] = 0x7F;  // the high byte of the resource's size
  EXPECT_EQ(img::jpegMetadata(withJpegSegment(plain, 0xED, block)), 0);
  std::vector<uint8_t> overlong = withJpegSegment(plain, 0xFE, bytesOf("note"));
  overlong[4] = 0xFF;
  EXPECT_EQ(img::jpegMetadata(overlong), 0);
}

}  // namespace
