// What Save, Save As and Convert decide for a document: the questions in their order and what is
// written, without any window or file.
#include "workspace/document/save_decision.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using img::PixelKind;
using ws::SaveCommand;

// A document of pages of one kind, none of the files named in existing but those listed.
ws::SaveFacts facts(const char* path, int16_t format, int pages, PixelKind kind = PixelKind::Colour, QSet<QString> existing = {}) {
  ws::SaveFacts f;
  f.path = QString::fromLatin1(path);
  f.format = format;
  f.pages = pages;
  f.modified = true;
  f.pageKind = [kind](int) { return kind; };
  if (!f.path.isEmpty()) existing.insert(f.path);
  f.exists = [existing](const QString& p) { return existing.contains(p); };
  return f;
}

// A document of the file at path whose pages are stored as natures say, page k edited when edited
// holds k.
ws::SaveFacts stored(const char* path, std::vector<img::PageNature> natures, std::vector<int> edited = {}) {
  ws::SaveFacts f = facts(path, natures.front().code, static_cast<int>(natures.size()));
  f.hasFile = true;
  f.pageSource = [natures, edited](int i) {
    img::PageSource s;
    s.stored = std::find(edited.begin(), edited.end(), i) == edited.end();
    s.nature = natures.at(static_cast<std::size_t>(i));
    s.from = img::formatEntry(s.nature.code);
    return s;
  };
  f.fromOwnFile = [](int) { return true; };
  return f;
}

ws::SaveRequest request(SaveCommand command, const char* path = "", int16_t format = 0) {
  ws::SaveRequest r;
  r.command = command;
  r.path = QString::fromLatin1(path);
  r.format = format;
  return r;
}

// The questions by what they are about.
QStringList topics(const ws::SaveDecision& d) {
  QStringList t;
  for (const ws::SaveQuestion& q : d.questions) {
    if (q.text.startsWith(QStringLiteral("This operation will save"))) t << "save";
    else if (q.text == ws::fnOverwriteQuestion()) t << "overwrite";
    else if (q.text == ws::fnDropPagesQuestion()) t << "pages";
    else if (q.text.contains(QStringLiteral("would be lost"))) t << "colours";
    else if (q.text.contains(QStringLiteral("saving over it loses"))) t << "lost";
    else if (q.text.contains(QStringLiteral("can no longer be read"))) t << "tags";
    else if (q.text.startsWith(QStringLiteral("When it was opened"))) t << "held";
    else if (q.text.contains(QStringLiteral("was changed by another program"))) t << "changed";
    else if (q.deletesOldOnYes) t << "delete";
    else if (!q.pathOnYes.isEmpty()) t << "extension";
    else t << q.text;
  }
  return t;
}

TEST(SaveDecision, TheRouteBeforeAName) {
  struct Case {
    const char* what;
    ws::SaveFacts doc;
    SaveCommand command;
    bool chooseFormat, confirmTiff, askName;
  } cases[] = {
      {"a TIFF saved in place", facts("/d/a.tif", 15, 2), SaveCommand::Save, false, false, false},
      {"Save As always asks a name", facts("/d/a.tif", 15, 2), SaveCommand::SaveAs, false, false, true},
      {"an untitled scan chooses a format, then a name", facts("", 0, 3), SaveCommand::Save, true, false, true},
      {"an icon is warned about", facts("/d/x.ico", img::kFormatIco, 1), SaveCommand::Save, false, true, false},
      {"a PDF saved as", facts("/d/x.pdf", img::kFormatPdf, 3), SaveCommand::SaveAs, false, true, true},
      {"the dialog of Convert asks nothing first", facts("/d/x.pdf", img::kFormatPdf, 3), SaveCommand::Convert, false, false,
       false},
  };
  for (const Case& c : cases) {
    const ws::SaveRoute r = ws::routeSave(c.doc, c.command);
    EXPECT_EQ(r.chooseFormat, c.chooseFormat) << c.what;
    EXPECT_EQ(r.confirmTiff, c.confirmTiff) << c.what;
    EXPECT_EQ(r.askName, c.askName) << c.what;
  }
  // A retrieved document is saved under a new name, except while Archive > Send saves it.
  ws::SaveFacts archived = facts("/w/KVT_WORKING.ACH", 15, 1);
  archived.achId = QStringLiteral("A1");
  EXPECT_TRUE(ws::routeSave(archived, SaveCommand::Save).askName);
  archived.commitSave = true;
  EXPECT_FALSE(ws::routeSave(archived, SaveCommand::Save).askName);
}

