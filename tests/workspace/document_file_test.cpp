// The document and the file it was opened from, with a fake window: another program renames a file
// over the document's name, removes it or writes into it while the document is open, and what a
// save then writes and asks; and files of other tools holding what the program does not keep
// (16-bit samples, CMYK, transparency, JPEG data), whose pages a save keeps as they were stored or
// loses only after a question. What is written is read by the TIFF library and Qt's reader.
#include "workspace/document/document_session.h"

#include "controls/imaging/codec.h"
#include "controls/imaging/pixel_ops.h"
#include "runtime/dialogs.h"
#include "tests/controls/imaging/fixtures.h"
#include "tests/support/fake_document.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tiff_directories.h"
#include "tests/support/tiff_pages.h"
#include "tests/support/tool_files.h"
#include "workspace/window_openers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

using testsupport::fileBytes;
using testsupport::seeTiffPage;
using testsupport::TiffPageSeen;
using testsupport::TiffPageSpec;

constexpr uint32_t kW = 24, kH = 16;

TiffPageSpec small(TiffPageSpec s) {
  s.width = kW;
  s.height = kH;
  return s;
}

const TiffPageSpec kFax = small({.what = "group 4", .bitsPerSample = 1, .samplesPerPixel = 1, .photometric = PHOTOMETRIC_MINISWHITE,
                                 .compression = COMPRESSION_CCITTFAX4});
const TiffPageSpec kColour = small({.what = "LZW colour", .seed = 2});
const TiffPageSpec kDeepColour = small({.what = "16-bit colour", .bitsPerSample = 16, .seed = 3});

// The picture the TIFF library decodes for a page.
img::Bitmap libraryPicture(const TiffPageSeen& page) { return img::Bitmap::fromQImage(page.picture()); }

// The change time of a file as the system keeps it.
int64_t changeTimeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// Waits until a file changed now gets a later change time than path has: the system keeps times
// in ticks, and a change within the tick path was made in would not show.
void untilTheClockTicksPast(const QString& path) {
  const QString probe = path + QStringLiteral(".tick");
  for (int i = 0; i < 1000; ++i) {
    testsupport::writeFileBytes(probe, QByteArray::number(i));
    if (changeTimeOf(probe) > changeTimeOf(path)) break;
    ::usleep(1000);
  }
  QFile::remove(probe);
}

class DocumentFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ws::clearWindowOpeners();
    session.setView([this]() -> ws::DocumentView* { return &view; });
    session.setLayerEngine(&engine);
  }
  void TearDown() override { ws::clearWindowOpeners(); }

  // A TIFF of these pages, made by the TIFF library in the test's folder.
  QString tiff(const QString& name, const std::vector<TiffPageSpec>& pages) {
    const QString path = dir.file(name);
    EXPECT_TRUE(testsupport::writeTiffPages(path, pages));
    return path;
  }
  QString bytesFile(const QString& name, const std::vector<uint8_t>& bytes) {
    const QString path = dir.file(name);
    testsupport::writeFileBytes(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    return path;
  }
  // Every page of a file as the TIFF library sees it.
  static std::vector<TiffPageSeen> pagesOf(const QString& path) {
    std::vector<TiffPageSeen> pages;
    for (int i = 1; i <= testsupport::tiffPageCount(path); ++i) pages.push_back(seeTiffPage(path, i));
    return pages;
  }
  // The page shown turned half round: an edit of that page alone. Gives the picture edited.
  img::Bitmap editShownPage() {
    view.picture = img::rotate90(view.picture, 2);
    session.markModified();
    return view.picture;
  }
  QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
  // Another program puts a file of one page under the name by renaming it over it.
  QByteArray renameAnotherFileOver(const QString& path) {
    const QString other = tiff(QStringLiteral("other.tif"), {small({.what = "another", .seed = 9})});
    EXPECT_TRUE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    return fileBytes(path);
  }
  // Another program writes bytes into the file itself, not another file under its name; where it
  // keeps the size and puts the modification time back, only the change time tells.
  static void writeIntoInPlace(const QString& path, const QByteArray& bytes, bool timePutBack) {
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    if (timePutBack) {
      ASSERT_EQ(bytes.size(), before.st_size);
    }
    untilTheClockTicksPast(path);
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      f.write(bytes);
      f.resize(bytes.size());
    }
    if (timePutBack) {
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
  }
  static QString changedQuestion(const QString& path) {
    return path + QStringLiteral(" was changed by another program since it was opened. Save your document over it?");
  }

  testsupport::TempDir dir;
  ws::DocumentState state;
  testsupport::FakeView view;
  testsupport::FakeEngine engine;
  ws::DocumentSession session{state};
};

// ---- The file under the document's name -----------------------------------------------------------

