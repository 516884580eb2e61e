// The main window itself: the thumbnail strip and panes, the page view's mouse and keys, start-up,
// the first activation, shut-down and the annotation notifications.
#include "runtime/twips.h"
#include "tests/support/engine_copies.h"
#include "tests/support/main_window_fixture.h"
#include "workspace/annotation_commands.h"
#include "workspace/first_activation.h"
#include "workspace/command_table.h"
#include "workspace/view_commands.h"

#include <QApplication>
#include <QTest>

namespace {

using namespace mainwindowtest;
using namespace modVars;
using testsupport::RecordedCall;

// Nine 16×20 pages in one column overflow the viewport, so the strip must scroll. Clicking the
// last thumbnail and then the first checks that the scroll follows the current page both ways. The
// toolbar part checks that button keys are matched case for case.
TEST_F(MainWindowTest, StripScrollsToTheCurrentPageAndToolbarKeysMatchExactly) {
  std::vector<Page> pages(9, Page{16, 20, 0x808080});
  const QString path = file(QStringLiteral("nine.tif"), pages, 4);
  frmImgClntForm* w = window();
  w->fnOpenImgFile(path);
  ASSERT_EQ(pageCount(), 9);
  // Nine pages in one column do not fit: the scroll bar shows and the grid is taller.
  EXPECT_TRUE(w->vsTmb->isVisible());
  // Both sides are in twips: the grid height from the strip, and the viewport height from
  // tw::Height.
  EXPECT_GT(w->strip().gridHeight(), tw::Height(w->picMain));
  EXPECT_EQ(w->vsTmb->value(), 0);

  w->ixTmb_Click(8);
  const int v = w->vsTmb->value();
  EXPECT_GT(v, 0);
  // One step of the scroll bar moves the grid up 200 twips. For example, a value of 3 puts gridTop
  // near -600, within one pixel's 15-twip tolerance.
  EXPECT_NEAR(w->strip().gridTop(), -200.0 * v, 15);
  // The last thumbnail, with its 280-twip margin, lies inside the viewport.
  const double bottom = thumbPlace(w, 8).bottom() + 280;
  // Taking off the scrolled amount (200 × v) gives the last thumbnail's lower edge in viewport
  // terms. It must not pass the viewport height converted to twips, allowing one 200-twip step.
  EXPECT_LE(bottom - 200.0 * v, w->picMain->height() * rt::Screen::TwipsPerPixelY() + 200);
  w->ixTmb_Click(0);
  EXPECT_EQ(w->vsTmb->value(), 0);

  // Toolbar keys compare exactly.
  ws::toolbarButtonClick(*w, "tbrImage", QStringLiteral("Next"));
  EXPECT_EQ(doc().currentPage, 0);
  ws::toolbarButtonClick(*w, "tbrImage", QStringLiteral("next"));
  EXPECT_EQ(doc().currentPage, 1);
  ws::toolbarButtonClick(*w, "tbrMode", QStringLiteral("selrect"));
  EXPECT_TRUE(w->Button(w->tbrMode, "selrect")->isChecked());
  EXPECT_FALSE(w->Button(w->tbrMode, "selhand")->isChecked());
  // "Close" is likewise no key here, so the document stays open and its path is unchanged.
  ws::toolbarButtonClick(*w, "tbrFile", QStringLiteral("Close"));
  EXPECT_EQ(doc().path, path);
  // A save keeps the pressed mode; nothing was changed, so closing asks nothing.
  ASSERT_TRUE(w->mnuFileSave_Click());
  EXPECT_TRUE(w->Button(w->tbrMode, "selrect")->isChecked());
  // Only the lowercase "close" closes. No message box is recorded because the save above left
  // nothing modified.
  ws::toolbarButtonClick(*w, "tbrFile", QStringLiteral("close"));
  EXPECT_TRUE(doc().path.isEmpty());
  EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(MainWindowTest, AnnotationMenuOffersSelectAllAndBurnInOnlyWithAnnotations) {
  frmImgClntForm* w = window();
  w->fnOpenImgFile(file(QStringLiteral("one.bmp"), {{8, 8, 0xFFFFFF}}, 5));
  // The item is enabled first, so a false result proves that mnuAnn_Click turned it off for a page
  // with no annotations.
  w->Menu("mnuAnnSelectAll")->setEnabled(true);
  ws::mnuAnn_Click(*w);
  EXPECT_FALSE(w->Menu("mnuAnnSelectAll")->isEnabled());
  EXPECT_FALSE(w->Menu("mnuAnnBurnIn")->isEnabled());
  // Burn In answered No leaves the page as it was.
  dialogs.answerMsgBox(rt::vbNo);
  const QImage before = w->ixMain->Picture();
  ws::mnuAnnBurnIn_Click(*w);
  // The message uses \r as its line separator, and the comparison is exact.
  EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("This operation is permanent!\rDo you want to continue?"));
  EXPECT_EQ(w->ixMain->Picture(), before);
  EXPECT_FALSE(doc().docModified);
}

TEST_F(MainWindowTest, PanesFollowTheWindowSizeButNeverShrinkToNothing) {
  frmImgClntForm* w = window();
  w->fnOpenImgFile(file(QStringLiteral("three.tif"), kThreePages, 4));
  const double tpp = rt::Screen::TwipsPerPixelY();
  // The top of the thumbnail pane, in twips, is the fixed part of the height arithmetic below.
  const double top = w->fraTmb->y() * tpp;
  w->setHeight(9000);
  // The panes fill the window height less their top and 1180 twips. For example, with top 1000 a
  // 9000-twip window gives panes of about 6820 twips.
  EXPECT_NEAR(w->fraTmb->height() * tpp, 9000 - top - 1180, 15);
  EXPECT_NEAR(w->fraEdt->height() * tpp, 9000 - top - 1180, 15);
  // The page view sits 180 twips shorter than its pane.
  EXPECT_NEAR(tw::Height(w->ixMain), w->fraEdt->height() * tpp - 180, 15);
  const int paneHeight = w->fraEdt->height();
  // This height is below top + 1180, so the panes would come out negative. The layout keeps the
  // last height instead.
  w->setHeight(top + 1000);  // nothing would be left: the panes keep their size
  EXPECT_EQ(w->fraEdt->height(), paneHeight);
  w->setWidth(12000);
  // The page pane reaches to 130 twips short of the window's right edge.
  EXPECT_NEAR(w->fraEdt->width() * rt::Screen::TwipsPerPixelX(), 12000 - w->fraEdt->x() * rt::Screen::TwipsPerPixelX() - 130, 15);
}

TEST_F(MainWindowTest, DroppedDividerResizesThePanesWithinTheirLimits) {
  frmImgClntForm* w = window();
  w->fnOpenImgFile(file(QStringLiteral("three.tif"), kThreePages, 4));
  const double tpp = rt::Screen::TwipsPerPixelX();
  auto left = [&] { return w->imgDivider->x() * tpp; };
  // The drop position is in window twips here. The divider lands at 4000, the thumbnail pane ends
  // there, and the page pane starts right after the divider's width.
  w->picChild_DragDrop(w->imgDivider, 4000, 0);
  EXPECT_NEAR(left(), 4000, 15);
  EXPECT_NEAR(w->fraTmb->width() * tpp, 4000 - w->fraTmb->x() * tpp, 15);
  EXPECT_NEAR(w->fraEdt->x() * tpp, 4000 + w->imgDivider->width() * tpp, 15);
  EXPECT_NEAR(w->fraEdt->width() * tpp, w->Width() - w->fraEdt->x() * tpp - 130, 15);
  // The left limit of 2100 twips keeps a minimum thumbnail pane width.
  w->picChild_DragDrop(w->imgDivider, 1000, 0);  // too far left: stops at 2100
  EXPECT_NEAR(left(), 2100, 15);
  const double pageLeft = w->fraEdt->x() * tpp;
  // A drop on the page view is in that view's own coordinates, so the divider lands at the page
  // pane's left plus 1500.
  w->ixMain_DragDrop(w->imgDivider, 1500, 0);
  EXPECT_NEAR(left(), pageLeft + 1500, 15);
  // On the right, the divider stops 2100 twips plus its own width short of the window width.
  w->ixMain_DragDrop(w->imgDivider, static_cast<float>(w->fraEdt->width() * tpp - 500), 0);  // too far right
  EXPECT_NEAR(left(), w->Width() - 2100 - w->imgDivider->width() * tpp, 15);
  const double before = left();
  // Only a drag of imgDivider is acted on. A drop whose source is fraTmb leaves the layout
  // unchanged.
  w->ixMain_DragDrop(w->fraTmb, 100, 0);  // only the divider moves the panes
  EXPECT_EQ(left(), before);
}

TEST_F(MainWindowTest, PageViewMouseSelectsInRectangleModeAndPansInHandMode) {
  frmImgClntForm* w = window();
  w->fnOpenImgFile(file(QStringLiteral("big.bmp"), {{400, 300, 0xFFFFFF}}, 5));
  img::ImagingControl* ix = w->ixMain;
  const float tx = static_cast<float>(rt::Screen::TwipsPerPixelX()), ty = static_cast<float>(rt::Screen::TwipsPerPixelY());
  ws::toolbarButtonClick(*w, "tbrMode", QStringLiteral("selrect"));
  struct Drag {
    int x0, y0, x1, y1;
    bool selects;
  };
  // The first drag spans 50×30 pixels and leaves a selection of that size in image pixels. The
  // second has x0 == x1, a zero-width rectangle, and leaves no selection.
  for (const Drag& d : {Drag{10, 10, 60, 40, true}, Drag{20, 20, 20, 50, false}}) {
    Q_EMIT ix->MouseDown(1, 0, d.x0 * tx, d.y0 * ty);
    Q_EMIT ix->MouseMove(1, 0, d.x1 * tx, d.y1 * ty);
    Q_EMIT ix->MouseUp(1, 0, d.x1 * tx, d.y1 * ty);
    EXPECT_EQ(ix->SelectionVisible(), d.selects) << d.x1;
    if (d.selects) {
      EXPECT_EQ(ix->SelectionWidth(), d.x1 - d.x0);
      EXPECT_EQ(ix->SelectionHeight(), d.y1 - d.y0);
    }
  }
  w->fnClearSelection();
  EXPECT_FALSE(ix->SelectionVisible());

  // The hand drags the page: the view scrolls against the pointer.
  ws::toolbarButtonClick(*w, "tbrMode", QStringLiteral("selhand"));
  // Zooming to 4× gives the 400×300 page room to scroll, so the scroll positions below are not
  // clamped.
  ws::zoomFixed(*w, 4.0f);
  ix->setScrollPosX(200);
  ix->setScrollPosY(200);
  Q_EMIT ix->MouseDown(1, 0, 100 * tx, 100 * ty);
  Q_EMIT ix->MouseMove(1, 0, 70 * tx, 90 * ty);
  // The pointer moved by (-30, -10) pixels and the view scrolled by (+30, +10), from 200 to 230
  // and 210.
  EXPECT_EQ(ix->ScrollPosX(), 230);
  EXPECT_EQ(ix->ScrollPosY(), 210);
  Q_EMIT ix->MouseUp(1, 0, 70 * tx, 90 * ty);
  EXPECT_EQ(ix->MousePointer(), 99);
  // Panning is view-only and must not mark the document modified.
  EXPECT_FALSE(doc().docModified);
}

// ---- Start-up, first activation, shut-down ---------------------------------------------------------

// The window paints itself, the page view in its back colour, before it reads the document named
// on the command line; it does not stay unpainted while a long document is read.
TEST_F(MainWindowTest, TheWindowPaintsBeforeTheCommandLineDocumentIsRead) {
  const QString path = file(QStringLiteral("doc.tif"), kThreePages, 4);
  // The command line is set before Show, so the start-up path opens this file.
  ws::setCommandLine(path);
  frmImgClntForm* w = frmImgClnt.get();
  // The watcher records any paint of the page view that arrives while no document path is set yet.
  // It never swallows the event.
  struct PaintWatch : QObject {
    bool paintedEmpty = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint && doc().path.isEmpty()) paintedEmpty = true;
      return false;
    }
  } watch;
  w->ixMain->installEventFilter(&watch);
  w->Show();
  // Just after Show the document has not been read: opening is deferred past the first paint.
  EXPECT_TRUE(doc().path.isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([] { return !doc().path.isEmpty(); }));
  EXPECT_EQ(doc().path, path);
  EXPECT_TRUE(watch.paintedEmpty);
  w->ixMain->removeEventFilter(&watch);
  waitForScannerCheck(w);
}