TEST(SaveDecision, QuestionsAndWhatIsWritten) {
  struct Case {
    const char* what;
    ws::SaveFacts doc;
    ws::SaveRequest request;
    QStringList questions;
    const char* path;  // "" when nothing is written
    int16_t format;
    int pages;
  } cases[] = {
      {"a fax TIFF edited", facts("/d/a.tif", 15, 3), request(SaveCommand::Save), {}, "/d/a.tif", 4, 3},
      // A format the program reads but does not write becomes a TIFF beside it, every page.
      {"a PDF of three pages", facts("/d/x.pdf", img::kFormatPdf, 3), request(SaveCommand::Save), {}, "/d/x.tif", 4, 3},
      {"an icon beside a TIFF of its name", facts("/d/x.ico", img::kFormatIco, 1, PixelKind::Colour, {"/d/x.tif"}),
       request(SaveCommand::Save), {"overwrite"}, "/d/x.tif", 4, 1},
      {"PCX of two pages", facts("/d/a.pcx", 2, 2), request(SaveCommand::Save), {"extension"}, "/d/a.pcx", 24, 2},
      {"DCX of one page", facts("/d/a.dcx", 24, 1), request(SaveCommand::Save), {"extension"}, "/d/a.dcx", 2, 1},
      {"a bitmap given pages", facts("/d/s.bmp", 5, 3), request(SaveCommand::Save), {"pages"}, "/d/s.bmp", 5, 1},
      {"Save As PNG", facts("/d/a.tif", 4, 3), request(SaveCommand::SaveAs, "/d/c.png"), {"pages"}, "/d/c.png", 10, 1},
      {"Save As the format of the list", facts("/d/a.tif", 4, 1), request(SaveCommand::SaveAs, "/d/c", 10), {}, "/d/c.png",
       10, 1},
      {"Save As keeps the TIFF kind", facts("/d/a.tif", 15, 1), request(SaveCommand::SaveAs, "/d/c"), {}, "/d/c.tif", 4, 1},
      {"Save As over another file", facts("/d/a.tif", 4, 1, PixelKind::Colour, {"/d/b.bmp"}),
       request(SaveCommand::SaveAs, "/d/b.bmp"), {"overwrite"}, "/d/b.bmp", 5, 1},
      {"Save As of an icon as TIFF", facts("/d/x.ico", img::kFormatIco, 1), request(SaveCommand::SaveAs, "/d/y.tif"), {},
       "/d/y.tif", 4, 1},
      {"Save As JPEG of a TIFF", facts("/d/a.tif", 16, 1), request(SaveCommand::SaveAs, "/d/a.jpeg"), {}, "/d/a.jpeg", 8, 1},
      {"Convert of colour to PBM", facts("/d/a.tif", 4, 1), request(SaveCommand::Convert, "/d/a.pbm", 23), {"save", "colours", "delete"},
       "/d/a.pbm", 23, 1},
      {"Convert of greys to PGM", facts("/d/a.tif", 4, 1, PixelKind::Grey), request(SaveCommand::Convert, "/d/a.pgm", 22),
       {"save"}, "/d/a.pgm", 22, 1},
      {"Convert of greys to CALS", facts("/d/a.tif", 4, 1, PixelKind::Grey), request(SaveCommand::Convert, "/d/a.cal", 33),
       {"save", "colours", "delete"}, "/d/a.cal", 33, 1},
      {"Convert of black and white to CALS", facts("/d/a.tif", 4, 1, PixelKind::Bilevel),
       request(SaveCommand::Convert, "/d/a.cal", 33), {"save"}, "/d/a.cal", 33, 1},
      {"Convert of pages to BMP", facts("/d/a.tif", 4, 2), request(SaveCommand::Convert, "/d/a.bmp", 5), {"save", "pages"},
       "/d/a.bmp", 5, 1},
      {"Convert onto another file", facts("/d/a.tif", 4, 1, PixelKind::Colour, {"/d/a.png"}),
       request(SaveCommand::Convert, "/d/a.png", 10), {"save", "overwrite"}, "/d/a.png", 10, 1},
  };
  for (const Case& c : cases) {
    const ws::SaveDecision d = ws::decideSave(c.doc, c.request);
    EXPECT_TRUE(d.refusal.isEmpty()) << c.what << ": " << d.refusal.toStdString();
    EXPECT_EQ(topics(d), c.questions) << c.what;
    EXPECT_TRUE(d.write) << c.what;
    EXPECT_EQ(d.path, QString::fromLatin1(c.path)) << c.what;
    EXPECT_EQ(d.format, c.format) << c.what;
    EXPECT_EQ(d.pages, c.pages) << c.what;
    EXPECT_EQ(d.dropsPages, c.pages < c.doc.pages) << c.what;
    // Only TIFF keeps layers as they are; every other format gets them drawn in.
    EXPECT_EQ(d.burnIn, c.format != img::kFormatTiff) << c.what;
  }
}