// Another program renames a file of fewer pages over the open document's. Save asks before it writes
// over that file; No changes nothing, Yes writes the document: its edited page and its other pages as
// they were stored, none of the other file's.
TEST_F(DocumentFileTest, AFileRenamedOverTheDocumentIsAskedAboutAndNeverMixedIntoIt) {
  const QString path = tiff(QStringLiteral("doc.tif"), {kFax, kColour, kDeepColour});
  const std::vector<TiffPageSeen> opened = pagesOf(path);
  session.open(path);
  const img::Bitmap edited = editShownPage();
  const QByteArray theirs = renameAnotherFileOver(path);

  view.answers = {rt::vbNo};
  EXPECT_FALSE(session.save());
  EXPECT_EQ(view.questions, QStringList(changedQuestion(path)));
  EXPECT_EQ(fileBytes(path), theirs);
  EXPECT_EQ(files(), QStringList(QStringLiteral("doc.tif")));
  EXPECT_TRUE(state.docModified);

  view.answers = {rt::vbYes};
  ASSERT_TRUE(session.save()) << view.errors.join(QLatin1Char('\n')).toStdString();
  const std::vector<TiffPageSeen> saved = pagesOf(path);
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_TRUE(imgtest::samePixels(libraryPicture(saved[0]), edited));
  EXPECT_TRUE(testsupport::sameStoredPage(saved[1], opened[1]));
  EXPECT_TRUE(testsupport::sameStoredPage(saved[2], opened[2]));
  // The file now holds the document: the next save asks nothing.
  view.questions.clear();
  session.markModified();
  EXPECT_TRUE(session.save());
  EXPECT_TRUE(view.questions.isEmpty()) << view.questions.join(QLatin1Char('\n')).toStdString();
}

// Save As and a conversion to another name write the pages the document opened, and leave the file
// another program put under the old name where it is.
TEST_F(DocumentFileTest, SavingElsewhereAfterAnotherFileTookTheNameWritesTheOpenedPagesAndLeavesThatFile) {
  for (const bool convert : {false, true}) {
    SCOPED_TRACE(convert ? "convert" : "save as");
    const QString path = tiff(convert ? QStringLiteral("c.tif") : QStringLiteral("s.tif"), {kFax, kColour, kDeepColour});
    const std::vector<TiffPageSeen> opened = pagesOf(path);
    session.open(path);
    const img::Bitmap edited = editShownPage();
    const QByteArray theirs = renameAnotherFileOver(path);
    const QString target = dir.file(convert ? QStringLiteral("c.dcx") : QStringLiteral("copy.tif"));
    view.questions.clear();
    view.yesToAll = true;
    if (convert) {
      ASSERT_TRUE(session.convert(target, img::kFormatDcx, state.saveOptions, false));
      // The file under the old name is not the document's: nothing is asked about deleting it.
      EXPECT_EQ(view.questions.join(QLatin1Char('|')).toStdString(), "This operation will save the file to disk.\rDo you want to continue?");
      ASSERT_EQ(img::filePageCount(target), 3);
      EXPECT_TRUE(imgtest::samePixels(img::readFilePage(target, 1).bitmap, edited));
      // The pages as the document showed them.
      EXPECT_TRUE(imgtest::samePixels(img::readFilePage(target, 2).bitmap, libraryPicture(opened[1])));
    } else {
      view.savePath = target;
      ASSERT_TRUE(session.saveAs());
      const std::vector<TiffPageSeen> saved = pagesOf(target);
      ASSERT_EQ(saved.size(), 3u);
      EXPECT_TRUE(imgtest::samePixels(libraryPicture(saved[0]), edited));
      EXPECT_TRUE(testsupport::sameStoredPage(saved[1], opened[1]));
      EXPECT_TRUE(testsupport::sameStoredPage(saved[2], opened[2]));
    }
    EXPECT_EQ(fileBytes(path), theirs);
    EXPECT_EQ(state.path, target);
    view.yesToAll = false;
    session.close(true);
  }
}

// A file removed while its document is open is still held: every page is written, those not edited
// as they were stored, and nothing is asked about a file that is no longer there.
TEST_F(DocumentFileTest, ADocumentWhoseFileWasRemovedWritesEveryPageAsItWasStored) {
  const QString path = tiff(QStringLiteral("doc.tif"), {kFax, kColour, kDeepColour});
  const std::vector<TiffPageSeen> opened = pagesOf(path);
  session.open(path);
  const img::Bitmap edited = editShownPage();
  ASSERT_TRUE(QFile::remove(path));
  view.savePath = dir.file(QStringLiteral("copy.tif"));
  ASSERT_TRUE(session.saveAs()) << view.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(view.questions.isEmpty());
  const std::vector<TiffPageSeen> saved = pagesOf(*view.savePath);
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_TRUE(imgtest::samePixels(libraryPicture(saved[0]), edited));
  EXPECT_TRUE(testsupport::sameStoredPage(saved[1], opened[1]));
  EXPECT_TRUE(testsupport::sameStoredPage(saved[2], opened[2]));
  EXPECT_FALSE(QFile::exists(path));
}