// Associations are offered only when the command line is empty or blank and FileAssoc is not "1".
// A named file goes, trimmed, to the frmAlbum window instead. Each case resets gblnActivated so
// that it runs as a first activation.
TEST_F(MainWindowTest, FirstActivationFollowsTheCommandLineAndTheAssociationValue) {
  struct Case {
    const char* commandLine;
    std::optional<QString> fileAssoc;
    bool offersAssociations;
    const char* album;
  };
  const Case cases[] = {
      {"", QStringLiteral("1"), false, nullptr},
      {"", std::nullopt, true, nullptr},
      {"", QStringLiteral("0"), true, nullptr},
      {"   ", QStringLiteral("yes"), true, nullptr},
      {" /albums/holiday.kvt  ", std::nullopt, false, "/albums/holiday.kvt"},
      {"/albums/WORK.KVT", QStringLiteral("0"), false, "/albums/WORK.KVT"},
  };
  int offers = 0;
  QString album;
  ws::registerWindow(QStringLiteral("frmExtAssoc"), [&](const QStringList&) { ++offers; });
  ws::registerWindow(QStringLiteral("frmAlbum"), [&](const QStringList& a) { album = a.value(0); });
  window();
  for (const Case& c : cases) {
    setFileAssoc(c.fileAssoc);
    offers = 0;
    album.clear();
    ws::setCommandLine(QString::fromLatin1(c.commandLine));
    gblnActivated = false;
    ws::firstActivation();
    // The second call must add no offer and no album, or the counts checked below would be off.
    ws::firstActivation();  // later activations do nothing
    EXPECT_EQ(offers, c.offersAssociations ? 1 : 0) << c.commandLine;
    EXPECT_EQ(album, QString::fromLatin1(c.album ? c.album : "")) << c.commandLine;
    if (c.offersAssociations) {
      // Offering the associations also writes "1" to the FileAssoc value.
      EXPECT_EQ(readValue(plat::reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane\\Lumivex", "FileAssoc"), QStringLiteral("1"));
    }
  }
}

// The program's arguments: the options it answers or refuses, and the files; "--" ends the options.
TEST(CommandLine, OptionsAndFilesAndTheEndOfTheOptions) {
  // "--" ends option parsing: every later word is a file, including a second "--". A lone "-" is a
  // file. "--foo" is reported as the unknown option ahead of "-x". An option mixed with files
  // still leaves the files listed.
  struct Case {
    QStringList arguments;
    bool help, version;
    const char* unknown;
    QStringList files;
  } cases[] = {
      {{}, false, false, "", {}},
      {{"photo.jpg"}, false, false, "", {"photo.jpg"}},
      {{"photo.jpg", "fax3.tif"}, false, false, "", {"photo.jpg", "fax3.tif"}},
      {{"photo.jpg", "--help"}, true, false, "", {"photo.jpg"}},
      {{"--version"}, false, true, "", {}},
      {{"--foo", "-x"}, false, false, "--foo", {}},
      {{"-"}, false, false, "", {"-"}},
      {{"--", "--help", "-name.tif"}, false, false, "", {"--help", "-name.tif"}},
      {{"a.tif", "--", "--", "b.tif"}, false, false, "", {"a.tif", "--", "b.tif"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const ws::CommandLineWords w = ws::readCommandLine(c.arguments);
    EXPECT_EQ(w.help, c.help);
    EXPECT_EQ(w.version, c.version);
    EXPECT_EQ(w.unknownOption, QString::fromLatin1(c.unknown));
    EXPECT_EQ(w.files, c.files);
  }
}

// Several files on the command line: the first is opened, and a message names those that were not,
// also when the first could not be opened.
TEST_F(MainWindowTest, FilesAfterTheFirstOnTheCommandLineAreNamedAsNotOpened) {
  const QString first = file(QStringLiteral("photo.bmp"), {{8, 8, 0}}, 5);
  const QString second = file(QStringLiteral("fax3.tif"), {{8, 8, 0}}, 4);
  // The third path is only named, never created. The note must list it all the same.
  const QString third = dir.file(QStringLiteral("notes.tif"));
  const QString note = QStringLiteral("One file is opened at a time. These files were not opened:\r") + second + QLatin1Char('\r') + third;
  window();
  // The first file is opened and the rest are left for the note.
  ws::setCommandLine(first, {second, third});
  dialogs.answerMsgBox(rt::vbOK);
  gblnActivated = false;
  ws::firstActivation();
  EXPECT_EQ(doc().path, first);
  ASSERT_EQ(dialogs.calls().size(), 1u);
  EXPECT_EQ(dialogs.calls()[0].text, note);
  EXPECT_EQ(dialogs.calls()[0].icon(), rt::vbInformation);
  EXPECT_EQ(dialogs.calls()[0].title, QStringLiteral("Information"));

  bool closed = false;
  // Closing before the second round makes the next activation start without a document.
  frmImgClnt->fnCloseFile(false, closed);
  ws::setCommandLine(dir.file(QStringLiteral("missing.tif")), {second, third});
  // Two answers are queued: one for the error on the missing file and one for the note, which
  // still follows.
  dialogs.answerMsgBox(rt::vbOK).answerMsgBox(rt::vbOK);
  gblnActivated = false;
  ws::firstActivation();
  // calls()[0] is the first round's note, so the second round adds the error at index 1 and the
  // note at index 2.
  ASSERT_EQ(dialogs.calls().size(), 3u);
  EXPECT_EQ(dialogs.calls()[1].title, QStringLiteral("Error"));
  EXPECT_EQ(dialogs.calls()[2].text, note);
}

// An annotation engine that cannot be loaded (a copy cut short by a full disk, an empty file,
// something else under its name) does not stop the program: the start says once why, over the
// window, and no annotation command is offered whatever document is open.
TEST_F(MainWindowTest, AnEngineThatCannotBeLoadedIsSaidOnceAndItsCommandsStayOff) {
  // This restores the engine's library path on every exit from the test, including a failed
  // ASSERT.
  struct EnginePath {
    const QString saved = ann::AnnotationControl::libraryPath();
    ~EnginePath() { ann::AnnotationControl::setLibraryPath(saved); }
  } restore;
  const QString document = file(QStringLiteral("page.tif"), {{40, 30, 0xFFFFFF}}, 4);
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"cut.so", testsupport::engineCutInHalf(), "the file is cut short (it holds "},
      {"empty.so", QByteArray(), "the file is empty"},
      {"notes.so", QByteArray("These are notes, not a program.\n"), "the file is not a program library"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString engine = dir.file(QString::fromLatin1(c.name));
    testsupport::writeFileBytes(engine, c.bytes);
    ann::AnnotationControl::setLibraryPath(engine);
    const std::size_t before = dialogs.calls().size();
    dialogs.answerMsgBox(rt::vbOK);
    // Making the window loads the engine, which is when the single error message is expected.
    frmImgClntForm* w = window();
    ASSERT_EQ(dialogs.calls().size(), before + 1);
    const RecordedCall& said = dialogs.calls().back();
    // The message starts with the path and the reason, may carry further detail, and ends with the
    // fixed sentence checked next.
    const QString start = QStringLiteral("The annotation engine %1 cannot be loaded: %2").arg(engine, QString::fromLatin1(c.reason));
    EXPECT_TRUE(said.text.startsWith(start)) << said.text.toStdString();
    EXPECT_TRUE(said.text.endsWith(QStringLiteral(". Annotations cannot be shown or drawn."))) << said.text.toStdString();
    EXPECT_EQ(said.title, QStringLiteral("Error"));
    EXPECT_EQ(said.icon(), rt::vbExclamation);

    // The window works; the document opens, and every way to annotations is off.
    w->fnOpenImgFile(document);
    ASSERT_EQ(doc().path, document);
    EXPECT_TRUE(w->ixMain->hasImage());
    Q_EMIT w->Menu(QStringLiteral("mnuAnn"))->menu()->aboutToShow();
    for (const char* item : {"mnuAnnPalette", "mnuAnnBurnIn", "mnuAnnSelectAll"}) EXPECT_FALSE(enabled(w->Menu(item))) << item;
    EXPECT_FALSE(enabled(w->Button(w->tbrAnno, QStringLiteral("annotation"))));
    EXPECT_FALSE(enabled(w->Button(w->tbrMode, QStringLiteral("selarrow"))));
    EXPECT_TRUE(enabled(w->Button(w->tbrMode, QStringLiteral("selhand"))));
    EXPECT_TRUE(enabled(w->Button(w->tbrFile, QStringLiteral("save"))));

    // Another activation of the window says nothing more.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(w);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.calls().size(), before + 1);
    // Each case ends with the window unloaded, so the next case builds a new one with its own
    // engine path.
    ASSERT_TRUE(unloadNow());
  }
}

TEST_F(MainWindowTest, UnreadableCommandLineFileGetsTheErrorMessage) {
  // The file starts with the "BM" signature, but its body is not a picture, so it fails at
  // decoding rather than at opening.
  QFile bad(dir.file(QStringLiteral("bad.bmp")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("BM this is not a picture");
  bad.close();
  frmImgClntForm* w = window();
  for (const QString& path : {dir.file(QStringLiteral("missing.tif")), dir.file(QStringLiteral("bad.bmp"))}) {
    ws::setCommandLine(path);
    dialogs.answerMsgBox(rt::vbOK);
    gblnActivated = false;
    ws::firstActivation();
    const RecordedCall& m = dialogs.calls().back();
    EXPECT_EQ(m.icon(), rt::vbExclamation) << path.toStdString();
    EXPECT_EQ(m.title, QStringLiteral("Error"));
    EXPECT_FALSE(m.text.isEmpty());
    // After either failure the caption is the one for no document, and Save stays off.
    EXPECT_EQ(w->Caption(), QStringLiteral("   Image Lumivex"));
    EXPECT_TRUE(doc().path.isEmpty());
    EXPECT_FALSE(enabled(w->Button(w->tbrFile, "save")));
  }
}

TEST_F(MainWindowTest, StartUpRecordsTheScannerAndRegistersTheDocumentType) {
  // A scanner is reported before the window is made, and start-up records it in scannerPresent.
  setScanners(true);
  frmImgClntForm* w = window();
  EXPECT_TRUE(doc().scannerPresent);
  EXPECT_TRUE(enabled(w->Button(w->tbrScan, "scannew")));
  EXPECT_TRUE(enabled(w->Menu("mnuScanNew")));
  // Append stays off with no document and with the one-page BMP. It turns on for the two-page TIFF
  // below.
  EXPECT_FALSE(enabled(w->Button(w->tbrScan, "scanappend")));
  w->fnOpenImgFile(file(QStringLiteral("one.bmp"), {{8, 8, 0}}, 5));
  EXPECT_TRUE(enabled(w->Button(w->tbrScan, "scanoverwrite")));
  EXPECT_FALSE(enabled(w->Button(w->tbrScan, "scanappend")));
  w->mnuFileClose_Click();
  w->fnOpenImgFile(file(QStringLiteral("two.tif"), {{8, 8, 0}, {9, 9, 0}}, 4));
  EXPECT_TRUE(enabled(w->Button(w->tbrScan, "scanappend")));
  EXPECT_TRUE(enabled(w->Menu("mnuScanInsert")));

  using plat::reg::HKEY_CLASSES_ROOT;
  // The registered commands name the program in the application's own directory.
  const QString program = rt::App::Path() + QStringLiteral("/kvtLumivex");
  EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, "ImageLumivex.Application.1", nullptr), QStringLiteral("Image Lumivex"));
  EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, "ImageLumivex.Application.1\\shell\\open\\command", nullptr), program + " %1");
  EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, "ImageLumivex.Application.1\\shell\\edit\\command", nullptr), program + " %1");
  EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, "ImageLumivex.Application.1\\DefaultIcon", nullptr), program + ",0");
  EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, "ImageLumivex.Application.1\\CurVer", nullptr),
            QStringLiteral("ImageLumivex.Application.1"));
  EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, ".kvt", nullptr), QStringLiteral("ImageLumivex.Application.1"));
  EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, ".kvt", "Perceived Type"), QStringLiteral("text"));
}

