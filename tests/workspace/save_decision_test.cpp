// What Save, Save As and Convert decide for a document: the questions in their order and what is
// written, without any window or file.
#include "workspace/document/save_decision.h"

#include <QSet>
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
      {"Convert of colour to PBM", facts("/d/a.tif", 4, 1), request(SaveCommand::Convert, "/d/a.pbm", 23), {"save", "colours"},
       "/d/a.pbm", 23, 1},
      {"Convert of greys to PGM", facts("/d/a.tif", 4, 1, PixelKind::Grey), request(SaveCommand::Convert, "/d/a.pgm", 22),
       {"save"}, "/d/a.pgm", 22, 1},
      {"Convert of greys to CALS", facts("/d/a.tif", 4, 1, PixelKind::Grey), request(SaveCommand::Convert, "/d/a.cal", 33),
       {"save", "colours"}, "/d/a.cal", 33, 1},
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

// What the file held that the pictures as read do not is lost only by writing over that file,
// and only after the user agrees.
TEST(SaveDecision, WritingOverAFileThatHeldMoreAsksFirst) {
  ws::SaveFacts doc = facts("/d/a.png", img::kFormatPng, 1);
  doc.lost = QStringLiteral("transparency");
  const ws::SaveDecision inPlace = ws::decideSave(doc, request(SaveCommand::Save));
  ASSERT_EQ(topics(inPlace), QStringList{"lost"});
  EXPECT_TRUE(inPlace.questions[0].text.startsWith(QStringLiteral("a.png holds transparency")));
  EXPECT_EQ(topics(ws::decideSave(doc, request(SaveCommand::Convert, "/d/a.png", img::kFormatPng))), QStringList({"save", "lost"}));
  EXPECT_TRUE(ws::decideSave(doc, request(SaveCommand::SaveAs, "/d/b.png")).questions.empty());
}

TEST(SaveDecision, ConvertTakesTheOldFileAwayOnlyWhenEveryPageWentToTheNewOne) {
  const ws::SaveFacts doc = facts("/d/a.tif", 4, 3);
  EXPECT_TRUE(ws::decideSave(doc, request(SaveCommand::Convert, "/d/a.dcx", img::kFormatDcx)).deleteOld);
  EXPECT_FALSE(ws::decideSave(doc, request(SaveCommand::Convert, "/d/a.png", img::kFormatPng)).deleteOld);
  EXPECT_FALSE(ws::decideSave(doc, request(SaveCommand::Convert, "/d/a.tif", img::kFormatTiff)).deleteOld);
  EXPECT_FALSE(ws::decideSave(doc, request(SaveCommand::SaveAs, "/d/b.tif")).deleteOld);
}

// Options chosen in the convert dialog are the document's from then on; a TIFF compression chosen
// there goes to every page that it can hold.
TEST(SaveDecision, OptionsChosenForTheDocumentStayWithIt) {
  ws::SaveFacts doc = facts("/d/a.tif", 4, 2);
  ws::SaveRequest convert = request(SaveCommand::Convert, "/d/a.tif", img::kFormatTiff);
  convert.options.tiffCompression = img::kTiffG4;
  convert.compressionChosen = true;
  ws::SaveDecision d = ws::decideSave(doc, convert);
  EXPECT_EQ(d.tiff.chosen, img::kTiffG4);
  EXPECT_TRUE(d.keptCompressionChosen);
  doc.options = d.keptOptions;
  doc.compressionChosen = d.keptCompressionChosen;
  EXPECT_EQ(ws::decideSave(doc, request(SaveCommand::Save)).tiff.chosen, img::kTiffG4);
  // Without a choice each page keeps its own, and a new page takes the document's kind of TIFF.
  const ws::SaveDecision fax = ws::decideSave(facts("/d/f.tif", img::kFormatTiffG4, 2), request(SaveCommand::Save));
  EXPECT_EQ(fax.tiff.chosen, -1);
  EXPECT_EQ(fax.tiff.forNew, img::kTiffG4);
  EXPECT_EQ(ws::decideSave(facts("/d/f.png", img::kFormatPng, 1), request(SaveCommand::SaveAs, "/d/f.tif")).tiff.forNew,
            img::kTiffNone);
}

TEST(SaveDecision, EveryTiffPageGetsACompressionThatHoldsIt) {
  struct Case {
    int32_t chosen, forNew;
    PixelKind kind;
    int32_t own;
    int32_t expected;
  } cases[] = {
      // A page read with a compression keeps it.
      {-1, img::kTiffG4, PixelKind::Bilevel, img::kTiffG4, img::kTiffG4},
      {-1, img::kTiffG4, PixelKind::Colour, img::kTiffLzw, img::kTiffLzw},
      {-1, img::kTiffNone, PixelKind::Colour, img::kTiffJpeg, img::kTiffJpeg},
      // A page of its own takes the document's; a fax compression holds black and white only.
      {-1, img::kTiffG4, PixelKind::Bilevel, -1, img::kTiffG4},
      {-1, img::kTiffG4, PixelKind::Colour, -1, img::kTiffLzw},
      {-1, img::kTiffG3, PixelKind::Grey, -1, img::kTiffLzw},
      // A chosen compression goes to every page it holds, whatever the page had.
      {img::kTiffPackBits, img::kTiffG4, PixelKind::Bilevel, img::kTiffG4, img::kTiffPackBits},
      {img::kTiffG4, img::kTiffNone, PixelKind::Bilevel, img::kTiffLzw, img::kTiffG4},
      {img::kTiffG4, img::kTiffNone, PixelKind::Palette, img::kTiffNone, img::kTiffLzw},
      // JPEG holds greys and colour; pages of few colours keep them exactly.
      {img::kTiffJpeg, img::kTiffNone, PixelKind::Colour, -1, img::kTiffJpeg},
      {img::kTiffJpeg, img::kTiffNone, PixelKind::Grey, -1, img::kTiffJpeg},
      {img::kTiffJpeg, img::kTiffNone, PixelKind::Bilevel, -1, img::kTiffG4},
      {img::kTiffJpeg, img::kTiffNone, PixelKind::Palette, -1, img::kTiffLzw},
  };
  for (const Case& c : cases) {
    ws::TiffPages t;
    t.chosen = c.chosen;
    t.forNew = c.forNew;
    EXPECT_EQ(t.compressionFor(c.kind, c.own), c.expected) << c.chosen << " " << c.forNew << " " << static_cast<int>(c.kind) << " " << c.own;
  }
}

}  // namespace
