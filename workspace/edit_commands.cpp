#include "workspace/edit_commands.h"

#include "annotation/ann_codes.h"
#include "controls/annotation/annotation_control.h"
#include "controls/imaging/imaging_control.h"
#include "platform/memory/global_memory.h"
#include "runtime/busy_work.h"
#include "runtime/errors.h"
#include "runtime/message_boxes.h"
#include "workspace/clipboard_picture.h"
#include "workspace/document/document_session.h"
#include "workspace/file_commands.h"
#include "workspace/frm_img_clnt.h"
#include "workspace/mod_vars.h"
#include "workspace/page_strip.h"
#include "workspace/window_openers.h"

#include <QAction>
#include <QImage>

namespace ws {

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
// How long a paste of annotations runs before its progress window shows.
constexpr int kPasteProgressDelayMs = 1000;

}  // namespace

void mnuEdit_Click(frmImgClntForm& w) {
  // The menu's own opening has already written a floating area into the page.
  w.Menu("mnuEditUndo")->setEnabled(w.ixMain->UndoAvailable() != 0);
  const bool selection = w.ixMain->SelectionWidth() != 0 || w.nxMain->HasSelection();
  w.Menu("mnuEditCopy")->setEnabled(selection);
  w.Menu("mnuEditCut")->setEnabled(selection);
  w.Menu("mnuEditPaste")->setEnabled(w.nxMain->CanPaste() || clipboardHasPicture());
  w.Menu("mnuEditDelete")->setEnabled(selection || document().isMultiPage());
}

// The document's flag stays as it was; the shown page now differs from what the document holds of
// it, and goes back to it before another page shows or the document is written.
void mnuEditUndo_Click(frmImgClntForm& w) {
  // Nothing to undo (another page is shown since): the page stays as it is, unmarked.
  if (w.ixMain->UndoAvailable() == 0) return;
  w.ixMain->UndoLast();
  document().state().pageModified = true;
}

void mnuEditCopy_Click(frmImgClntForm& w) {
  if (w.nxMain->HasSelection()) {
    w.nxMain->CopySelected();
    return;
  }
  w.ixMain->CopyToClipboard();
  w.fnClearSelection();
}

void mnuEditCut_Click(frmImgClntForm& w) {
  if (w.nxMain->HasSelection()) {
    w.nxMain->CutSelected();
  } else {
    w.ixMain->CopyToClipboard();
    fnEraseSelection(w);
    w.fnClearSelection();
  }
  document().markModified();
}

void fnEraseSelection(frmImgClntForm& w) {
  if (w.ixMain->SelectionWidth() != 0) w.ixMain->ReplaceColours(kBlack, kWhite, kWhite);
}

void mnuEditPaste_Click(frmImgClntForm& w) {
  if (w.nxMain->CanPaste()) {
    // The engine reports every annotation it adds: a paste that runs long shows a progress window
    // that follows them, and the windows keep painting meanwhile. A paste cannot stop part-way.
    rt::ProgressSteps progress(QStringLiteral("Pasting the annotations"), kPasteProgressDelayMs, false);
    int64_t added = 0;
    const QMetaObject::Connection counting =
        QObject::connect(w.nxMain, &ann::AnnotationControl::AnnotationEvent, [&](int32_t code, int32_t) {
          if (code == EVT_ELEMENT_ADDED) progress.step(++added, 0);
        });
    w.nxMain->PasteAnnotations();
    QObject::disconnect(counting);
    document().markModified();
    return;
  }
  const QImage pasted = clipboardPicture();
  if (pasted.isNull() || !w.ixMain->hasImage()) return;
  w.floatPicture(pasted);
}

void mnuEditDelete_Click(frmImgClntForm& w) {
  if (w.nxMain->HasSelection()) {
    if (rt::Confirm(QStringLiteral("Are you sure you want to delete the selected annotation(s)?")) != rt::vbYes) return;
    w.nxMain->DeleteSelected();
    document().markModified();
    return;
  }
  if (w.ixMain->SelectionWidth() != 0) {
    if (rt::Confirm(QStringLiteral("Are you sure you want to delete the selection?")) != rt::vbYes) return;
    fnEraseSelection(w);
    w.fnClearSelection();
    document().markModified();
    return;
  }
  if (document().isMultiPage()) document().deleteSelectedPages();
}

namespace {

// Asks for the source file, then shows its pages to pick; insert tells the picker which command
// opened it.
void pickPagesToAdd(frmImgClntForm& w, bool insert) {
  document().storePageEdits();
  w.cdgMain.DialogTitle = QStringLiteral("Select Source File");
  w.cdgMain.FileName = QString();
  w.cdgMain.InitDir = openDialogFolder(document().state().path);
  w.cdgMain.CancelError = true;
  try {
    w.cdgMain.ShowOpen();
  } catch (const rt::RuntimeError& e) {
    if (e.Number() == rt::kErrCancel) return;
    throw;
  }
  modVars::gstrAppendFile = w.cdgMain.FileName;
  openWindow(QStringLiteral("frmSelImage"), insert ? QStringList{QStringLiteral("insert")} : QStringList());
  modVars::gstrAppendFile.clear();
}

}  // namespace

void mnuEditAppend_Click(frmImgClntForm& w) { pickPagesToAdd(w, false); }
void mnuEditInsert_Click(frmImgClntForm& w) { pickPagesToAdd(w, true); }

}  // namespace ws
