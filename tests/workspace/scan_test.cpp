// Scanning into the main window's document through SANE's test backend, the placement of the
// scanned pages, and the scan-area dialog.
#include "controls/scanning/scanning_control.h"
#include "tests/support/main_window_fixture.h"
#include "workspace/scan_placement.h"
#include "workspace/settings/frm_scan_opts.h"
#include "workspace/settings/scan_area.h"
#include "workspace/scan_commands.h"

#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace mainwindowtest;
using namespace modVars;

// ---- Placement rules ------------------------------------------------------------------------------

TEST(ScanPlacement, EachModePutsThePageWhereItBelongs) {
  // Each row is one call to fnPlaceScannedPage: mode, page count, current page before the scan,
  // whether the placement is valid, and then the expected edit order, slot, current page
  // afterwards and page to show. In every valid row, show is slot plus one; for example, PAGE with
  // four pages and current 2 gives slot 2 and show 3.
  struct Case {
    const char* mode;
    int count, current;
    bool valid;
    std::vector<int> from;  // the page edit; empty when the page replaces one in place
    // In the from column, kNewPage marks where the scanned page enters the old order. For example,
    // INSERT with four pages and current 1 expects {0, 1, kNewPage, 2, 3}, so the new page takes
    // slot 2.
    int slot, currentAfter, show;
  } cases[] = {
      {"PAGE", 4, 2, true, {}, 2, 2, 3},
      {"PAGE", 4, 4, false, {}, 0, 0, 0},
      {"PAGE", 4, -1, false, {}, 0, 0, 0},
      {"APPEND", 4, 1, true, {0, 1, 2, 3, ws::kNewPage}, 4, 4, 5},
      {"INSERT", 4, 1, true, {0, 1, ws::kNewPage, 2, 3}, 2, 2, 3},
      {"INSERT", 4, 3, true, {0, 1, 2, 3, ws::kNewPage}, 4, 4, 5},
      {"INSERT", 4, 5, false, {}, 0, 0, 0},
      {"NEW", 1, -1, true, {}, 0, 0, 1},
      {"NEW", 2, 1, true, {0, 1, ws::kNewPage}, 2, 2, 3},
      {"new", 1, -1, false, {}, 0, 0, 0},
  };
  // Rows cover the in-range and out-of-range currents: PAGE rejects current 4 of four and -1, and
  // INSERT rejects 5. INSERT at the last page (current 3 of four) lands where APPEND does, and
  // lowercase "new" is rejected, so the mode match is case-sensitive.
  for (const Case& c : cases) {
    const ws::ScanPlacement p = ws::fnPlaceScannedPage(QString::fromLatin1(c.mode), c.count, c.current);
    // Labels every failure below with the row's mode, count and current, so a broken row in the
    // table can be found.
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.count) + " " + std::to_string(c.current));
    EXPECT_EQ(p.valid, c.valid);
    // An invalid placement is only checked for being invalid; its other fields are not compared.
    if (!c.valid) continue;
    // An edit exists exactly when the row lists a reordering. PAGE replaces in place, and NEW on
    // an empty workspace starts from nothing, so neither has an edit.
    EXPECT_EQ(p.edit.has_value(), !c.from.empty());
    if (p.edit) {
      EXPECT_EQ(p.edit->from, c.from);
      EXPECT_EQ(p.edit->current, c.slot);
    }
    EXPECT_EQ(p.slot, c.slot);
    EXPECT_EQ(p.current, c.currentAfter);
    EXPECT_EQ(p.show, c.show);
  }
  // INSERT renumbers the page captions, while APPEND lets each caption travel with its page.
  EXPECT_EQ(ws::fnPlaceScannedPage(QStringLiteral("INSERT"), 4, 1).captions, ws::CaptionRule::Renumber);
  EXPECT_EQ(ws::fnPlaceScannedPage(QStringLiteral("APPEND"), 4, 1).captions, ws::CaptionRule::Travel);
  // Only NEW with no current page (-1) starts a document; NEW with current 0 is checked below and
  // does not.
  EXPECT_TRUE(ws::fnPlaceScannedPage(QStringLiteral("NEW"), 1, -1).startsDocument);
  EXPECT_FALSE(ws::fnPlaceScannedPage(QStringLiteral("NEW"), 1, 0).startsDocument);
}