TEST(SaveDecision, WhatIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    ws::SaveFacts doc;
    ws::SaveRequest request;
    const char* says;
  } cases[] = {
      {"an extension no format has", facts("/d/a.tif", 4, 1), request(SaveCommand::SaveAs, "/d/a.foo"), "writes no format with the extension \".foo\""},
      {"more pages than a DCX holds", facts("/d/a.dcx", 24, 1024), request(SaveCommand::Save), "a DCX file holds at most 1,023"},
      {"a format known by name only", facts("/d/a.pic", img::kFormatPic, 1), request(SaveCommand::Save), "not supported"},
  };
  for (const Case& c : cases) {
    const ws::SaveDecision d = ws::decideSave(c.doc, c.request);
    EXPECT_TRUE(d.refusal.contains(QString::fromLatin1(c.says))) << c.what << ": " << d.refusal.toStdString();
    EXPECT_FALSE(d.write) << c.what;
    EXPECT_TRUE(d.questions.empty()) << c.what;
  }
}

TEST(SaveDecision, AnUnchangedDocumentIsNotWrittenAgain) {
  ws::SaveFacts doc = facts("/d/a.jpg", img::kFormatJpeg, 1);
  doc.modified = false;
  EXPECT_FALSE(ws::decideSave(doc, request(SaveCommand::Save)).write);
  // Unless its file is gone, or the save writes another format (a DCX of one page is PCX).
  ws::SaveFacts gone = doc;
  gone.exists = [](const QString&) { return false; };
  EXPECT_TRUE(ws::decideSave(gone, request(SaveCommand::Save)).write);
  ws::SaveFacts dcx = facts("/d/a.dcx", img::kFormatDcx, 1);
  dcx.modified = false;
  EXPECT_TRUE(ws::decideSave(dcx, request(SaveCommand::Save)).write);
  // Save As and Convert always write.
  EXPECT_TRUE(ws::decideSave(doc, request(SaveCommand::SaveAs, "/d/b.jpg")).write);
  EXPECT_TRUE(ws::decideSave(doc, request(SaveCommand::Convert, "/d/a.jpg", img::kFormatJpeg)).write);
}

