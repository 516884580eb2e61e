/*
 * Tests the runtime's message box, input box and common dialog against ScriptedDialogs.
 * ScriptedDialogs hands out queued answers in order, records each call, and raises gtest failures
 * for an unexpected call, an answer never used, or a call of the wrong kind. The last test drives
 * a real QFileDialog from a zero-delay timer to check its filter text and which files it lists.
 */
#include "runtime/dialogs.h"
#include "runtime/errors.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using testsupport::RecordedCall;
using testsupport::ScriptedDialogs;

TEST(ScriptedDialogs, RecordsTextIconButtonsAndTitle) {
  ScriptedDialogs script;
  script.answerMsgBox(rt::vbNo).answerMsgBox(rt::vbOK);
  // Buttons and icon go in one flags argument; the recorded call splits them back apart through
  // icon() and buttons().
  EXPECT_EQ(rt::MsgBox("Image has been modified! Save changes?", rt::vbYesNoCancel + rt::vbQuestion, "Confirmation"),
            rt::vbNo);
  EXPECT_EQ(rt::MsgBox("Done", rt::vbInformation, "Information"), rt::vbOK);
  ASSERT_EQ(script.calls().size(), 2u);
  const RecordedCall& c = script.calls()[0];
  EXPECT_EQ(c.kind, RecordedCall::MsgBox);
  EXPECT_EQ(c.text, "Image has been modified! Save changes?");
  EXPECT_EQ(c.icon(), rt::vbQuestion);
  EXPECT_EQ(c.buttons(), rt::vbYesNoCancel);
  EXPECT_EQ(c.title, "Confirmation");
  EXPECT_EQ(script.calls()[1].icon(), rt::vbInformation);
}

TEST(ScriptedDialogs, AnUnexpectedMessageBoxFailsTheTest) {
  // The script is destroyed inside the block, so any failure it raises on destruction is caught by
  // EXPECT_NONFATAL_FAILURE, which matches a part of the failure text.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs script;
        // Nothing scripted: the box must fail the test and get the most cautious answer.
        EXPECT_EQ(rt::MsgBox("Surprise", rt::vbYesNoCancel, "Confirmation"), rt::vbCancel);
      },
      "unexpected message box: Surprise");
}

TEST(ScriptedDialogs, AScriptedAnswerNeverAskedForFailsTheTest) {
  // The unused answer is reported when the script is destroyed at the end of the block.
  EXPECT_NONFATAL_FAILURE({ ScriptedDialogs script; script.answerMsgBox(rt::vbOK); }, "never asked for");
}

TEST(ScriptedDialogs, AWrongKindOfCallFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs script;
        script.answerInput("x");
        rt::MsgBox("Hello");
        script.verify();
      },
      "expected a input box");
}

TEST(CommonDialog, CancelRaises32755OnlyWithCancelError) {
  ScriptedDialogs script;
  // Cancels are used in the order the dialogs are shown: Open first, then Save.
  script.cancelDialog(rt::DialogKind::Open).cancelDialog(rt::DialogKind::Save);
  rt::CommonDialog dlg;
  dlg.CancelError = true;
  dlg.FileName = "old";
  try {
    dlg.ShowOpen();
    ADD_FAILURE() << "no cancel error";
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(e.Number(), rt::kErrCancel);
  }
  dlg.CancelError = false;
  // Without CancelError, a cancel returns normally and leaves FileName empty.
  dlg.ShowSave();
  EXPECT_TRUE(dlg.FileName.isEmpty());
}

TEST(CommonDialog, PassesTheRequestAndTakesTheAnswer) {
  ScriptedDialogs script;
  // The callback sees the request built from the dialog's properties and writes its answer into
  // it; returning true accepts.
  script.answerDialog(rt::DialogKind::Save, [](rt::DialogRequest& r) {
    EXPECT_EQ(r.filter, "TIFF|*.tif|All Files|*.*");
    EXPECT_EQ(r.filterIndex, 2);
    EXPECT_EQ(r.title, "Save As");
    r.fileName = "/tmp/out.tif";
    r.filterIndex = 1;
    return true;
  });
  script.answerDialog(rt::DialogKind::Color, [](rt::DialogRequest& r) {
    r.color = 0x00FF0000;
    return true;
  });
  rt::CommonDialog dlg;
  dlg.CancelError = true;
  dlg.Filter = "TIFF|*.tif|All Files|*.*";
  dlg.FilterIndex = 2;
  dlg.DialogTitle = "Save As";
  dlg.ShowSave();
  EXPECT_EQ(dlg.FileName, "/tmp/out.tif");
  EXPECT_EQ(dlg.FileTitle(), "out.tif");
  EXPECT_EQ(dlg.FilterIndex, 1);
  dlg.ShowColor();
  EXPECT_EQ(dlg.Color, 0x00FF0000u);
}

TEST(InputBox, CancelGivesEmptyText) {
  ScriptedDialogs script;
  // A cancelled input box gives the empty string, not the default text.
  script.answerInput("abc").cancelInput();
  EXPECT_EQ(rt::InputBox("Name?", "Title", "def"), "abc");
  EXPECT_EQ(rt::InputBox("Name?", "Title", "def"), "");
  EXPECT_EQ(script.calls()[0].title, "Title");
}

}  // namespace

// The real file dialog: each list entry shows its patterns once, however the caller wrote it, a
// pattern lists the files of its extension in any case, and "All Files (*.*)" lists every file, one
// whose name has no dot too.
TEST(CommonDialog, TheFileDialogShowsEachPatternOnceAndMatchesAnyCase) {
  testsupport::TempDir dir;
  for (const char* name : {"SCAN.TIF", "page.tif", "photo.png", "album"})
    testsupport::writeFileBytes(dir.file(QString::fromLatin1(name)), "x");
  const struct {
    int filterIndex;
    QStringList listed;
  } cases[] = {{1, {"SCAN.TIF", "page.tif"}}, {2, {"SCAN.TIF", "album", "page.tif", "photo.png"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filterIndex);
    QStringList filters, listed;
    // The timer fires once ShowOpen runs the dialog's event loop. The lambda reads the visible
    // dialog's filters and folder listing, then rejects the dialog so ShowOpen returns.
    QTimer::singleShot(0, [&] {
      QFileDialog* shown = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) shown = d;
      ASSERT_NE(shown, nullptr);
      filters = shown->nameFilters();
      // The folder is read in the background; the list is asked once it is in.
      auto* model = shown->findChild<QFileSystemModel*>();
      QElapsedTimer waited;
      waited.start();
      // Events are pumped for up to 20 seconds until the background listing has at least the
      // expected number of rows.
      while (model->rowCount(model->index(dir.path())) < c.listed.size() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      const QModelIndex root = model->index(dir.path());
      for (int i = 0; i < model->rowCount(root); ++i) listed << model->fileName(model->index(i, 0, root));
      shown->reject();
    });
    rt::CommonDialog dlg;
    dlg.Filter = QStringLiteral("TIFF image|*.tif;*.tiff|All Files (*.*)|*.*");
    dlg.FilterIndex = c.filterIndex;
    dlg.InitDir = dir.path();
    dlg.ShowOpen();
    EXPECT_EQ(filters, QStringList({"TIFF image (*.tif *.tiff)", "All Files (*)"}));
    listed.sort();
    EXPECT_EQ(listed, c.listed);
  }
}