TEST_F(MainWindowTest, ClosingTheWindowLogsOutOnlyWhenTheCloseGoesAhead) {
  struct Case {
    // This is the answer given to the save prompt that the modified flag causes on unload.
    int answer;            // to the save prompt
    bool logoutSucceeds;
    bool closes;
    bool loggedOut;
    bool failureMessage;
  };
  const Case cases[] = {{rt::vbCancel, true, false, false, false},
                        {rt::vbNo, true, true, true, false},
                        {rt::vbNo, false, true, true, true}};
  for (const Case& c : cases) {
    QStringList commands;
    // The frmTCPIP handler records each command. It sets the network result to Succeeded only for
    // cases where logout succeeds; otherwise the failure message follows.
    ws::registerWindow(QStringLiteral("frmTCPIP"), [&](const QStringList& args) {
      const QString command = args.value(0);
      commands << command;
      if (c.logoutSucceeds) ws::documentState().network = ws::NetworkResult::Succeeded;
    });
    frmImgClntForm* w = window();
    w->fnOpenImgFile(file(QStringLiteral("one.bmp"), {{8, 8, 0}}, 5));
    // Setting a login makes the close send LOGOUT.
    ws::document().setLogin({QStringLiteral("JOE"), false, false});
    doc().docModified = true;
    dialogs.answerMsgBox(c.answer);
    // A second answer is queued only when the logout failure message is expected.
    if (c.failureMessage) dialogs.answerMsgBox(rt::vbOK);
    EXPECT_EQ(unloadNow(), c.closes);
    EXPECT_EQ(commands, c.loggedOut ? QStringList{"LOGOUT"} : QStringList{});
    if (c.failureMessage) {
      EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("Logout was unsuccessful!, Please inform your administrator"));
    }
    // When the close was refused, the document stays loaded. Clearing the flag and the login lets
    // the final unload go ahead without a prompt or a logout.
    if (!c.closes) {
      EXPECT_TRUE(frmImgClnt.IsLoaded());
      EXPECT_TRUE(w->ixMain->hasImage());
      doc().docModified = false;
      ws::document().setLogin({});
      unloadNow();
    }
  }
}

