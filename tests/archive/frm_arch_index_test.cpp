/*
 * Exercises the index window, where a picture from the index folder is given keys and then either
 * archived at once or parked as a batch folder. The fixture writes two bitmaps and one file that
 * is not a picture, then loads the window. Its helpers click a file in the list, type the keys,
 * press Archive Now and wait out the busy window, and build the header the fake should receive.
 * Tests set archive-side rules on the fake and check the boxes shown, what was sent, whether the
 * source file was deleted and which document the main window still shows.
 */
#include "archive/frm_arch_index.h"
#include "archive/register_windows.h"
#include "tests/archive/archive_fixture.h"
#include "tests/support/folder_pattern.h"
#include "workspace/archive_commands.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace archivetest {
namespace {

// The go-ahead and completion replies that the successful cases have the fake send.
const QByteArray kProceed = "ARCH: PLEASE PROCEED";
const QByteArray kCompleted = "ARCH: TRANSFER COMPLETED";

class IndexWindowTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    gstrIndexDir = dir.file("in");
    gstrBatchDir = dir.file("batch");
    QDir().mkpath(gstrIndexDir);
    QDir().mkpath(gstrBatchDir);
    writeImage(input("scan1.bmp"), {{12, 8, 0x00FF00}}, 1);
    writeImage(input("scan2.bmp"), {{10, 6, 0x0000FF}}, 1);
    // An empty file whose suffix is not a picture type, which the list must leave out.
    QFile notAPicture(input("notes.doc"));
    ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
    window();
  }
  void TearDown() override {
    frmArchIndex.Unload();
    ArchiveTest::TearDown();
  }
  QString input(const QString& name) const { return QDir(gstrIndexDir).filePath(name); }
  // Picks a file in the list as a click does.
  frmArchIndexForm* pick(const QString& name) {
    frmArchIndexForm* f = frmArchIndex.get();
    f->flbInput->Refresh();  // files written by the test since
    f->flbInput->setFileName(name);
    f->flbInput_Click();
    return f;
  }
  // The Reindex box is clicked only when its state differs, so its handler runs as it would for a
  // user.
  void type(frmArchIndexForm* f, const QString& id, const QString& p1 = "p", const QString& p2 = "q", bool reindex = false) {
    f->txtAchID->setText(id);
    f->txtParm1->setText(p1);
    f->txtParm2->setText(p2);
    if (f->chkReindex->isChecked() != reindex) f->chkReindex->click();
  }
  void archiveNow(frmArchIndexForm* f) {
    f->cmdArchNow_Click();
    // Waits on the window's own busy state, which lasts for the whole exchange.
    ASSERT_TRUE(waitUntil([f] { return !f->busy(); }));
    EXPECT_FALSE(busy());
  }
  QStringList listed(frmArchIndexForm* f) const {
    QStringList out;
    for (int i = 0; i < f->flbInput->count(); ++i) out << f->flbInput->item(i)->text();
    return out;
  }
  // Builds the header for the bytes actually uploaded; the default keys are the ID twice, then
  // Parm1 and Parm2, and the byte count comes last.
  static QByteArray header(const char* op, const QByteArray& bytesOfFile, const char* keys = "INV7,INV7,P,Q") {
    return QByteArray("ARCH: OPS, INDICES, BYTES - ") + op + ',' + keys + ',' + QByteArray::number(bytesOfFile.size());
  }
  // The state after a successful archive or save: key boxes empty and disabled, both buttons off,
  // the list usable again.
  void expectIdleAndEmpty(frmArchIndexForm* f) {
    for (QLineEdit* b : {f->txtAchID, f->txtParm1, f->txtParm2}) {
      EXPECT_TRUE(b->text().isEmpty());
      EXPECT_FALSE(b->isEnabled());
    }
    EXPECT_FALSE(f->cmdArchNow->isEnabled());
    EXPECT_FALSE(f->cmdArchToBatch->isEnabled());
    EXPECT_TRUE(f->flbInput->isEnabled());
  }
};