// A file another program wrote into in place no longer holds the pages the document did not change:
// no save reads them from it as if they were, and nothing is written. So too when that program left
// its size and put its modification time back (a sync tool writing in place, a backup restored).
TEST_F(DocumentFileTest, AFileWrittenIntoInPlaceIsNeverReadAsTheDocuments) {
  for (const bool timePutBack : {false, true}) {
    SCOPED_TRACE(timePutBack ? "size and time as they were" : "size and time changed");
    // Uncompressed pages: another file of the same kinds has the same size.
    const auto plain = [](uint32_t seed) { return small({.what = "plain", .compression = COMPRESSION_NONE, .seed = seed}); };
    const QString path = tiff(QStringLiteral("doc.tif"), {kFax, plain(1), plain(2)});
    session.open(path);
    editShownPage();
    const QString other = tiff(QStringLiteral("other.tif"), timePutBack ? std::vector{kFax, plain(5), plain(6)} : std::vector{kDeepColour, kFax});
    const QByteArray theirs = fileBytes(other);
    ASSERT_TRUE(QFile::remove(other));
    writeIntoInPlace(path, theirs, timePutBack);
    view.savePath = dir.file(QStringLiteral("copy.tif"));
    view.errors.clear();
    EXPECT_FALSE(session.save());
    EXPECT_FALSE(session.saveAs());
    ASSERT_EQ(view.errors.size(), 2);
    for (const QString& e : view.errors)
      EXPECT_TRUE(e.startsWith(path + QStringLiteral(" was changed by another program since it was opened"))) << e.toStdString();
    EXPECT_EQ(fileBytes(path), theirs);
    EXPECT_EQ(files(), QStringList(QStringLiteral("doc.tif")));
    EXPECT_TRUE(state.docModified);
    session.close(true);
    ASSERT_TRUE(QFile::remove(path));
  }
}

// ---- The tags of an edited page -------------------------------------------------------------------

// What page 1 of a file holds beside its picture of the kinds scanners and archives add, as the TIFF
// library reads it: an author, XMP, a private tag, and the stamp of the software that wrote it.
// Empty where it has none.
struct TagsBeside {
  QByteArray artist, xmp, privateData, software;
  bool operator==(const TagsBeside&) const = default;
};

const TagsBeside kOurTags{"the scanner", "<x:xmpmeta>made by A</x:xmpmeta>", QByteArray(5000, '\x5a') + QByteArray("end"), {}};
const TagsBeside kStampOnly{{}, {}, {}, "a scanning tool 2.1"};

TagsBeside tagsBesideOf(const QString& path) {
  TagsBeside tags;
  TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (!t) return tags;
  testsupport::knowPrivateTag(t);
  if (TIFFSetDirectory(t, 0)) {
    for (const auto& [tag, into] : {std::pair{uint32_t(TIFFTAG_ARTIST), &tags.artist}, {uint32_t(TIFFTAG_SOFTWARE), &tags.software}}) {
      char* text = nullptr;
      if (TIFFGetField(t, tag, &text) && text) *into = text;
    }
    for (const auto& [tag, into] : {std::pair{uint32_t(TIFFTAG_XMLPACKET), &tags.xmp}, {testsupport::kPrivateTag, &tags.privateData}}) {
      uint32_t n = 0;
      void* data = nullptr;
      if (TIFFGetField(t, tag, &n, &data) && data) *into = QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(n));
    }
  }
  TIFFClose(t);
  return tags;
}

// Page 1 of the file given these tags by the TIFF library, its data left where it is.
bool giveTags(const QString& path, const TagsBeside& tags) {
  TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r+");
  if (!t) return false;
  testsupport::knowPrivateTag(t);
  for (const auto& [tag, text] : {std::pair{uint32_t(TIFFTAG_ARTIST), &tags.artist}, {uint32_t(TIFFTAG_SOFTWARE), &tags.software}})
    if (!text->isEmpty()) TIFFSetField(t, tag, text->constData());
  for (const auto& [tag, data] : {std::pair{uint32_t(TIFFTAG_XMLPACKET), &tags.xmp}, {testsupport::kPrivateTag, &tags.privateData}})
    if (!data->isEmpty()) TIFFSetField(t, tag, static_cast<uint32_t>(data->size()), data->constData());
  const bool ok = TIFFRewriteDirectory(t);
  TIFFClose(t);
  return ok;
}

// The file's bytes as another program writing tags of its own in place leaves them: every value of
// ours replaced by another of the same length, so the file keeps its size.
QByteArray theirVersion(const QString& path, const TagsBeside& tags = kOurTags) {
  QByteArray bytes = fileBytes(path);
  for (QByteArray ours : {tags.artist, tags.xmp, tags.privateData, tags.software}) {
    if (ours.isEmpty()) continue;
    const qsizetype at = bytes.indexOf(ours);
    EXPECT_GE(at, 0) << ours.left(20).toStdString();
    for (char& c : ours) c = static_cast<char>(c ^ 0x21);
    if (at >= 0) bytes.replace(at, ours.size(), ours);
  }
  return bytes;
}