// ---- Scanning from the main window ----------------------------------------------------------------

// Scanned pages are white, half an inch by one at 50 dpi (the test backend delivers 24 by 49
// pixels of it); the document pages differ in width.
constexpr int kScannedWidth = 24;

// Fixture that brings up the main window with scanning switched on and SANE's test backend set up
// as the only device.
class ScanTest : public MainWindowTest {
 protected:
  // Rewrites the test backend's test.conf on every run. Truncate drops whatever an earlier run
  // left, and a failed open stops the test before anything scans.
  void SetUp() override {
    MainWindowTest::SetUp();
    setScanners(true);
    QFile conf(QDir(qEnvironmentVariable("SANE_CONFIG_DIR")).filePath(QStringLiteral("test.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The tl and br values are the default scan area in millimetres, 12.7 by 25.4, which the
    // scan-area test reads back in inches.
    conf.write("number_of_devices 1\nmode Gray\ndepth 8\nresolution 50.0\ntest-picture \"Solid white\"\n"
               "geometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\ntl_x 0.0\ntl_y 0.0\nbr_x 12.7\nbr_y 25.4\n");
  }
  // Unloads the scanner-options form before the base fixture tears the window down.
  void TearDown() override {
    frmScanOpts.Unload();
    MainWindowTest::TearDown();
  }
  // Turns off the progress display and installs a chooser that picks the named source when the
  // list offers it, or the empty string otherwise. It then runs Select Scanner, so later scan
  // commands use that device.
  frmImgClntForm* scanner(const char* source) {
    frmImgClntForm* w = window();
    w->twnMain->setShowProgress(false);
    // The second argument of the chooser is ignored; only the offered names decide.
    w->twnMain->setSourceChooser([source](const QStringList& items, const QString&) {
      return items.contains(QString::fromLatin1(source)) ? QString::fromLatin1(source) : QString();
    });
    ws::mnuScanSelect_Click(*w);
    return w;
  }
  // The feeder stops after this many pages (the test backend's feeder holds more).
  void feederPages(frmImgClntForm* w, int pages) {
    // The counter n lives in the mutable lambda and rises once per acquired image. With pages 3,
    // Cancel is called right after the third image. Connecting with w as context ties the
    // connection to the window's lifetime.
    QObject::connect(w->twnMain, &ScanningControl::ImageAcquired, w, [w, pages, n = 0]() mutable {
      if (++n == pages) w->twnMain->Cancel();
    });
  }
  // The window argument is unused; the fixture's free helpers read the current document.
  static QStringList captions(frmImgClntForm*) {
    QStringList c;
    for (int i = 0; i < pageCount(); ++i) c << caption(i);
    return c;
  }
  static std::vector<int> widths(frmImgClntForm*) {
    std::vector<int> v;
    for (int i = 0; i < pageCount(); ++i) v.push_back(pageWidth(i));
    return v;
  }
  // Collects the indices of the pages whose thumbnails are marked selected.
  static std::vector<int> selected(frmImgClntForm*) {
    std::vector<int> v;
    for (int i = 0; i < pageCount(); ++i)
      if (mainwindowtest::selected(i)) v.push_back(i);
    return v;
  }
  // Also true for a document with no pages, since the loop then never runs.
  static bool noLayers() {
    for (int i = 0; i < pageCount(); ++i)
      if (!pages().layer(i).isEmpty()) return false;
    return true;
  }
  // Bytes stored as a page's layer so a test can see which page its annotations end up on.
  const QByteArray marker = QByteArrayLiteral("layer of the page");
};

TEST_F(ScanTest, ScanNewOnAnEmptyWorkspaceStartsAnUntitledDocument) {
  frmImgClntForm* w = scanner("test:0 - Flatbed");
  EXPECT_TRUE(enabled(w->Menu("mnuScanNew")));
  ws::mnuScanNew_Click(*w);
  // An empty workspace has nothing to save, so Scan New asks nothing.
  EXPECT_TRUE(dialogs.calls().empty());
  EXPECT_EQ(w->Caption(), QStringLiteral("   Image Lumivex - New File"));
  EXPECT_EQ(captions(w), QStringList({"Page 1"}));
  EXPECT_EQ(widths(w), std::vector<int>({kScannedWidth}));
  EXPECT_EQ(pages().picture(0).height(), 49);
  EXPECT_EQ(pageShown(w), kScannedWidth);
  EXPECT_EQ(doc().currentPage, 0);
  // Format 0 with an empty path is what marks the document as an untitled new one.
  EXPECT_EQ(doc().format, 0);
  EXPECT_TRUE(doc().path.isEmpty());
  EXPECT_TRUE(doc().docModified);
  EXPECT_TRUE(doc().pageModified);
  EXPECT_EQ(gstrScanMode, QStringLiteral("NEW"));
  EXPECT_TRUE(enabled(w->Menu("mnuFileSave")));
  EXPECT_TRUE(enabled(w->Menu("mnuScanAppend")));
  // Closing asks to save.
  dialogs.answerMsgBox(rt::vbNo);
  bool ok = false;
  w->fnCloseFile(false, ok);
  EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("Image has been modified! Save changes?"));
}

TEST_F(ScanTest, ScanNewFromTheFeederCaptionsThePagesInFeedingOrder) {
  frmImgClntForm* w = scanner("test:0 - Automatic Document Feeder");
  feederPages(w, 3);
  ws::mnuScanNew_Click(*w);
  // The cancel comes from feederPages, which ends the feed after three images.
  EXPECT_TRUE(dialogs.calls().empty());  // the cancel after the third page ends quietly
  EXPECT_EQ(captions(w), QStringList({"Page 1", "Page 2", "Page 3"}));
  EXPECT_EQ(widths(w), std::vector<int>(3, kScannedWidth));
  // The last page scanned ends up both current and selected.
  EXPECT_EQ(selected(w), std::vector<int>({2}));
  EXPECT_EQ(doc().currentPage, 2);
  EXPECT_TRUE(noLayers());
  // At the last page, Next is present but disabled while Previous stays enabled.
  EXPECT_TRUE(w->Menu("mnuViewNext") && !enabled(w->Menu("mnuViewNext")));
  EXPECT_TRUE(enabled(w->Menu("mnuViewPrev")));
}

TEST_F(ScanTest, ScanNewClosesTheOpenDocumentFirst) {
  const QString path = file(QStringLiteral("three.tif"), kThreePages, 4);
  frmImgClntForm* w = scanner("test:0 - Flatbed");
  w->fnOpenImgFile(path);
  // Marks the document as modified so that Scan New has to ask before closing it.
  doc().docModified = true;
  // Cancel at the save prompt: nothing is scanned and the document stays.
  dialogs.answerMsgBox(rt::vbCancel);
  ws::mnuScanNew_Click(*w);
  EXPECT_EQ(doc().path, path);
  EXPECT_EQ(pageCount(), 3);
  // No: the document goes, the scan starts an empty strip.
  dialogs.answerMsgBox(rt::vbNo);
  ws::mnuScanNew_Click(*w);
  // One save prompt for each Scan New; the second scan raised none.
  EXPECT_EQ(dialogs.calls().size(), 2u);
  EXPECT_TRUE(doc().path.isEmpty());
  EXPECT_EQ(widths(w), std::vector<int>({kScannedWidth}));
  EXPECT_EQ(captions(w), QStringList({"Page 1"}));
}

TEST_F(ScanTest, ScanAppendAddsThePageAtTheEndAndMakesItCurrent) {
  const QString path = file(QStringLiteral("three.tif"), kThreePages, 4);
  frmImgClntForm* w = scanner("test:0 - Flatbed");
  w->fnOpenImgFile(path);
  ws::mnuScanAppend_Click(*w);
  EXPECT_EQ(captions(w), QStringList({"Page 1", "Page 2", "Page 3", "Page 4"}));
  EXPECT_EQ(widths(w), std::vector<int>({30, 40, 50, kScannedWidth}));
  EXPECT_EQ(selected(w), std::vector<int>({3}));
  EXPECT_EQ(doc().currentPage, 3);
  EXPECT_EQ(pageShown(w), kScannedWidth);
  EXPECT_TRUE(doc().docModified);
  // Appending marks the document as modified but leaves the current page's own flag clear, unlike
  // Scan New.
  EXPECT_FALSE(doc().pageModified);
  EXPECT_EQ(doc().path, path);
}

TEST_F(ScanTest, ScanInsertPutsThePagesBehindTheCurrentOneAndMovesTheRestWithTheirAnnotations) {
  const QString path = file(QStringLiteral("four.tif"), {{30, 20, 0xFF}, {40, 20, 0xFF}, {50, 20, 0xFF}, {60, 20, 0xFF}}, 4);
  // Runs once with one flatbed page and once with three feeder pages, each time on a freshly
  // opened copy of the same file.
  for (int pages : {1, 3}) {
    SCOPED_TRACE(pages);
    frmImgClntForm* w = scanner(pages == 1 ? "test:0 - Flatbed" : "test:0 - Automatic Document Feeder");
    w->fnOpenImgFile(path);
    // Selects the second page (index 1), so the scanned pages go in right behind it.
    w->ixTmb_Click(1);
    // Marks the third page, width 50, to check that its annotations move with it. With pages 3 the
    // widths become {30, 40, 24, 24, 24, 50, 60} and the marker sits at index 5.
    ws::document().state().pages.setLayer(2, marker);
    if (pages > 1) feederPages(w, pages);
    ws::mnuScanInsert_Click(*w);
    std::vector<int> expected = {30, 40};
    expected.insert(expected.end(), static_cast<std::size_t>(pages), kScannedWidth);
    expected.insert(expected.end(), {50, 60});
    EXPECT_EQ(widths(w), expected);
    QStringList renumbered;
    for (int i = 1; i <= 4 + pages; ++i) renumbered << QStringLiteral("Page %1").arg(i);
    EXPECT_EQ(captions(w), renumbered);
    // The last page inserted becomes current: index 1 plus the number of pages scanned.
    EXPECT_EQ(doc().currentPage, 1 + pages);
    EXPECT_EQ(selected(w), std::vector<int>({1 + pages}));
    EXPECT_EQ(pageShown(w), kScannedWidth);
    ASSERT_EQ(pageCount(), 4 + pages);
    EXPECT_EQ(mainwindowtest::pages().layer(2 + pages), marker);
    for (int i = 2; i < 2 + pages; ++i) EXPECT_TRUE(mainwindowtest::pages().layer(i).isEmpty());
    bool ok = false;
    // Closes without saving and unloads, so the second pass starts from a new window.
    w->fnCloseFile(true, ok);
    unloadNow();
  }
}

TEST_F(ScanTest, RescanPageReplacesThePictureAndDropsItsAnnotations) {
  const QString path = file(QStringLiteral("three.tif"), kThreePages, 4);
  frmImgClntForm* w = scanner("test:0 - Flatbed");
  w->fnOpenImgFile(path);
  w->ixTmb_Click(1);
  ws::document().state().pages.setLayer(1, marker);
  ws::mnuScanPage_Click(*w);
  EXPECT_EQ(widths(w), std::vector<int>({30, kScannedWidth, 50}));
  EXPECT_EQ(captions(w), QStringList({"Page 1", "Page 2", "Page 3"}));
  // The rescanned page loses the layer set on it just before.
  EXPECT_TRUE(pages().layer(1).isEmpty());
  EXPECT_EQ(doc().currentPage, 1);
  EXPECT_EQ(pageShown(w), kScannedWidth);
  EXPECT_TRUE(doc().docModified);

  // Index 3 is past the last of three pages, so the command refuses with an error box and leaves
  // the pages as they were.
  doc().currentPage = 3;
  dialogs.answerMsgBox(rt::vbOK);
  ws::mnuScanPage_Click(*w);
  ASSERT_EQ(dialogs.calls().size(), 1u);
  EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Please select a valid page first!"));
  EXPECT_EQ(dialogs.calls()[0].style, rt::vbOKOnly);
  EXPECT_EQ(dialogs.calls()[0].title, QStringLiteral("Error"));
  EXPECT_EQ(widths(w), std::vector<int>({30, kScannedWidth, 50}));
}

TEST_F(ScanTest, TheScanAreaOfTheOptionsReachesTheDevice) {
  frmImgClntForm* w = scanner("test:0 - Flatbed");
  frmScanOptsForm* d = frmScanOpts.get();
  // The device's own area, in inches with two decimals: its 12.7 by 25.4 millimetres come back as
  // a hair under half an inch and one inch, which the two-decimal cut shows as 0.49 and 0.99.
  EXPECT_EQ(d->txtLeft->text(), QStringLiteral("0.00"));
  EXPECT_EQ(d->txtTop->text(), QStringLiteral("0.00"));
  EXPECT_EQ(d->txtRight->text(), QStringLiteral("0.49"));
  EXPECT_EQ(d->txtBottom->text(), QStringLiteral("0.99"));
  // Top keeps its shown 0.00, and the padded bottom value is accepted after trimming.
  d->txtLeft->setText(QStringLiteral("0.5"));
  d->txtRight->setText(QStringLiteral("1.5"));
  d->txtBottom->setText(QStringLiteral(" 0.5 "));
  d->cmdOK_Click();
  EXPECT_FALSE(frmScanOpts.IsLoaded());
  float l, t, r, b;
  // GetScanArea reports inches, the unit the dialog shows.
  w->twnMain->GetScanArea(l, t, r, b);
  EXPECT_FLOAT_EQ(l, 0.5f);
  EXPECT_FLOAT_EQ(b, 0.5f);
  ws::mnuScanNew_Click(*w);
  // The area 0.5 to 1.5 wide and 0 to 0.5 high, at 50 dpi, comes to about 50 by 25 pixels. The
  // tolerance of one allows for the backend's rounding.
  EXPECT_NEAR(pageWidth(0), 50, 1);
  EXPECT_NEAR(mainwindowtest::pages().picture(0).height(), 25, 1);
}

// A scanner that has gone since the start (unplugged, switched off): each scan command says that
// none is there, rather than doing nothing.
TEST_F(ScanTest, WithoutAScannerEachCommandSaysSo) {
  // Switched off after the window's fixture started with scanners, so the commands themselves must
  // notice the absence.
  setScanners(false);
  frmImgClntForm* w = window();
  w->twnMain->setShowProgress(false);
  EXPECT_FALSE(w->mnuScanner->menuAction()->isEnabled());
  w->fnOpenImgFile(file(QStringLiteral("two.tif"), {{20, 10, 0xFFFFFF}, {20, 10, 0}}, 4));
  struct Command {
    const char* name;
    // Plain function pointer, so each menu handler can sit in the same table.
    void (*run)(frmImgClntForm&);
  };
  // Scan New runs last because it closes the open document first, as the final check confirms.
  for (const Command& c : {Command{"Scan Append", ws::mnuScanAppend_Click}, Command{"Scan Insert", ws::mnuScanInsert_Click},
                           Command{"Select Scanner", ws::mnuScanSelect_Click}, Command{"Scan New", ws::mnuScanNew_Click}}) {
    SCOPED_TRACE(c.name);
    const std::size_t before = dialogs.calls().size();
    // One OK is queued per command, because each must show exactly one message box.
    dialogs.answerMsgBox(rt::vbOK);
    c.run(*w);
    ASSERT_EQ(dialogs.calls().size(), before + 1);
    EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("No scanner source is available."));
    EXPECT_EQ(dialogs.calls().back().title, QStringLiteral("Error"));
  }
  EXPECT_EQ(pageCount(), 0) << "Scan New closed the document first";
}

// ---- The scan-area dialog ------------------------------------------------------------------------

TEST(ScanArea, ValuesAreShownWithTwoDecimalsCutNotRounded) {
  // The cases show cutting: 3.456 gives 3.45 and 0.999 gives 0.99, never rounding up.
  struct Case {
    float value;
    const char* shown;
  } cases[] = {{1.5f, "1.50"}, {2.0f, "2.00"}, {3.456f, "3.45"}, {0.0f, "0.00"}, {8.5f, "8.50"}, {11.69f, "11.69"},
               {0.999f, "0.99"}};
  for (const Case& c : cases) EXPECT_EQ(scanArea::fnTwoDecimals(c.value), QString::fromLatin1(c.shown)) << c.value;
  // The text form trims spaces and pads "4." to two decimals.
  EXPECT_EQ(scanArea::fnTwoDecimalsText(QStringLiteral(" 4. ")), QStringLiteral("4.00"));
}

TEST(ScanArea, EachBoxIsCheckedWhenItIsLeft) {
  using scanArea::Box;
  // fnValidate checks only the box being left. An empty box passes, and an order check runs only
  // when the other box holds a number, so Left 5 against Right "" or "x" passes. Equal values,
  // such as Left 2 and Right 2, also pass.
  struct Case {
    Box box;
    std::array<const char*, 4> texts;  // left, top, right, bottom
    const char* message;               // "" passes
  } cases[] = {
      {Box::Left, {"", "1", "2", "3"}, ""},
      {Box::Left, {"abc", "1", "2", "3"}, "Scan Area values must be numeric!"},
      {Box::Left, {"-1", "1", "2", "3"}, "Scan Area (Left) must be equal or greater than 0!"},
      {Box::Top, {"0", "-0.5", "2", "3"}, "Scan Area (Top) must be equal or greater than 0!"},
      {Box::Right, {"0", "0", "-2", "3"}, "Scan Area (Right) must be equal or greater than 0!"},
      {Box::Bottom, {"0", "0", "2", "-3"}, "Scan Area (Bottom) must be equal or greater than 0!"},
      {Box::Left, {"3", "0", "2", "3"}, "Scan Area (Left) must be less than Scan Area (Right)!"},
      {Box::Right, {"3", "0", "2", "3"}, "Scan Area (Right) must be greater than Scan Area (Left)!"},
      {Box::Top, {"0", "4", "2", "3"}, "Scan Area (Top) must be less than Scan Area (Bottom)!"},
      {Box::Bottom, {"0", "4", "2", "3"}, "Scan Area (Bottom) must be greater than Scan Area (Top)!"},
      {Box::Left, {"2", "0", "2", "3"}, ""},   // equal passes
      {Box::Left, {"5", "0", "", "3"}, ""},    // nothing to compare with yet
      {Box::Left, {"5", "0", "x", "3"}, ""},
      {Box::Top, {"0", " 1.5 ", "2", "3"}, ""},
  };
  for (const Case& c : cases) {
    std::array<QString, 4> texts;
    for (int i = 0; i < 4; ++i) texts[static_cast<std::size_t>(i)] = QString::fromLatin1(c.texts[static_cast<std::size_t>(i)]);
    const std::optional<QString> m = scanArea::fnValidate(c.box, texts);
    // value_or turns "no message" into the empty string, which the table writes as "".
    EXPECT_EQ(m.value_or(QString()), QString::fromLatin1(c.message)) << c.texts[0] << " " << c.texts[1] << " " << c.texts[2]
                                                                     << " " << c.texts[3];
  }
}

TEST_F(ScanTest, TheDialogKeepsTheFocusInABadBoxAndOKNeedsEveryBox) {
  frmImgClntForm* w = scanner("test:0 - Flatbed");
  frmScanOptsForm* d = frmScanOpts.get();
  EXPECT_EQ(d->Caption(), QStringLiteral("   Scanner Options"));
  EXPECT_EQ(d->lblInfo->text(), QStringLiteral("Enter Scan Area In Inches :"));
  EXPECT_TRUE(d->cmdOK->isEnabled());
  // A top box holding only spaces disables OK; any text, even a bad value, enables it again.
  d->txtTop->setText(QStringLiteral("  "));
  EXPECT_FALSE(d->cmdOK->isEnabled());
  d->txtTop->setText(QStringLiteral(" -1 "));
  EXPECT_TRUE(d->cmdOK->isEnabled());
  dialogs.answerMsgBox(rt::vbOK);
  // Leaving the bad box fails with an exclamation box. The text is trimmed to "-1" and fully
  // selected, ready to be typed over.
  EXPECT_FALSE(d->txt_Validate(scanArea::Top));
  EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("Scan Area (Top) must be equal or greater than 0!"));
  EXPECT_EQ(dialogs.calls().back().style, rt::vbExclamation);
  EXPECT_EQ(d->txtTop->text(), QStringLiteral("-1"));
  EXPECT_EQ(d->txtTop->selectedText(), QStringLiteral("-1"));
  // OK refuses the same way and sets nothing.
  dialogs.answerMsgBox(rt::vbOK);
  // OK with a bad box shows the same message and keeps the dialog loaded.
  d->cmdOK_Click();
  EXPECT_TRUE(frmScanOpts.IsLoaded());
  float l, t, r, b;
  // Cancel unloads without applying, so the device keeps its own area: top 0 and right 12.7 mm,
  // about 0.5 inch.
  d->cmdCancel_Click();
  EXPECT_FALSE(frmScanOpts.IsLoaded());
  w->twnMain->GetScanArea(l, t, r, b);
  EXPECT_FLOAT_EQ(t, 0.0f);
  EXPECT_NEAR(r, 0.5f, 0.001);
}