TEST_F(IndexWindowTest, LoadsWithTheParameterCaptionsAndListsPicturesOnly) {
  gstrParm1Caption = "Name";
  // The maximum length is given as text and must come out as the box's maxLength of 8.
  gstrParm1MaxLen = "8";
  frmArchIndexForm* f = frmArchIndex.get();
  EXPECT_EQ(f->Caption(), "   Index Data");
  EXPECT_EQ(f->lblParm1->text(), "Name :");
  EXPECT_EQ(f->txtParm1->maxLength(), 8);
  EXPECT_EQ(f->lblParm2->text(), "Parm 2 :");
  EXPECT_EQ(f->txtParm2->maxLength(), 50);
  EXPECT_EQ(f->txtAchID->maxLength(), 20);
  // notes.doc is not listed; only pictures are.
  EXPECT_EQ(listed(f), (QStringList{"scan1.bmp", "scan2.bmp"}));
  EXPECT_FALSE(f->txtAchID->isEnabled());
  EXPECT_FALSE(f->cmdArchNow->isEnabled());
}

TEST_F(IndexWindowTest, TheFileListTakesTheFolderWindowsPattern) {
  // The pattern files are expected ahead of the two bitmaps, in the order the helper returns them.
  const QStringList expected = testsupport::writeFolderPatternFiles(gstrIndexDir) + QStringList{"scan1.bmp", "scan2.bmp"};
  frmArchIndexForm* f = frmArchIndex.get();
  f->flbInput->Refresh();
  EXPECT_EQ(listed(f), expected);
}

TEST_F(IndexWindowTest, ButtonRule) {
  frmArchIndexForm* f = pick("scan1.bmp");
  EXPECT_EQ(doc().path, input("scan1.bmp"));
  EXPECT_TRUE(f->txtAchID->isEnabled());
  struct Step {
    const char* id;
    bool reindex;
    bool now, batch;
  } steps[] = {{"A", false, true, false}, {"A", true, true, true}, {"  ", true, false, false}, {"", false, false, false}};
  // An ID enables Archive Now, and Save Batch also needs Reindex; an ID of only spaces counts as
  // empty.
  for (const Step& s : steps) {
    type(f, s.id, "", "", s.reindex);
    EXPECT_EQ(f->cmdArchNow->isEnabled(), s.now) << s.id << s.reindex;
    EXPECT_EQ(f->cmdArchToBatch->isEnabled(), s.batch) << s.id << s.reindex;
  }
}

TEST_F(IndexWindowTest, ArchiveNowSendsTheSavedFileAndDeletesIt) {
  for (bool reindex : {false, true}) {
    SCOPED_TRACE(reindex ? "ReIndex" : "Archive");
    freshFake();
    fake->on(Side::Archive, "ARCH: OPS", {Action::send(kProceed)})
        .on(Side::Archive, fakearchive::kUpload, {Action::send(kCompleted)});
    // The previous iteration archived and deleted the file.
    if (!QFile::exists(input("scan1.bmp"))) writeImage(input("scan1.bmp"), {{12, 8, 0x00FF00}}, 1);
    frmArchIndexForm* f = pick("scan1.bmp");
    // Keys are trimmed and upper-cased before sending, so "  inv7 ", " p" and "q " become INV7, P
    // and Q, which match header's default keys.
    type(f, "  inv7 ", " p", "q ", reindex);
    dialogs.answerMsgBox(rt::vbOK);
    const std::size_t before = dialogs.calls().size();
    archiveNow(f);
    ASSERT_EQ(fake->receivedOn(Side::Archive).size(), 2u);
    // The document as uploaded, without its trailing zero byte; the header must announce exactly
    // its size.
    const QByteArray saved = fake->receivedOn(Side::Archive).back().chopped(1);
    EXPECT_EQ(fake->receivedOn(Side::Archive),
              (std::vector<QByteArray>{header(reindex ? "REINDEX" : "ARCHIVE", saved), saved + '\0'}));
    EXPECT_FALSE(saved.isEmpty());
    expectBox(before, "Document archived successfully", rt::vbInformation, "Information");
    EXPECT_FALSE(QFile::exists(input("scan1.bmp")));
    EXPECT_EQ(listed(f), QStringList{"scan2.bmp"});
    EXPECT_TRUE(doc().path.isEmpty());
    expectIdleAndEmpty(f);
    EXPECT_EQ(f->chkReindex->isChecked(), reindex);  // kept between documents
  }
}