// What a file's pages hold beyond the pictures is lost only by writing over that file or by a
// conversion that takes it away, and only after the user agrees; a page that goes over as it is
// stored loses nothing and needs no question.
TEST(SaveDecision, WhatAFileHeldBeyondThePicturesIsLostOnlyAfterAQuestion) {
  using img::PageNature;
  const PageNature g4{img::kFormatTiffG4, 0, img::kPageCopyable};
  const PageNature deep{img::kFormatTiffLzw, img::kExtraDeepSamples, img::kPageCopyable};
  const PageNature deepBig{img::kFormatTiffLzw, img::kExtraDeepSamples, img::kPageCopyable | img::kPageBigEndian};
  const PageNature oldJpeg{img::kFormatTiffJpeg, 0, img::kPageLossy};  // read, not written again as stored
  const PageNature rgba{img::kFormatPng, img::kExtraTransparency, 0};
  const PageNature plainPng{img::kFormatPng, 0, 0};
  const PageNature cmyk{img::kFormatJpegCmyk, img::kExtraCmyk, img::kPageLossy};
  const PageNature photo{img::kFormatJpeg, 0, img::kPageLossy};
  const PageNature tiffJpeg{img::kFormatTiffJpeg, 0, img::kPageLossy | img::kPageCopyable};
  img::SaveOptions g4Chosen;
  g4Chosen.tiffCompression = img::kTiffG4;
  struct Case {
    const char* what;
    ws::SaveFacts doc;
    ws::SaveRequest request;
    QStringList questions;
    const char* says = "";  // in the last question
    bool deleteOld = false;
  } cases[] = {
      {"an edited PNG with transparency saved over", stored("/d/a.png", {rgba}, {0}), request(SaveCommand::Save), {"lost"},
       "a.png holds transparency, which"},
      {"the same converted onto itself", stored("/d/a.png", {rgba}, {0}), request(SaveCommand::Convert, "/d/a.png", img::kFormatPng),
       {"save", "lost"}},
      {"the same saved as another file", stored("/d/a.png", {rgba}, {0}), request(SaveCommand::SaveAs, "/d/b.png"), {}},
      {"a fax page edited beside an unchanged 16-bit page", stored("/d/a.tif", {g4, deep}, {0}), request(SaveCommand::Save), {}},
      {"the 16-bit page edited", stored("/d/a.tif", {g4, deep}, {1}), request(SaveCommand::Save), {"lost"},
       "samples of more than 8 bits (page 2)"},
      {"a 16-bit page of the other byte order", stored("/d/a.tif", {g4, deepBig}, {0}), request(SaveCommand::Save), {"lost"},
       "(page 2)"},
      // It is coded again at its first save though no one changed it.
      {"a page the library reads but does not write", stored("/d/a.tif", {g4, oldJpeg, deep}, {0}), request(SaveCommand::Save),
       {"lost"}, "its pixels as stored (page 2)"},
      {"every page given another compression", stored("/d/a.tif", {g4, deep}),
       [&] {
         ws::SaveRequest r = request(SaveCommand::Convert, "/d/a.tif", img::kFormatTiff);
         r.options = g4Chosen;
         r.compressionChosen = true;
         return r;
       }(),
       {"save", "lost"}, "(page 2)"},
      {"a transparent PNG converted to TIFF", stored("/d/a.png", {rgba}), request(SaveCommand::Convert, "/d/a.tif", img::kFormatTiff),
       {"save", "delete"}, "Delete a.png once a.tif is written? No keeps it.", true},
      {"a PNG converted to JPEG", stored("/d/a.png", {plainPng}), request(SaveCommand::Convert, "/d/a.jpg", img::kFormatJpeg),
       {"save", "delete"}, "its exact pixels", true},
      {"a CMYK JPEG converted to TIFF", stored("/d/a.jpg", {cmyk}), request(SaveCommand::Convert, "/d/a.tif", img::kFormatTiff),
       {"save", "delete"}, "CMYK colours", true},
      {"a JPEG converted to PNG", stored("/d/a.jpg", {photo}), request(SaveCommand::Convert, "/d/a.png", img::kFormatPng), {"save"},
       "", true},
      {"a JPEG page of a TIFF converted to JPEG", stored("/d/a.tif", {tiffJpeg}),
       request(SaveCommand::Convert, "/d/a.jpg", img::kFormatJpeg), {"save", "delete"}, "a.tif holds its pixels as stored, which", true},
      // A fax page is written in group 4 whatever compression colour pages take: no pixel changes.
      {"fax pages converted to TIFF JPEG",
       [&] {
         ws::SaveFacts f = stored("/d/a.tif", {g4, g4}, {0});
         f.pageKind = [](int) { return img::PixelKind::Bilevel; };
         return f;
       }(),
       [&] {
         ws::SaveRequest r = request(SaveCommand::Convert, "/d/a.tif", img::kFormatTiff);
         r.options.tiffCompression = img::kTiffJpeg;
         r.compressionChosen = true;
         return r;
       }(),
       {"save"}},
      {"fax pages converted to DCX", stored("/d/a.tif", {g4, g4}), request(SaveCommand::Convert, "/d/a.dcx", img::kFormatDcx),
       {"save"}, "", true},
  };
  for (const Case& c : cases) {
    const ws::SaveDecision d = ws::decideSave(c.doc, c.request);
    EXPECT_TRUE(d.refusal.isEmpty()) << c.what << ": " << d.refusal.toStdString();
    EXPECT_EQ(topics(d), c.questions) << c.what;
    if (!d.questions.empty()) {
      EXPECT_TRUE(d.questions.back().text.contains(QString::fromLatin1(c.says))) << c.what << ": " << d.questions.back().text.toStdString();
    }
    EXPECT_EQ(d.deleteOld, c.deleteOld) << c.what;
  }
  // The unchanged pages of a TIFF go over as they are stored, those edited are written anew.
  const ws::SaveDecision tiff = ws::decideSave(stored("/d/a.tif", {g4, deep, oldJpeg}, {0}), request(SaveCommand::Save));
  ASSERT_EQ(tiff.routes.size(), 3u);
  EXPECT_FALSE(tiff.routes[0].copy);
  EXPECT_TRUE(tiff.routes[1].copy);
  EXPECT_FALSE(tiff.routes[2].copy);
}