// The question of a save that would carry an edited page's tags from a file another program wrote
// into, of a document of one page.
QString tagsQuestion(const QString& from, const QString& to) {
  return from + QStringLiteral(" was changed by another program since it was opened: the tags it held beside the picture can no "
                               "longer be read, and ") +
         to + QStringLiteral(" is written without them.\rDo you want to continue?");
}

// The page shown is edited, then another program writes into its file in place, keeping its size
// and putting its time back. Neither Save As elsewhere nor Save over the file can read the page's
// tags any more: each asks; No writes nothing, Yes writes the edited page without them, never with
// the ones the other program wrote.
TEST_F(DocumentFileTest, AnEditedPageWhoseFileWasWrittenIntoLosesItsTagsOnlyAfterAQuestion) {
  for (const bool overItself : {false, true}) {
    SCOPED_TRACE(overItself ? "Save" : "Save As");
    const QString path = tiff(QStringLiteral("doc.tif"), {kColour});
    ASSERT_TRUE(giveTags(path, kOurTags));
    session.open(path);
    const img::Bitmap edited = editShownPage();
    const QByteArray theirs = theirVersion(path);
    writeIntoInPlace(path, theirs, true);
    const QString copy = dir.file(QStringLiteral("copy.tif"));
    view.savePath = copy;
    const auto save = [&] { return overItself ? session.save() : session.saveAs(); };
    const QStringList questions =
        overItself ? QStringList{changedQuestion(path), QStringLiteral("When it was opened, doc.tif held tags beside the picture, which "
                                                                       "can no longer be read: the file saved is without them.\rDo you "
                                                                       "want to continue?")}
                   : QStringList{tagsQuestion(path, QStringLiteral("copy.tif"))};

    view.questions.clear();
    view.answers = overItself ? std::deque<int>{rt::vbYes, rt::vbNo} : std::deque<int>{rt::vbNo};
    EXPECT_FALSE(save());
    EXPECT_EQ(view.questions, questions);
    EXPECT_EQ(files(), QStringList(QStringLiteral("doc.tif")));
    EXPECT_EQ(fileBytes(path), theirs);
    EXPECT_TRUE(state.docModified);

    view.questions.clear();
    view.answers = overItself ? std::deque<int>{rt::vbYes, rt::vbYes} : std::deque<int>{rt::vbYes};
    ASSERT_TRUE(save()) << view.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(view.questions, questions);
    const QString written = overItself ? path : copy;
    EXPECT_EQ(tagsBesideOf(written), TagsBeside{});
    EXPECT_TRUE(imgtest::samePixels(libraryPicture(seeTiffPage(written, 1)), edited));
    if (!overItself) {
      EXPECT_EQ(fileBytes(path), theirs);
    }
    session.close(true);
    for (const QString& f : files()) ASSERT_TRUE(QFile::remove(dir.file(f)));
  }
}

// A file as it was opened gives an edited page its tags wherever it is saved, over itself and
// elsewhere, and so does a file the program wrote itself: once another program writes into that
// one, a save asks about them too.
TEST_F(DocumentFileTest, AnEditedPageKeepsItsTagsWhereverItIsSaved) {
  const QString path = tiff(QStringLiteral("doc.tif"), {kColour});
  ASSERT_TRUE(giveTags(path, kOurTags));
  session.open(path);
  editShownPage();
  ASSERT_TRUE(session.save()) << view.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(view.questions.isEmpty()) << view.questions.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(tagsBesideOf(path), kOurTags);

  editShownPage();
  const QString copy = dir.file(QStringLiteral("copy.tif"));
  view.savePath = copy;
  ASSERT_TRUE(session.saveAs()) << view.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(view.questions.isEmpty()) << view.questions.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(tagsBesideOf(copy), kOurTags);

  // The document is now the copy; its page 1 edited again, the copy written into.
  editShownPage();
  writeIntoInPlace(copy, theirVersion(copy), true);
  view.savePath = dir.file(QStringLiteral("again.tif"));
  view.answers = {rt::vbNo};
  EXPECT_FALSE(session.saveAs());
  EXPECT_EQ(view.questions, QStringList(tagsQuestion(copy, QStringLiteral("again.tif"))));
  EXPECT_FALSE(QFile::exists(*view.savePath));
}

// The stamp of the software that wrote a page goes with it when it is edited, like its other tags,
// but is nothing to ask about: once another program wrote into the file, the page is saved without
// it and no question is asked.
TEST_F(DocumentFileTest, AStampGoesWithAnEditedPageButIsNeverAskedAbout) {
  const QString path = tiff(QStringLiteral("doc.tif"), {kColour});
  ASSERT_TRUE(giveTags(path, kStampOnly));
  session.open(path);
  editShownPage();
  const QString copy = dir.file(QStringLiteral("copy.tif"));
  view.savePath = copy;
  ASSERT_TRUE(session.saveAs()) << view.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(tagsBesideOf(copy), kStampOnly);

  editShownPage();
  const QByteArray theirs = theirVersion(copy, kStampOnly);
  writeIntoInPlace(copy, theirs, true);
  view.savePath = dir.file(QStringLiteral("again.tif"));
  ASSERT_TRUE(session.saveAs()) << view.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(view.questions.isEmpty()) << view.questions.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(tagsBesideOf(*view.savePath), TagsBeside{});
  EXPECT_EQ(fileBytes(copy), theirs);
}