// The file the list names and the document shown are one file whatever names reach them: the
// index folder through a link, the document opened by the file's own path.
TEST_F(IndexWindowTest, TheFileShownByAnotherNameIsTheFileChosen) {
  const QString real = gstrIndexDir;
  // The index folder is reached through a link whose name contains a space.
  gstrIndexDir = dir.file("linked in");
  ASSERT_TRUE(QFile::link(real, gstrIndexDir));
  // Reloaded so the list reads the folder through the link.
  frmArchIndex.Unload();
  window();
  fake->on(Side::Archive, "ARCH: OPS", {Action::send(kProceed)}).on(Side::Archive, fakearchive::kUpload, {Action::send(kCompleted)});
  frmArchIndexForm* f = pick("scan1.bmp");
  ASSERT_EQ(doc().path, input("scan1.bmp"));
  // The main window reopens the file by its real path, and the window must still treat it as the
  // file chosen.
  frmImgClnt->fnOpenImgFile(QDir(real).filePath("scan1.bmp"));
  type(f, "INV7");
  dialogs.answerMsgBox(rt::vbOK);
  const std::size_t before = dialogs.calls().size();
  archiveNow(f);
  expectBox(before, "Document archived successfully", rt::vbInformation, "Information");
  // The file is deleted where it really lies.
  EXPECT_FALSE(QFile::exists(QDir(real).filePath("scan1.bmp")));
}

TEST_F(IndexWindowTest, AnExistingRecordIsOverwrittenOnlyWhenConfirmed) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    freshFake();
    if (!QFile::exists(input("scan1.bmp"))) writeImage(input("scan1.bmp"), {{12, 8, 0x00FF00}}, 1);
    // The ARCHIVE header draws the question, and the REINDEX header sent after a Yes gets the
    // go-ahead.
    fake->on(Side::Archive, "ARCH: OPS, INDICES, BYTES - ARCHIVE", {Action::send("ARCH: PLEASE CONFIRM - INV7, old ,  D1  ")})
        .on(Side::Archive, "ARCH: OPS, INDICES, BYTES - REINDEX", {Action::send(kProceed)})
        .on(Side::Archive, fakearchive::kUpload, {Action::send(kCompleted)});
    frmArchIndexForm* f = pick("scan1.bmp");
    type(f, "INV7", "P", "Q");
    const std::size_t before = dialogs.calls().size();
    // Answers are queued in order: the question first, then the success box after a Yes.
    dialogs.answerMsgBox(yes ? rt::vbYes : rt::vbNo);
    if (yes) dialogs.answerMsgBox(rt::vbOK);
    archiveNow(f);
    // Parm 1 is shown as received, spaces kept, while Parm 2 comes out trimmed.
    expectBox(before,
              "An existing record was found with the following details:\rAchID: INV7\rParm 1:  old \rParm 2: D1\r"
              "Do you want to overwrite?",
              rt::vbQuestion | rt::vbYesNo, "Confirmation");
    const auto got = fake->receivedOn(Side::Archive);
    // The overwrite goes over the same connection that asked the question.
    EXPECT_EQ(fake->connections(Side::Archive), 1);
    if (yes) {
      ASSERT_EQ(got.size(), 3u);
      // After a Yes the REINDEX header follows the ARCHIVE one, and then the document.
      EXPECT_EQ(got[0], header("ARCHIVE", got[2].chopped(1)));
      EXPECT_EQ(got[1], header("REINDEX", got[2].chopped(1)));
      EXPECT_FALSE(QFile::exists(input("scan1.bmp")));
      expectIdleAndEmpty(f);
    } else {
      // After a No nothing more is sent, and the file, document and keys stay as they were.
      EXPECT_EQ(got.size(), 1u);
      EXPECT_TRUE(QFile::exists(input("scan1.bmp")));
      EXPECT_EQ(doc().path, input("scan1.bmp"));
      EXPECT_EQ(f->txtAchID->text(), "INV7");
      EXPECT_TRUE(f->cmdArchNow->isEnabled());
    }
  }
}

TEST_F(IndexWindowTest, FailuresKeepTheFileAndTheDocument) {
  struct Case {
    const char* name;
    fakearchive::Actions onHeader;
    fakearchive::Actions onUpload;
    QString text;
    int style;
  } cases[] = {
      {"other reply", {Action::send("ARCH: NO SPACE")}, {}, "ARCH: NO SPACE", rt::vbOKOnly},
      {"completed before the bytes", {Action::send(kCompleted)}, {}, QString::fromLatin1(kCompleted), rt::vbOKOnly},
      {"go-ahead twice", {Action::send(kProceed)}, {Action::send(kProceed)}, QString::fromLatin1(kProceed), rt::vbOKOnly},
      {"silence", {}, {}, "TCPIP network errors encountered. Operation aborted!", rt::vbExclamation},
  };
  // Unexpected replies are shown as received with OK only; silence ends in the network error box.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshFake();
    fake->on(Side::Archive, "ARCH: OPS", c.onHeader).on(Side::Archive, fakearchive::kUpload, c.onUpload);
    frmArchIndexForm* f = pick("scan1.bmp");
    type(f, "INV7");
    const std::size_t before = dialogs.calls().size();
    dialogs.answerMsgBox(rt::vbOK);
    archiveNow(f);
    expectBox(before, c.text, c.style, "Error");
    // Every failure leaves the file on disk, the document open and the keys editable.
    EXPECT_TRUE(QFile::exists(input("scan1.bmp")));
    EXPECT_EQ(doc().path, input("scan1.bmp"));
    EXPECT_EQ(f->txtAchID->text(), "INV7");
    EXPECT_TRUE(f->txtAchID->isEnabled());
    EXPECT_TRUE(f->flbInput->isEnabled());
  }
}