// A file another program put under the document's name, or wrote into, is not the document's: a
// save over it asks first, and pages that can no longer be read make no file at all.
TEST(SaveDecision, AFileChangedByAnotherProgramIsNotTakenForTheDocuments) {
  const img::PageNature g4{img::kFormatTiffG4, 0, img::kPageCopyable};
  ws::SaveFacts replaced = stored("/d/a.tif", {g4, g4}, {0});
  replaced.fileAtPath = false;
  ws::SaveDecision d = ws::decideSave(replaced, request(SaveCommand::Save));
  EXPECT_EQ(topics(d), QStringList{"changed"});
  EXPECT_EQ(d.questions[0].text, QStringLiteral("/d/a.tif was changed by another program since it was opened. Save your document over it?"));
  // Even a document without changes of its own is written after the question.
  replaced.modified = false;
  EXPECT_TRUE(ws::decideSave(replaced, request(SaveCommand::Save)).write);
  EXPECT_EQ(topics(ws::decideSave(replaced, request(SaveCommand::Save))), QStringList{"changed"});
  // Another name asks nothing of it; a name that holds nothing any more has nothing to lose.
  EXPECT_TRUE(ws::decideSave(replaced, request(SaveCommand::SaveAs, "/d/b.tif")).questions.empty());
  ws::SaveFacts removed = replaced;
  removed.exists = [](const QString&) { return false; };
  d = ws::decideSave(removed, request(SaveCommand::Save));
  EXPECT_TRUE(d.write);
  EXPECT_TRUE(d.questions.empty());
  // A conversion to another name takes away no file but the one opened: the other program's file
  // stays, and nothing is asked about deleting it.
  const img::PageNature deep{img::kFormatTiffLzw, img::kExtraDeepSamples, img::kPageCopyable};
  for (const bool stillThere : {true, false}) {
    ws::SaveFacts gone = stored("/d/a.tif", {g4, deep});
    gone.fileAtPath = false;
    if (!stillThere) gone.exists = [](const QString&) { return false; };
    d = ws::decideSave(gone, request(SaveCommand::Convert, "/d/a.dcx", img::kFormatDcx));
    EXPECT_EQ(topics(d), QStringList{"save"}) << stillThere;
    EXPECT_FALSE(d.deleteOld) << stillThere;
  }

  ws::SaveFacts rewritten = stored("/d/a.tif", {g4, g4}, {0});
  rewritten.fileAtPath = false;
  rewritten.fileUnchanged = false;
  for (const ws::SaveRequest& r : {request(SaveCommand::Save), request(SaveCommand::SaveAs, "/d/b.tif")}) {
    d = ws::decideSave(rewritten, r);
    EXPECT_FALSE(d.write);
    EXPECT_TRUE(d.refusal.contains(QStringLiteral("was changed by another program since it was opened"))) << d.refusal.toStdString();
  }
  // A document whose every page is its own is not read from the file: it is saved.
  ws::SaveFacts allEdited = stored("/d/a.tif", {g4, g4}, {0, 1});
  allEdited.fileAtPath = allEdited.fileUnchanged = false;
  EXPECT_TRUE(ws::decideSave(allEdited, request(SaveCommand::SaveAs, "/d/b.tif")).refusal.isEmpty());
}

