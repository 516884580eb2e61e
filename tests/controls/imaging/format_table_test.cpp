// The formats' entries: every code in one of them, the file dialogs' filters built from them, and
// the names the control's messages use.
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"
#include "runtime/errors.h"
#include "tests/controls/imaging/fixtures.h"

#include <QDir>
#include <gtest/gtest.h>
#include <string_view>

namespace {

TEST(FormatTable, EveryCodeBelongsToOneEntryAndUnknownCodesToNone) {
  for (int code : {-1, 0, 3, 29, 36, 999}) {
    EXPECT_EQ(img::formatEntry(code), nullptr) << code;
    EXPECT_EQ(img::formatDescription(code), QStringLiteral("Unknown Format")) << code;
    EXPECT_EQ(img::saveFormatFor(code, 1), 0) << code;
  }
  int known = 0;
  for (const img::FormatEntry* e : img::formatEntries()) {
    for (const img::CodeRow& r : e->codes) {
      ++known;
      EXPECT_EQ(img::formatEntry(r.code), e) << r.code;
      // A format that can only be read is saved as TIFF; a TIFF kind is multi-page, saved as TIFF,
      // and its compression gives its code back.
      if (e->readOnly) {
        EXPECT_EQ(img::saveFormatFor(r.code, 1), img::kFormatTiff) << r.code;
      }
      if (img::isTiffFormat(r.code)) {
        EXPECT_TRUE(img::isMultiPageCode(r.code)) << r.code;
        EXPECT_EQ(img::tiffFormatFor(static_cast<img::TiffCompression>(img::codeCompression(r.code))), r.code) << r.code;
      } else {
        // A code of no TIFF kind stands for no compression at all.
        EXPECT_EQ(img::codeCompression(r.code), -1) << r.code;
      }
    }
    // What a format writes, it reads; a format written may hold several pages only through a
    // writer that takes them.
    if (e->written()) {
      EXPECT_TRUE(e->readable()) << e->name;
    }
  }
  EXPECT_EQ(known, 33);
}

// The files offered wherever the program offers files are those of the formats it reads, by every
// extension such a file goes by and in any case; formats it cannot read (GIF, WMF, WPG, PIC) are
// left out.
TEST(FormatTable, TheOfferedFilesAreThoseOfTheFormatsItReads) {
  const QString filter = img::openDialogFilter();
  ASSERT_TRUE(filter.startsWith(QStringLiteral("Image Files|")));
  // Every file, with an extension or not.
  ASSERT_TRUE(filter.endsWith(QStringLiteral("|All Files|*")));
  const QStringList openPatterns = filter.section(QLatin1Char('|'), 1, 1).split(QLatin1Char(';'));
  const QStringList browse = img::browsePatterns().split(QLatin1Char(';'));
  struct Case {
    const char* name;
    bool offered;
  } cases[] = {{"scan.tiff", true}, {"SCAN.TIF", true}, {"photo.jpeg", true}, {"photo.JPG", true}, {"old.jif", true},
               {"x.Jfif", true},    {"x.pnm", true},    {"fax.cal", true},    {"page.pdf", true},   {"x.dib", true},
               {"x.gif", false},    {"x.wmf", false},   {"x.wpg", false},     {"x.pic", false},     {"x.ljp", false},
               {"x.txt", false},    {"tif", false}};
  for (const Case& c : cases) EXPECT_EQ(QDir::match(openPatterns, QLatin1String(c.name)), c.offered) << c.name;
  // The dialog lists each extension once and matches it in any case; the folder windows, which
  // compare case, are given both spellings.
  EXPECT_EQ(openPatterns.size(), img::patternExtensions().size());
  for (const QString& ext : img::patternExtensions()) {
    EXPECT_TRUE(openPatterns.contains(QStringLiteral("*.") + ext.toLower())) << ext.toStdString();
    EXPECT_TRUE(browse.contains(QStringLiteral("*.") + ext.toLower())) << ext.toStdString();
    EXPECT_TRUE(browse.contains(QStringLiteral("*.") + ext)) << ext.toStdString();
  }
  // The image search goes by the same list.
  EXPECT_TRUE(img::patternExtensions().contains(QStringLiteral("TIFF")));
  EXPECT_FALSE(img::patternExtensions().contains(QStringLiteral("WMF")));
}

// Each extension a format the program writes is offered by gives a file it reads back: the name
// alone makes TGA files known, so each of its extensions is tried, as every other's.
TEST(FormatTable, EveryOfferedExtensionOfAWrittenFormatReadsBack) {
  testsupport::TempDir dir;
  const img::Bitmap picture = imgtest::pattern(12, 8, 24);
  for (const img::FormatEntry* f : img::writtenFormats()) {
    for (const QString& ext : f->extensionList()) {
      SCOPED_TRACE(ext.toStdString());
      const QString path = dir.file(QStringLiteral("picture.") + ext.toUpper());
      img::SaveOptions o;
      o.format = f->code();
      img::writeFile(path, picture, o);
      const img::Decoded d = img::readFilePage(path, 1);
      EXPECT_EQ(d.bitmap.width(), 12);
      EXPECT_EQ(img::formatEntry(d.format), f);
      EXPECT_EQ(img::writtenFormatByExtension(ext), f);
    }
  }
}

TEST(FormatTable, MessagesNameTheFormatByItsRow) {
  struct Case {
    int16_t code;
    const char* name;
  } cases[] = {{img::kFormatTiffLzw, "TIFF"}, {img::kFormatExif, "JPEG"}, {img::kFormatEpicProgressive, "EPIC"},
               {img::kFormatModca, "MOD:CA"}, {img::kFormatNone, "unknown"}, {40, "unknown"}};
  for (const Case& c : cases) EXPECT_EQ(img::formatName(c.code), QString::fromLatin1(c.name)) << c.code;
}

}  // namespace