TEST_F(IndexWindowTest, AFailedSaveSendsNothing) {
  frmArchIndexForm* f = pick("scan1.bmp");
  type(f, "INV7");
  // The folder of the document is gone: the save cannot write it.
  QDir(gstrIndexDir).removeRecursively();
  dialogs.answerMsgBox(rt::vbOK);
  f->cmdArchNow_Click();
  // The save failure is reported during the click itself, and the window is not left busy.
  EXPECT_FALSE(f->busy());
  EXPECT_FALSE(busy());
  EXPECT_EQ(dialogs.calls().size(), 1u);
  EXPECT_EQ(dialogs.calls()[0].title, "Error");
  // Gives any connection attempt a chance to reach the fake before the count.
  QCoreApplication::processEvents();
  EXPECT_EQ(fake->connections(Side::Archive), 0);
  EXPECT_EQ(doc().path, input("scan1.bmp"));
}

TEST_F(IndexWindowTest, TheWindowIsLockedWhileItSendsAndTouchesOnlyTheFileStillShown) {
  for (bool otherDocument : {false, true}) {
    SCOPED_TRACE(otherDocument ? "another document opened meanwhile" : "another file clicked meanwhile");
    freshFake();
    fake->on(Side::Archive, "ARCH: OPS", {Action::send(kProceed)})
        .on(Side::Archive, fakearchive::kUpload, {Action::send(kCompleted)});
    if (!QFile::exists(input("scan1.bmp"))) writeImage(input("scan1.bmp"), {{12, 8, 0x00FF00}}, 1);
    frmArchIndexForm* f = pick("scan1.bmp");
    type(f, "INV7");
    dialogs.answerMsgBox(rt::vbOK);
    f->cmdArchNow_Click();
    // Already busy right after the click, before the event loop has run.
    ASSERT_TRUE(f->busy());
    for (QWidget* w : std::initializer_list<QWidget*>{f->flbInput, f->txtAchID, f->chkReindex, f->cmdArchNow})
      EXPECT_FALSE(w->isEnabled());
    if (otherDocument) {
      // Opening another document during the upload must keep the window from deleting the file it
      // sent or clearing the new document.
      frmImgClnt->fnOpenImgFile(input("scan2.bmp"));
    } else {
      f->flbInput->setFileName("scan2.bmp");
      f->flbInput_Click();  // refused while busy
      // The click changes nothing, so the file being archived is still the one shown.
      EXPECT_EQ(doc().path, input("scan1.bmp"));
    }
    ASSERT_TRUE(waitUntil([f] { return !f->busy(); }));
    // scan1.bmp survives only when another document replaced it in the main window.
    EXPECT_EQ(QFile::exists(input("scan1.bmp")), otherDocument);
    EXPECT_TRUE(QFile::exists(input("scan2.bmp")));
    EXPECT_EQ(doc().path, otherDocument ? input("scan2.bmp") : QString());
    // The header carries the keys typed before anything changed.
    EXPECT_TRUE(fake->receivedOn(Side::Archive).front().startsWith("ARCH: OPS, INDICES, BYTES - ARCHIVE,INV7,INV7,P,Q,"));
  }
}