// ---- Annotation notifications -----------------------------------------------------------------------

TEST_F(MainWindowTest, AddedChangedAndDeletedAnnotationsMarkTheDocumentModified) {
  frmImgClntForm* w = window();
  w->fnOpenImgFile(file(QStringLiteral("one.bmp"), {{8, 8, 0}}, 5));
  // Each code is emitted with both flags cleared first, so every result stands alone.
  for (int code : {1001, 1002, 1003, 1004, 1005, 1015}) {
    doc().docModified = doc().pageModified = false;
    Q_EMIT w->nxMain->AnnotationEvent(code, 7);
    // Only 1001 to 1003 in this list mark both flags; 1004, 1005 and 1015 leave them false.
    const bool marks = code <= 1003;
    EXPECT_EQ(doc().docModified, marks) << code;
    EXPECT_EQ(doc().pageModified, marks) << code;
  }
  doc().docModified = false;
  // A tool change leaves the document as it was.
  w->selectMode(ws::MouseMode::Arrow);
  EXPECT_EQ(w->nxMain->CurrentTool(), 4096);
  w->selectMode(ws::MouseMode::Rect);
  EXPECT_EQ(w->nxMain->CurrentTool(), 0);
  EXPECT_FALSE(doc().docModified);
  // Show Palette twice ends in the hand mode with no annotation tool.
  ws::mnuAnnPalette_Click(*w);
  EXPECT_TRUE(w->Menu("mnuAnnPalette")->isChecked());
  EXPECT_TRUE(w->Button(w->tbrMode, "selarrow")->isChecked());
  ws::mnuAnnPalette_Click(*w);
  EXPECT_FALSE(w->Menu("mnuAnnPalette")->isChecked());
  EXPECT_TRUE(w->Button(w->tbrMode, "selhand")->isChecked());
  EXPECT_EQ(w->nxMain->CurrentTool(), 0);
}

}  // namespace