// ---- Start-up scanner check -----------------------------------------------------------------------

// Holds every scanner check until released (at most ten seconds), then lets it run or fail with
// the given error.
class HeldScannerCheck {
 public:
  // The shared future is captured by value, so each run of the hook waits on the same release.
  // wait_for gives up after ten seconds, and then the hook throws the given failure, if there is
  // one.
  explicit HeldScannerCheck(std::optional<rt::RuntimeError> failure = std::nullopt) {
    ScanningControl::setSourceCheckHook([f = released_.get_future().share(), failure] {
      f.wait_for(std::chrono::seconds(10));
      if (failure) throw *failure;
    });
  }
  // Releases before clearing the hook, so a check still waiting returns instead of sitting out its
  // timeout.
  ~HeldScannerCheck() {
    release();
    ScanningControl::setSourceCheckHook(nullptr);
  }
  // Safe from any thread.
  void release() {
    // call_once lets both a test and the destructor call release. Setting a promise's value a
    // second time would throw std::future_error.
    std::call_once(once_, [this] { released_.set_value(); });
  }

 private:
  std::promise<void> released_;
  std::once_flag once_;
};

TEST_F(ScanTest, TheWindowShowsBeforeTheScannerCheckAnswersAndTheScanCommandsFollowTheAnswer) {
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "scanner" : "no scanner");
    setScanners(present);
    // Every check started while held exists waits until the release below.
    HeldScannerCheck held;
    frmImgClntForm* w = frmImgClnt.get();
    w->Show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    // While the check is held, the scan commands stay disabled even though the window is already
    // showing.
    EXPECT_TRUE(w->twnMain->IsCheckingSources());
    EXPECT_FALSE(enabled(w->Menu("mnuScanNew")));
    EXPECT_FALSE(enabled(w->Button(w->tbrScan, "scannew")));
    // A document opened while the check runs keeps its state when the answer arrives.
    w->fnOpenImgFile(file(QStringLiteral("two.tif"), {{8, 8, 0}, {9, 9, 0}}, 4));
    EXPECT_FALSE(enabled(w->Button(w->tbrScan, "scanappend")));
    held.release();
    waitForScannerCheck(w);
    EXPECT_EQ(doc().scannerPresent, present);
    // Once the answer arrives, the scan commands follow it, and the open multi-page document keeps
    // its path.
    for (const char* menu : {"mnuScanNew", "mnuScanSelect", "mnuScanOpt", "mnuScanAppend", "mnuScanInsert"})
      EXPECT_EQ(enabled(w->Menu(menu)), present) << menu;
    EXPECT_EQ(enabled(w->Button(w->tbrScan, "scannew")), present);
    EXPECT_EQ(enabled(w->Button(w->tbrScan, "scanappend")), present);
    EXPECT_EQ(doc().path, dir.file(QStringLiteral("two.tif")));
    EXPECT_TRUE(dialogs.calls().empty());
    w->mnuFileClose_Click();
    EXPECT_EQ(enabled(w->Menu("mnuScanNew")), present);
    // With no document, Append is always off, while Scan New still follows the scanner's presence.
    EXPECT_FALSE(enabled(w->Menu("mnuScanAppend")));
    ASSERT_TRUE(unloadNow());
  }
}