// The file is written into while a save asks something else (whether to replace another file): the
// tags are not there to read when the page is written, and nothing is written.
TEST_F(DocumentFileTest, AFileWrittenIntoWhileASaveAsksWritesNothing) {
  const QString path = tiff(QStringLiteral("doc.tif"), {kColour});
  ASSERT_TRUE(giveTags(path, kOurTags));
  const QString taken = tiff(QStringLiteral("taken.tif"), {kFax});
  const QByteArray takenBytes = fileBytes(taken);
  session.open(path);
  editShownPage();
  const QByteArray theirs = theirVersion(path);
  view.whileAsked = [&] { writeIntoInPlace(path, theirs, true); };
  view.answers = {rt::vbYes};
  view.savePath = taken;
  EXPECT_FALSE(session.saveAs());
  EXPECT_EQ(view.questions, QStringList(ws::fnOverwriteQuestion()));
  ASSERT_EQ(view.errors.size(), 1);
  EXPECT_TRUE(view.errors[0].endsWith(QStringLiteral("Nothing was saved."))) << view.errors[0].toStdString();
  EXPECT_EQ(fileBytes(taken), takenBytes);
  EXPECT_EQ(files(), QStringList({QStringLiteral("doc.tif"), QStringLiteral("taken.tif")}));
}

// ---- What a save keeps ----------------------------------------------------------------------------

// A fax page edited and saved in place: a later page of 16-bit colour, CMYK or transparency goes
// over as it was stored, and nothing is asked.
TEST_F(DocumentFileTest, UnchangedPagesOfEveryKindGoOverAsStoredWhenAnotherPageIsSaved) {
  const TiffPageSpec kinds[] = {
      kDeepColour,
      small({.what = "CMYK", .samplesPerPixel = 4, .photometric = PHOTOMETRIC_SEPARATED, .compression = COMPRESSION_PACKBITS}),
      small({.what = "colour with alpha", .samplesPerPixel = 4, .extraSamples = 1, .seed = 5}),
  };
  for (const TiffPageSpec& kind : kinds) {
    SCOPED_TRACE(kind.what);
    const QString path = tiff(QStringLiteral("doc.tif"), {kFax, kind});
    const TiffPageSeen page2 = seeTiffPage(path, 2);
    session.open(path);
    const img::Bitmap edited = editShownPage();
    view.questions.clear();
    ASSERT_TRUE(session.save()) << view.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(view.questions.isEmpty()) << view.questions.join(QLatin1Char('\n')).toStdString();
    const TiffPageSeen saved = seeTiffPage(path, 2);
    EXPECT_EQ(saved.bitsPerSample, kind.bitsPerSample);
    EXPECT_EQ(saved.samplesPerPixel, kind.samplesPerPixel);
    EXPECT_TRUE(testsupport::sameStoredPage(saved, page2));
    EXPECT_TRUE(imgtest::samePixels(libraryPicture(seeTiffPage(path, 1)), edited));
    session.close(true);
    ASSERT_TRUE(QFile::remove(path));
  }
}

// A file of one page that holds more than the program keeps is written over only after the user
// agreed, naming what is lost; a No leaves it as it was.
TEST_F(DocumentFileTest, OnePageFilesHoldingMoreAskBeforeASaveLosesIt) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* lost;
  } cases[] = {
      {"deep.pgm", testsupport::deepPnm(kW, kH, 1), "samples of more than 8 bits"},
      {"alpha.bmp", testsupport::alphaBmpV5(kW, kH), "transparency"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = bytesFile(QString::fromLatin1(c.name), c.bytes);
    const QByteArray before = fileBytes(path);
    session.open(path);
    const img::Bitmap edited = editShownPage();
    view.questions.clear();
    view.answers = {rt::vbNo};
    EXPECT_FALSE(session.save());
    ASSERT_EQ(view.questions.size(), 1);
    EXPECT_EQ(view.questions[0], QStringLiteral("%1 holds %2, which Image Lumivex does not keep: saving over it loses it.\rDo you want to continue?")
                                     .arg(QString::fromLatin1(c.name), QString::fromLatin1(c.lost)));
    EXPECT_EQ(fileBytes(path), before);
    view.answers = {rt::vbYes};
    ASSERT_TRUE(session.save());
    const testsupport::QtSeen seen = testsupport::seeWithQt(path);
    ASSERT_FALSE(seen.picture.isNull());
    EXPECT_TRUE(imgtest::samePixels(img::Bitmap::fromQImage(seen.picture.convertToFormat(QImage::Format_RGB32)), edited));
    session.close(true);
  }
}