// An edited TIFF page takes its tags along from its stored page, wherever it is saved: once another
// program wrote into the file they are no longer there to read, and each save that would have
// carried them asks, naming the pages, and lets them go only on Yes. A format that keeps no such
// tags asks nothing new, and neither does a file as it was opened.
TEST(SaveDecision, TagsAFileNoLongerHoldsGoOnlyAfterAQuestion) {
  const img::PageNature tagged{img::kFormatTiffG4, img::kExtraTiffTags, img::kPageCopyable};
  const img::PageNature bare{img::kFormatTiffG4, 0, img::kPageCopyable};
  // The file as it was opened, written into by another program, or another file renamed over its
  // name (the one opened is still held, and its tags with it).
  enum File { Opened, WrittenInto, RenamedOver };
  const auto doc = [&](File file) {
    ws::SaveFacts f = stored("/d/a.tif", {tagged, bare, tagged}, {0, 1, 2});
    f.fileAtPath = file == Opened;
    f.fileUnchanged = file != WrittenInto;
    return f;
  };
  struct Case {
    const char* what;
    File file;
    ws::SaveRequest request;
    QStringList questions;
  } cases[] = {
      {"Save As a TIFF", WrittenInto, request(SaveCommand::SaveAs, "/d/b.tif"), {"tags"}},
      {"Save over the file", WrittenInto, request(SaveCommand::Save), {"changed", "tags"}},
      {"Convert to a TIFF", WrittenInto, request(SaveCommand::Convert, "/d/c.tif", img::kFormatTiffLzw), {"save", "tags"}},
      {"Save As a format of no tags", WrittenInto, request(SaveCommand::SaveAs, "/d/b.png"), {"pages"}},
      {"Save over another file under the name", RenamedOver, request(SaveCommand::Save), {"changed"}},
      {"the file as it was opened", Opened, request(SaveCommand::SaveAs, "/d/b.tif"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ws::SaveDecision d = ws::decideSave(doc(c.file), c.request);
    EXPECT_TRUE(d.refusal.isEmpty()) << d.refusal.toStdString();
    EXPECT_EQ(topics(d), c.questions);
    // What is written after a Yes: only a file still as it was opened gives its tags.
    const bool carried = c.file != WrittenInto && !c.request.path.endsWith(QStringLiteral(".png"));
    ASSERT_FALSE(d.routes.empty());
    for (const img::PageRoute& r : d.routes) EXPECT_EQ(r.carriesTags, carried);
  }
  // Elsewhere the change is told with what it costs; over the file it was asked about just before.
  const ws::SaveDecision elsewhere = ws::decideSave(doc(WrittenInto), request(SaveCommand::SaveAs, "/d/b.tif"));
  EXPECT_EQ(elsewhere.questions.at(0).text.toStdString(),
            "/d/a.tif was changed by another program since it was opened: the tags it held beside the picture (pages 1 and 3) "
            "can no longer be read, and b.tif is written without them.\rDo you want to continue?");
  const ws::SaveDecision over = ws::decideSave(doc(WrittenInto), request(SaveCommand::Save));
  EXPECT_EQ(over.questions.at(1).text.toStdString(),
            "When it was opened, a.tif held tags beside the picture (pages 1 and 3), which can no longer be read: the file saved is "
            "without them.\rDo you want to continue?");
}

// The document's file by another name: the names given lead to the file the first one names.
ws::SaveFacts withNames(ws::SaveFacts f, std::vector<std::pair<QString, QString>> aliases) {
  f.sameFile = [aliases](const QString& a, const QString& b) {
    auto file = [&](const QString& p) {
      for (const auto& [alias, target] : aliases)
        if (p == alias) return target;
      return p;
    };
    return file(a) == file(b);
  };
  for (const auto& [alias, target] : aliases) {
    const auto exists = f.exists;
    f.exists = [exists, alias](const QString& p) { return p == alias || exists(p); };
  }
  return f;
}

// A file its format reads only in part holds more than the document: a conversion writes the new
// file beside it and never takes it away, and only a save the user agreed to writes over it.
TEST(SaveDecision, AFileReadOnlyInPartIsNeverTakenAwayUnasked) {
  const img::PageNature pdfPage{img::kFormatPdf, 0, 0};
  const img::PageNature epsPage{img::kFormatEps, 0, 0};
  const img::PageNature icoPage{img::kFormatIco, 0, 0};
  struct Case {
    const char* what;
    ws::SaveFacts doc;
    ws::SaveRequest request;
    QStringList questions;
    const char* path;
    const char* says = "";
  } cases[] = {
      {"a PDF converted to TIFF", stored("/d/letter.pdf", {pdfPage}), request(SaveCommand::Convert, "/d/letter.tif", img::kFormatTiff),
       {"save"}, "/d/letter.tif"},
      {"an EPS converted to PNG", stored("/d/art.eps", {epsPage}), request(SaveCommand::Convert, "/d/art.png", img::kFormatPng),
       {"save"}, "/d/art.png"},
      {"an icon converted to JPEG", stored("/d/app.ico", {icoPage}), request(SaveCommand::Convert, "/d/app.jpg", img::kFormatJpeg),
       {"save"}, "/d/app.jpg"},
      {"an icon converted keeping its name goes beside it", stored("/d/app.ico", {icoPage}),
       request(SaveCommand::Convert, "/d/app.ico", img::kFormatBmp), {"save"}, "/d/app.bmp"},
      {"a PDF of pages converted to BMP", stored("/d/letter.pdf", {pdfPage, pdfPage}),
       request(SaveCommand::Convert, "/d/letter.bmp", img::kFormatBmp), {"save", "pages"}, "/d/letter.bmp"},
      {"a PDF saved as over itself through a link", withNames(stored("/d/letter.pdf", {pdfPage}), {{"/d/link.tif", "/d/letter.pdf"}}),
       request(SaveCommand::SaveAs, "/d/link.tif"), {"lost"}, "/d/link.tif",
       "letter.pdf holds its text, its drawings and every page that is not a scanned picture, which Image Lumivex does not keep"},
      {"a PDF whose TIFF beside it is a link to it", withNames(stored("/d/letter.pdf", {pdfPage}), {{"/d/letter.tif", "/d/letter.pdf"}}),
       request(SaveCommand::Save), {"lost"}, "/d/letter.tif", "letter.pdf holds its text"},
      {"an EPS converted onto itself through a link", withNames(stored("/d/art.eps", {epsPage}), {{"/d/art.tif", "/d/art.eps"}}),
       request(SaveCommand::Convert, "/d/art.tif", img::kFormatTiff), {"save", "lost"}, "/d/art.tif", "its PostScript drawing"},
  };
  for (const Case& c : cases) {
    const ws::SaveDecision d = ws::decideSave(c.doc, c.request);
    EXPECT_TRUE(d.refusal.isEmpty()) << c.what << ": " << d.refusal.toStdString();
    EXPECT_EQ(topics(d), c.questions) << c.what;
    EXPECT_EQ(d.path, QString::fromLatin1(c.path)) << c.what;
    EXPECT_FALSE(d.deleteOld) << c.what;
    EXPECT_TRUE(d.questions.back().text.contains(QString::fromLatin1(c.says))) << c.what << ": " << d.questions.back().text.toStdString();
  }
}

// What a file holds beside its pixels goes with it only after a question: a page written anew does
// not carry it, one copied as it is stored does.
TEST(SaveDecision, WhatAFileHoldsBesideItsPixelsIsLostOnlyAfterAQuestion) {
  const img::PageNature camera{img::kFormatExif, img::kExtraExif | img::kExtraIcc, img::kPageLossy};
  const img::PageNature noted{img::kFormatPng, img::kExtraComment, 0};
  const img::PageNature scanned{img::kFormatTiffG4, img::kExtraTiffTags, img::kPageCopyable};
  // The photograph edited, and its file changed by another program: written into, or another file
  // renamed over its name (the one opened is still where that program moved it).
  const auto changed = [&](bool writtenInto) {
    ws::SaveFacts f = stored("/d/a.jpg", {camera}, {0});
    f.fileAtPath = false;
    f.fileUnchanged = !writtenInto;
    return f;
  };
  struct Case {
    const char* what;
    ws::SaveFacts doc;
    ws::SaveRequest request;
    QStringList questions;
    const char* says = "";
    bool deleteOld = false;
  } cases[] = {
      {"a photograph converted to PNG, every pixel kept", stored("/d/a.jpg", {camera}),
       request(SaveCommand::Convert, "/d/a.png", img::kFormatPng), {"save", "delete"}, "a.jpg holds EXIF data, a colour profile, which a.png does not keep.",
       true},
      {"a PNG with notes converted to BMP", stored("/d/a.png", {noted}), request(SaveCommand::Convert, "/d/a.bmp", img::kFormatBmp),
       {"save", "delete"}, "comments", true},
      {"a photograph edited and saved over", stored("/d/a.jpg", {camera}, {0}), request(SaveCommand::Save), {"lost"},
       "a.jpg holds EXIF data, a colour profile, which Image Lumivex does not keep"},
      {"a photograph edited and saved over its file written into", changed(true), request(SaveCommand::Save), {"changed", "held"},
       "When it was opened, a.jpg held EXIF data, a colour profile, which Image Lumivex does not keep: the file saved is without it."},
      {"a photograph edited and saved over another file under its name", changed(false), request(SaveCommand::Save), {"changed"},
       "was changed by another program"},
      // A TIFF page written anew into a TIFF takes its tags along; into any other format it loses them.
      {"a scan of tags converted to PNG", stored("/d/a.tif", {scanned}), request(SaveCommand::Convert, "/d/a.png", img::kFormatPng),
       {"save", "delete"}, "a.tif holds tags beside the picture, which a.png does not keep.", true},
      {"a scan of tags edited and converted to another TIFF", stored("/d/a.tif", {scanned}, {0}),
       request(SaveCommand::Convert, "/d/b.tif", img::kFormatTiffLzw), {"save"}, "", true},
      {"a scan of tags edited and saved over", stored("/d/a.tif", {scanned}, {0}), request(SaveCommand::Save), {}},
      {"a photograph saved as another JPEG, as it is", stored("/d/a.jpg", {camera}), request(SaveCommand::SaveAs, "/d/b.jpg"), {}},
      // The options of a conversion are this save's: the picture is written again.
      {"a photograph converted onto itself", stored("/d/a.jpg", {camera}), request(SaveCommand::Convert, "/d/a.jpg", img::kFormatJpeg),
       {"save", "lost"}, "EXIF data"},
  };
  for (const Case& c : cases) {
    const ws::SaveDecision d = ws::decideSave(c.doc, c.request);
    EXPECT_EQ(topics(d), c.questions) << c.what;
    if (!d.questions.empty()) {
      EXPECT_TRUE(d.questions.back().text.contains(QString::fromLatin1(c.says))) << c.what << ": " << d.questions.back().text.toStdString();
    }
    EXPECT_EQ(d.deleteOld, c.deleteOld) << c.what;
  }
}

// The document's own file reached by another name is the document's file: a save over it asks what
// a save under its own name asks, and a conversion never deletes what it has just written.
TEST(SaveDecision, TheDocumentsFileByAnotherNameIsAskedAboutAsByItsOwn) {
  const img::PageNature deep{img::kFormatTiffLzw, img::kExtraDeepSamples, img::kPageCopyable};
  const auto edited = [&] { return withNames(stored("/d/a.tif", {deep}, {0}), {{"/d/link.tif", "/d/a.tif"}, {"/d/sub/../a.tif", "/d/a.tif"}}); };
  for (const char* name : {"/d/a.tif", "/d/link.tif", "/d/sub/../a.tif"}) {
    const ws::SaveDecision d = ws::decideSave(edited(), request(SaveCommand::SaveAs, name));
    EXPECT_EQ(topics(d), QStringList{"lost"}) << name;
    EXPECT_TRUE(d.questions.front().text.contains(QStringLiteral("a.tif holds samples of more than 8 bits"))) << name;
  }
  // Another file under a name of its own is only overwritten.
  ws::SaveFacts other = edited();
  const auto exists = other.exists;
  other.exists = [exists](const QString& p) { return p == QStringLiteral("/d/b.tif") || exists(p); };
  EXPECT_EQ(topics(ws::decideSave(other, request(SaveCommand::SaveAs, "/d/b.tif"))), QStringList{"overwrite"});

  // The file the document holds, renamed by another program: its new name is still the document's
  // file, and the document's name now holds another program's file.
  ws::SaveFacts moved = stored("/d/a.tif", {deep}, {0});
  moved.fileAtPath = false;
  moved.holdsOpenedFile = [](const QString& p) { return p == QStringLiteral("/d/old.tif"); };
  moved.exists = [](const QString& p) { return p == QStringLiteral("/d/old.tif") || p == QStringLiteral("/d/a.tif"); };
  EXPECT_EQ(topics(ws::decideSave(moved, request(SaveCommand::SaveAs, "/d/old.tif"))), QStringList{"lost"});
  EXPECT_EQ(topics(ws::decideSave(moved, request(SaveCommand::SaveAs, "/d/a.tif"))), QStringList{"changed"});

  // A conversion whose new name is a link to the old file writes the old file: nothing is deleted.
  const img::PageNature fax{img::kFormatTiffG4, 0, img::kPageCopyable};
  const ws::SaveFacts g4 = withNames(stored("/d/a.tif", {fax, fax}), {{"/d/a.dcx", "/d/a.tif"}});
  const ws::SaveDecision d = ws::decideSave(g4, request(SaveCommand::Convert, "/d/a.dcx", img::kFormatDcx));
  EXPECT_FALSE(d.deleteOld);
  EXPECT_EQ(topics(d), QStringList{"save"});
}

// A file of several names (hard links) is replaced under one of them: the user hears of the others
// before anything is written, once the name is settled.
TEST(SaveDecision, OtherNamesOfTheFileWrittenAreToldBeforeTheSave) {
  ws::SaveFacts doc = facts("/d/a.tif", 4, 1);
  ws::SaveDecision d = ws::decideSave(doc, request(SaveCommand::Save));
  EXPECT_TRUE(ws::otherNamesQuestion(doc, d).isEmpty());
  for (const auto& [others, says] : {std::pair{1, "a.tif is also reached by another name (a hard link), which keeps what it holds now"},
                                     std::pair{3, "a.tif is also reached by 3 other names (hard links), which keep what it holds now"}}) {
    doc.otherNames = [n = others](const QString& p) { return p == QStringLiteral("/d/a.tif") ? n : 0; };
    EXPECT_TRUE(ws::otherNamesQuestion(doc, d).startsWith(QString::fromLatin1(says))) << ws::otherNamesQuestion(doc, d).toStdString();
  }
  EXPECT_TRUE(ws::otherNamesQuestion(doc, ws::decideSave(doc, request(SaveCommand::SaveAs, "/d/b.tif"))).isEmpty());
  // Nothing written, nothing to tell.
  doc.modified = false;
  d = ws::decideSave(doc, request(SaveCommand::Save));
  ASSERT_FALSE(d.write);
  EXPECT_TRUE(ws::otherNamesQuestion(doc, d).isEmpty());
}

TEST(SaveDecision, ConvertTakesTheOldFileAwayOnlyWhenEveryPageWentToTheNewOne) {
  const ws::SaveFacts doc = facts("/d/a.tif", 4, 3);
  EXPECT_TRUE(ws::decideSave(doc, request(SaveCommand::Convert, "/d/a.dcx", img::kFormatDcx)).deleteOld);
  EXPECT_FALSE(ws::decideSave(doc, request(SaveCommand::Convert, "/d/a.png", img::kFormatPng)).deleteOld);
  EXPECT_FALSE(ws::decideSave(doc, request(SaveCommand::Convert, "/d/a.tif", img::kFormatTiff)).deleteOld);
  EXPECT_FALSE(ws::decideSave(doc, request(SaveCommand::SaveAs, "/d/b.tif")).deleteOld);
}

// Options chosen in the convert dialog are the document's from then on; a TIFF compression chosen
// there goes to every page.
TEST(SaveDecision, OptionsChosenForTheDocumentStayWithIt) {
  ws::SaveFacts doc = facts("/d/a.tif", 4, 2);
  ws::SaveRequest convert = request(SaveCommand::Convert, "/d/a.tif", img::kFormatTiff);
  convert.options.tiffCompression = img::kTiffG4;
  convert.compressionChosen = true;
  ws::SaveDecision d = ws::decideSave(doc, convert);
  EXPECT_TRUE(d.choice.compressionChosen);
  EXPECT_EQ(d.choice.options.tiffCompression, img::kTiffG4);
  EXPECT_TRUE(d.keptCompressionChosen);
  doc.options = d.keptOptions;
  doc.compressionChosen = d.keptCompressionChosen;
  d = ws::decideSave(doc, request(SaveCommand::Save));
  EXPECT_TRUE(d.choice.compressionChosen);
  EXPECT_EQ(d.choice.options.tiffCompression, img::kTiffG4);
  EXPECT_FALSE(d.choice.optionsChosen);
}

}  // namespace