TEST_F(ScanTest, AFailedScannerCheckIsReportedWhenItAnswers) {
  const QString source = QString::fromLatin1(ScanningControl::kSourceId);
  struct Case {
    rt::RuntimeError failure;
    bool shown;
  } cases[] = {
      {rt::RuntimeError(ScanningControl::kErrNoSource, QStringLiteral("No source"), source), false},
      {rt::RuntimeError(7, QStringLiteral("The scanner service is not running"), QStringLiteral("Lumivex")), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure.Description().toStdString());
    HeldScannerCheck held(c.failure);
    const std::size_t before = dialogs.calls().size();
    frmImgClntForm* w = frmImgClnt.get();
    w->Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.calls().size(), before) << "nothing is reported before the answer";
    // An OK is queued only when a box is expected, so an unexpected box would be noticed.
    if (c.shown) dialogs.answerMsgBox(rt::vbOK);
    held.release();
    waitForScannerCheck(w);
    if (c.shown) {
      ASSERT_EQ(dialogs.calls().size(), before + 1);
      EXPECT_EQ(dialogs.calls().back().title, QStringLiteral("Error"));
      EXPECT_EQ(dialogs.calls().back().text, c.failure.Description());
    } else {
      EXPECT_EQ(dialogs.calls().size(), before);
    }
    // Both kinds of failure leave the workspace without a scanner.
    EXPECT_FALSE(doc().scannerPresent);
    EXPECT_FALSE(enabled(w->Menu("mnuScanNew")));
    ASSERT_TRUE(unloadNow());
  }
}

TEST_F(ScanTest, ClosingTheWindowBeforeTheScannerCheckAnswersIsSafe) {
  {
    HeldScannerCheck held;
    frmImgClntForm* w = frmImgClnt.get();
    w->Show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->twnMain->IsCheckingSources());
    // Releases the check from another thread 150 ms later, while unloadNow is closing the window
    // on this one.
    std::thread releaser([&held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      held.release();
    });
    EXPECT_TRUE(unloadNow());
    // Joined before held goes out of scope, so the thread never uses a destroyed object.
    releaser.join();
    // The answer of the closed window goes nowhere.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(dialogs.calls().empty());
  }
  // The next window checks afresh and can scan.
  frmImgClntForm* w = scanner("test:0 - Flatbed");
  EXPECT_TRUE(enabled(w->Menu("mnuScanNew")));
  ws::mnuScanNew_Click(*w);
  EXPECT_EQ(w->Caption(), QStringLiteral("   Image Lumivex - New File"));
}

}  // namespace