// A JPEG page that is not edited is never coded again, however often the page before it is edited
// and saved.
TEST_F(DocumentFileTest, AnUneditedJpegPageIsNeverCodedAgain) {
  const QString path = tiff(QStringLiteral("doc.tif"),
                            {kFax, small({.what = "JPEG", .compression = COMPRESSION_JPEG, .subsampleAcross = 2, .subsampleDown = 2, .jpegQuality = 92})});
  const TiffPageSeen page2 = seeTiffPage(path, 2);
  session.open(path);
  for (int save = 1; save <= 5; ++save) {
    SCOPED_TRACE(save);
    editShownPage();
    ASSERT_TRUE(session.save());
    EXPECT_TRUE(testsupport::sameStoredPage(seeTiffPage(path, 2), page2));
  }
}

// An edited JPEG page is written again with its own quality and colour sampling, not the
// document's: close to what it was.
TEST_F(DocumentFileTest, AnEditedJpegPageKeepsItsQualityAndSampling) {
  const QString path = tiff(QStringLiteral("doc.tif"), {kFax, small({.what = "JPEG 1x1", .compression = COMPRESSION_JPEG, .jpegQuality = 80})});
  const img::Bitmap before = libraryPicture(seeTiffPage(path, 2));
  session.open(path);
  session.clickPage(1, false);
  view.picture.setIndex(0, 0, view.picture.pixel(1, 0));
  session.markModified();
  ASSERT_TRUE(session.save());
  const TiffPageSeen saved = seeTiffPage(path, 2);
  EXPECT_EQ(saved.compression, COMPRESSION_JPEG);
  EXPECT_EQ(saved.subsampleAcross, 1);
  EXPECT_EQ(saved.subsampleDown, 1);
  const std::optional<img::JpegWriting> writing = img::storedPageWriting(*img::HeldFile::open(path), 2);
  ASSERT_TRUE(writing.has_value());
  EXPECT_EQ(writing->luminanceQuality, 80);
  EXPECT_GE(imgtest::psnr(libraryPicture(saved), before), 40.0);
}

// A conversion to another name that would take away a file holding more than the new one asks
// before it deletes it; No keeps the original as it was, and the new file is written all the same.
TEST_F(DocumentFileTest, AConversionAsksBeforeItDeletesAFileHoldingMore) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int16_t format;
    const char* to;
    const char* lost;
  } cases[] = {
      {"rgba.png", testsupport::alphaPng(kW, kH), img::kFormatTiff, "rgba.tif", "transparency"},
      {"lzw.tif", [this] {
         const QByteArray b = fileBytes(tiff(QStringLiteral("made.tif"), {kColour}));
         return std::vector<uint8_t>(b.begin(), b.end());
       }(),
       img::kFormatJpeg, "lzw.jpg", "its exact pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = bytesFile(QString::fromLatin1(c.name), c.bytes);
    const QByteArray before = fileBytes(path);
    session.open(path);
    view.questions.clear();
    view.answers = {rt::vbYes, rt::vbNo};
    const QString target = dir.file(QString::fromLatin1(c.to));
    ASSERT_TRUE(session.convert(target, c.format, state.saveOptions, false));
    ASSERT_EQ(view.questions.size(), 2);
    EXPECT_EQ(view.questions[1], QStringLiteral("%1 holds %2, which %3 does not keep.\rDelete %1 once %3 is written? No keeps it.")
                                     .arg(QString::fromLatin1(c.name), QString::fromLatin1(c.lost), QString::fromLatin1(c.to)));
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(state.path, target);
    // What was written, read apart from the program.
    if (c.format == img::kFormatTiff) {
      const TiffPageSeen written = seeTiffPage(target, 1);
      EXPECT_EQ(written.extraSamples, 0);
      EXPECT_EQ(written.samplesPerPixel, 3);
    } else {
      EXPECT_FALSE(testsupport::seeWithQt(target).picture.isNull());
    }
    session.close(true);
  }
}