TEST_F(IndexWindowTest, UnsafeKeysAreRefused) {
  frmArchIndexForm* f = pick("scan1.bmp");
  const QString invalid = "Invalid Archive ID!\rIt must not be empty, \".\" or \"..\", nor contain slashes, backslashes, "
                          "commas or control characters.";
  struct Case {
    const char* id;
    const char* parm1;
    QString text;
  } cases[] = {{"..", "", invalid}, {"A/B", "", invalid}, {"A\\B", "", invalid}, {"A,B", "", invalid},
               {"A", "X,Y", "Parm 1 must not contain commas or control characters!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Reindex is on, so both buttons are enabled and each press can be tried.
    type(f, c.id, c.parm1, "", true);
    for (QPushButton* button : {f->cmdArchNow, f->cmdArchToBatch}) {
      const std::size_t before = dialogs.calls().size();
      dialogs.answerMsgBox(rt::vbOK);
      if (button == f->cmdArchNow)
        f->cmdArchNow_Click();
      else
        f->cmdArchToBatch_Click();
      // Each press is refused with its own error box.
      expectBox(before, c.text, rt::vbExclamation, "Error");
    }
  }
  // Gives any connection attempt a chance to arrive before the check that none was made.
  QCoreApplication::processEvents();
  EXPECT_EQ(fake->connections(Side::Archive), 0);
  EXPECT_TRUE(QDir(gstrBatchDir).isEmpty());
  EXPECT_TRUE(QFile::exists(input("scan1.bmp")));
}

TEST_F(IndexWindowTest, SaveBatchParksTheDocumentAndRefusesAClash) {
  frmArchIndexForm* f = pick("scan1.bmp");
  // Save Batch asks nothing. The marker it writes holds the trimmed, upper-cased keys and a blank
  // line for the empty Parm2.
  type(f, " inv7 ", "a", "", true);
  f->cmdArchToBatch_Click();
  EXPECT_TRUE(dialogs.calls().empty());
  const QString folder = gstrBatchDir + "/INV7";
  EXPECT_EQ(fileBytes(folder + "/INV7.TXT"), QByteArray("REINDEX\r\nINV7\r\nA\r\n\r\n"));
  EXPECT_FALSE(fileBytes(folder + "/INV7.ACH").isEmpty());
  EXPECT_FALSE(QFile::exists(input("scan1.bmp")));
  EXPECT_TRUE(doc().path.isEmpty());
  expectIdleAndEmpty(f);
  EXPECT_EQ(listed(f), QStringList{"scan2.bmp"});

  // A second document under the same ID: refused, nothing overwritten or moved.
  const QByteArray first = fileBytes(folder + "/INV7.ACH");
  pick("scan2.bmp");
  type(f, "INV7", "b", "", true);
  dialogs.answerMsgBox(rt::vbOK);
  f->cmdArchToBatch_Click();
  // Index 0, because the first save showed no box, so the clash message is the first call.
  expectBox(0, "A batch folder of this Archive ID already exists:\r" + folder, rt::vbExclamation, "Error");
  EXPECT_EQ(fileBytes(folder + "/INV7.ACH"), first);
  EXPECT_EQ(fileBytes(folder + "/INV7.TXT"), QByteArray("REINDEX\r\nINV7\r\nA\r\n\r\n"));
  // The second document stays in the index folder and stays open.
  EXPECT_TRUE(QFile::exists(input("scan2.bmp")));
  EXPECT_EQ(doc().path, input("scan2.bmp"));
}

TEST_F(IndexWindowTest, CancellingTheSaveQuestionKeepsTheDocumentAndTheBoxes) {
  frmArchIndexForm* f = pick("scan1.bmp");
  type(f, "INV7");
  // Marks the picture as changed, so leaving it raises the save question.
  doc().docModified = true;
  dialogs.answerMsgBox(rt::vbCancel);
  f->flbInput->setFileName("scan2.bmp");
  f->flbInput_Click();
  expectBox(0, "Image has been modified! Save changes?", rt::vbQuestion | rt::vbYesNoCancel, "Confirmation");
  EXPECT_EQ(doc().path, input("scan1.bmp"));
  // Cancel puts the list selection back on the file still shown.
  EXPECT_EQ(f->flbInput->FileName(), "scan1.bmp");
  EXPECT_EQ(f->txtAchID->text(), "INV7");
  // Resets the flag that was set by hand.
  doc().docModified = false;
}

TEST_F(IndexWindowTest, TheMenuOpensItBesideTheMainWindow) {
  // The menu command needs the archive windows registered first.
  registerArchiveWindows();
  ws::mnuArchIndex_Click(*frmImgClnt);
  ASSERT_TRUE(frmArchIndex.IsLoaded());
  EXPECT_TRUE(frmArchIndex->isVisible());
  // Shown without a modal loop, so the main window stays usable beside it.
  EXPECT_FALSE(frmArchIndex->IsModalShowing());
  // Window frames may shift it by a pixel or two.
  EXPECT_NEAR(frmArchIndex->Left(), frmImgClnt->Left(), 45);
}

}  // namespace
}  // namespace archivetest