// An old-style JPEG page cannot be written again as it is stored (the TIFF library writes no such
// data): unchanged, it is still coded again at the first save, which asks first; answered Yes, the
// page is written as JPEG at the quality its own tables were made at.
TEST_F(DocumentFileTest, AnUnchangedOldStyleJpegPageIsCodedAgainOnlyAfterAQuestion) {
  img::SaveOptions j;
  j.format = img::kFormatJpeg;
  j.jpegLuminance = img::jpegStrengthFor(70);
  const std::vector<uint8_t> stream = img::encodeJpeg(imgtest::grayPattern(kW, kH), j);
  testsupport::RawPageSpec fax, old;
  fax.tags = {{256, {3, {kW}}}, {257, {3, {kH}}}, {258, {3, {8}}}, {259, {3, {1}}}, {262, {3, {1}}},
              {273, {4, {0}}}, {277, {3, {1}}}, {278, {3, {kH}}}, {279, {4, {0}}}};
  fax.data = QByteArray(kW * kH, '\x80');
  old.tags = {{256, {3, {kW}}}, {257, {3, {kH}}}, {258, {3, {8}}}, {259, {3, {6}}}, {262, {3, {1}}}, {273, {4, {0}}},
              {277, {3, {1}}}, {278, {3, {kH}}}, {279, {4, {0}}}, {513, {4, {0}}}, {514, {4, {0}}}};
  old.data = QByteArray(reinterpret_cast<const char*>(stream.data()), static_cast<qsizetype>(stream.size()));
  const QString path = dir.file(QStringLiteral("old.tif"));
  testsupport::writeFileBytes(path, testsupport::littleTiff({fax, old}));
  const QByteArray original = fileBytes(path);
  session.open(path);
  editShownPage();
  view.answers = {rt::vbNo};
  EXPECT_FALSE(session.save());
  ASSERT_EQ(view.questions.size(), 1);
  EXPECT_TRUE(view.questions.back().contains(QStringLiteral("old.tif holds its pixels as stored (page 2)"))) << view.questions.back().toStdString();
  EXPECT_EQ(fileBytes(path), original);
  view.answers = {rt::vbYes};
  ASSERT_TRUE(session.save());
  EXPECT_EQ(seeTiffPage(path, 2).compression, COMPRESSION_JPEG);
  const std::optional<img::JpegWriting> again = img::storedPageWriting(*img::HeldFile::open(path), 2);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->luminanceQuality, 70);
  // Its pixels as Qt's reader decodes the stream the old page held, as near as a new coding comes.
  const QImage qt = QImage::fromData(old.data);
  ASSERT_FALSE(qt.isNull());
  EXPECT_TRUE(imgtest::samePixels(libraryPicture(seeTiffPage(path, 2)).toGray8(), img::Bitmap::fromQImage(qt).toGray8(), 6));
}

// Annotations drawn on a page leave its picture as it is stored: the page goes over with its
// strips and every tag, the new layer with it.
TEST_F(DocumentFileTest, AnnotationsDrawnOnAPageKeepItAsStored) {
  const QString path = dir.file(QStringLiteral("doc.tif"));
  ASSERT_TRUE(testsupport::writeTiffPages(path, {kFax, kColour}));
  {
    // The second page's colour tags and bit order, as a scanner writes them.
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r+");
    ASSERT_TRUE(t);
    ASSERT_TRUE(TIFFSetDirectory(t, 1));
    const float white[] = {0.3127f, 0.329f};
    const float primaries[] = {0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f};
    TIFFSetField(t, TIFFTAG_WHITEPOINT, white);
    TIFFSetField(t, TIFFTAG_PRIMARYCHROMATICITIES, primaries);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    ASSERT_TRUE(TIFFRewriteDirectory(t));
    TIFFClose(t);
  }
  const testsupport::RawDirectory before = testsupport::rawDirectory(path, 2);
  ASSERT_TRUE(before.count(TIFFTAG_WHITEPOINT) && before.count(TIFFTAG_FILLORDER));
  const TiffPageSeen page2 = seeTiffPage(path, 2);
  session.open(path);
  session.clickPage(1, false);
  view.layer = "ok-a note";
  view.pictureEdited = false;
  session.markModified();
  ASSERT_TRUE(session.save());
  EXPECT_TRUE(view.questions.isEmpty());
  testsupport::RawDirectory after = testsupport::rawDirectory(path, 2);
  ASSERT_TRUE(after.count(65000));
  EXPECT_EQ(after.at(65000).value, QByteArray("ok-a note"));
  testsupport::RawDirectory was = before;
  for (uint16_t tag : {273, 279, 65000}) after.erase(tag), was.erase(tag);
  EXPECT_TRUE(after == was);
  EXPECT_TRUE(testsupport::sameStoredPage(seeTiffPage(path, 2), page2));
}

}  // namespace

// ---- The document's file under another name ------------------------------------------------------

namespace names {

// Another name of a file: a symbolic link to it, a second hard link, or a path through a folder and
// back.
enum class Kind { Symlink, HardLink, ThroughFolder };

QString makeName(const QString& folder, const QString& file, Kind kind) {
  const QByteArray target = QFile::encodeName(file);
  switch (kind) {
    case Kind::Symlink: {
      const QString name = folder + QStringLiteral("/link.tif");
      EXPECT_EQ(::symlink("doc.tif", QFile::encodeName(name).constData()), 0);
      return name;
    }
    case Kind::HardLink: {
      const QString name = folder + QStringLiteral("/second.tif");
      EXPECT_EQ(::link(target.constData(), QFile::encodeName(name).constData()), 0);
      return name;
    }
    case Kind::ThroughFolder:
      EXPECT_TRUE(QDir(folder).mkdir(QStringLiteral("sub")));
      return folder + QStringLiteral("/sub/../doc.tif");
  }
  return {};
}

}  // namespace names

// Save As to another name of the document's own file asks what a save under its own name asks (a
// 16-bit page edited loses its samples), not whether to overwrite another file; No writes nothing.
// A symbolic link stays a link to the file now saved; a second hard link is told of first: only the
// name saved to gets the new content, the other keeps the old.
TEST_F(DocumentFileTest, SaveAsToAnotherNameOfTheDocumentsFileAsksAsItsOwnNameDoes) {
  using names::Kind;
  const QString loss =
      QStringLiteral("doc.tif holds samples of more than 8 bits, which Image Lumivex does not keep: saving over it loses it.\rDo you want to continue?");
  for (const Kind kind : {Kind::Symlink, Kind::HardLink, Kind::ThroughFolder}) {
    SCOPED_TRACE(static_cast<int>(kind));
    testsupport::TempDir folder;
    const QString path = folder.file(QStringLiteral("doc.tif"));
    ASSERT_TRUE(testsupport::writeTiffPages(path, {kDeepColour}));
    const QByteArray before = fileBytes(path);
    const QString other = names::makeName(folder.path(), path, kind);
    const QStringList listed = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    session.open(path);
    const img::Bitmap edited = editShownPage();
    view.savePath = other;

    view.questions.clear();
    view.answers = {rt::vbNo};
    EXPECT_FALSE(session.saveAs());
    EXPECT_EQ(view.questions, QStringList(loss));
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), listed);

    const QString links = QStringLiteral("second.tif is also reached by another name (a hard link), which keeps what it holds now: only "
                                         "second.tif gets the document saved.\rDo you want to continue?");
    if (kind == Kind::HardLink) {
      view.questions.clear();
      view.answers = {rt::vbYes, rt::vbNo};
      EXPECT_FALSE(session.saveAs());
      EXPECT_EQ(view.questions, QStringList({loss, links}));
      EXPECT_EQ(fileBytes(path), before);
    }
    view.questions.clear();
    view.answers = {rt::vbYes};
    if (kind == Kind::HardLink) view.answers.push_back(rt::vbYes);
    ASSERT_TRUE(session.saveAs()) << view.errors.join(QLatin1Char('\n')).toStdString();
    // The page as the TIFF library reads it under the name saved to: the edited picture, 8 bits.
    const TiffPageSeen saved = seeTiffPage(other, 1);
    EXPECT_EQ(saved.bitsPerSample, 8);
    EXPECT_TRUE(imgtest::samePixels(libraryPicture(saved), edited));
    EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("link.tif"))).isSymLink(), kind == Kind::Symlink);
    if (kind == Kind::HardLink) {
      EXPECT_EQ(fileBytes(path), before);
    } else {
      EXPECT_EQ(seeTiffPage(path, 1).bitsPerSample, 8);
    }
    session.close(true);
  }
}

// Another program renames the document's file: the new name is still the document's file (the
// rename moves its change time, and nothing else), so Save As to it asks what a save over the file
// asks, never whether to overwrite another file.
TEST_F(DocumentFileTest, SaveAsToTheNameTheFileWasRenamedToIsASaveOverTheDocumentsFile) {
  const QString path = tiff(QStringLiteral("doc.tif"), {kDeepColour});
  session.open(path);
  const img::Bitmap edited = editShownPage();
  const QString moved = dir.file(QStringLiteral("moved.tif"));
  untilTheClockTicksPast(path);
  ASSERT_EQ(::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()), 0);
  const QByteArray before = fileBytes(moved);
  view.savePath = moved;
  view.answers = {rt::vbNo};
  EXPECT_FALSE(session.saveAs());
  EXPECT_EQ(view.questions, QStringList(QStringLiteral("doc.tif holds samples of more than 8 bits, which Image Lumivex does not keep: "
                                                       "saving over it loses it.\rDo you want to continue?")));
  EXPECT_EQ(fileBytes(moved), before);
  view.answers = {rt::vbYes};
  ASSERT_TRUE(session.saveAs()) << view.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(imgtest::samePixels(libraryPicture(seeTiffPage(moved, 1)), edited));
}

// Ctrl+S of a document whose file has a second name says so first, naming the file (not a symbolic
// link it was opened through); No writes nothing.
TEST_F(DocumentFileTest, SavingAFileOfSeveralNamesTellsThatTheOthersKeepTheOldContent) {
  const QString path = tiff(QStringLiteral("doc.tif"), {kFax, kColour});
  const QString second = dir.file(QStringLiteral("copy of doc.tif"));
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()), 0);
  ASSERT_EQ(::symlink("doc.tif", QFile::encodeName(dir.file(QStringLiteral("shortcut.tif"))).constData()), 0);
  const QByteArray before = fileBytes(path);
  session.open(dir.file(QStringLiteral("shortcut.tif")));
  const img::Bitmap edited = editShownPage();
  const QString links = QStringLiteral("doc.tif is also reached by another name (a hard link), which keeps what it holds now: only doc.tif "
                                       "gets the document saved.\rDo you want to continue?");
  view.answers = {rt::vbNo};
  EXPECT_FALSE(session.save());
  EXPECT_EQ(view.questions, QStringList(links));
  EXPECT_EQ(fileBytes(path), before);
  EXPECT_TRUE(state.docModified);
  view.answers = {rt::vbYes};
  ASSERT_TRUE(session.save());
  EXPECT_TRUE(imgtest::samePixels(libraryPicture(seeTiffPage(path, 1)), edited));
  EXPECT_EQ(fileBytes(second), before);
}
