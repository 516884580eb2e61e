/*
 * Lets the user pick a file from the index directory, open it as the main window's document, key
 * an archive ID and two parameters, and then either upload it through ArchiveUpload or write it to
 * a batch folder. A click in the list closes the current document and opens the chosen one,
 * recording its path in opened_. Either action first runs capture(), which fixes the file and keys
 * and checks that the list, opened_ and the main window all name the same file. The document is
 * then saved before anything goes out. After a stored upload or a written batch, fnDone() clears
 * the fields and closes the document only if it still shows the captured file.
 */
#include "archive/frm_arch_index.h"

#include "archive/batch_folder.h"
#include "archive/form_parts.h"
#include "archive/leave_rule.h"
#include "controls/imaging/formats/format_entry.h"
#include "runtime/dialogs.h"
#include "runtime/errors.h"
#include "runtime/leave_check.h"
#include "runtime/same_file.h"
#include "runtime/screen.h"
#include "workspace/document/document_session.h"
#include "workspace/main_window.h"
#include "workspace/mod_vars.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

rt::DefaultInstance<frmArchIndexForm> frmArchIndex;

namespace {

using namespace modVars;

using arch::showError;

}  // namespace

// ---- The file list ---------------------------------------------------------------------------------

PatternFileList::PatternFileList(QWidget* parent) : QListWidget(parent) {}

// Changing the path rebuilds the list at once.
void PatternFileList::setPath(const QString& path) {
  path_ = path;
  Refresh();
}

void PatternFileList::setPattern(const QString& pattern) {
  pattern_ = pattern;
  Refresh();
}

// Only a current item that is also selected counts, so after clearSelection() no file is chosen.
QString PatternFileList::FileName() const { return currentItem() && currentItem()->isSelected() ? currentItem()->text() : QString(); }

// The match is exact. With no match, both the selection and the current item are cleared, so
// FileName() returns empty.
void PatternFileList::setFileName(const QString& name) {
  const auto found = findItems(name, Qt::MatchExactly);
  if (found.isEmpty()) {
    clearSelection();
    setCurrentItem(nullptr);
  } else {
    setCurrentItem(found.front());
  }
}

// The choice is kept by name across the rebuild; a file that has gone since leaves nothing chosen.
void PatternFileList::Refresh() {
  const QString selected = FileName();
  clear();
  if (path_.isEmpty()) return;
  QDir dir(path_);
  // A pattern such as "*.tif;*.png" becomes two filters, and an empty pattern lists every file.
  // Hidden files are listed, folders are not.
  dir.setNameFilters(pattern_.isEmpty() ? QStringList{} : pattern_.split(QLatin1Char(';'), Qt::SkipEmptyParts));
  dir.setFilter(QDir::Files | QDir::Hidden);
  dir.setSorting(QDir::Name);
  addItems(dir.entryList());
  if (!selected.isEmpty()) setFileName(selected);
}

// ---- The window ------------------------------------------------------------------------------------

frmArchIndexForm::frmArchIndexForm() {
  setCaption(QStringLiteral("   Index Data"));
  lblInputFiles = new QLabel(QStringLiteral("Files To Index :"), this);
  flbInput = new PatternFileList(this);
  flbInput->setPattern(img::browsePatterns());
  fraIndex = new QGroupBox(this);
  lblAchID = new QLabel(QStringLiteral("Archive ID :"), fraIndex);
  txtAchID = new QLineEdit(fraIndex);
  txtAchID->setMaxLength(20);
  QPalette p = txtAchID->palette();
  p.setColor(QPalette::Base, QColor(0xC0, 0xFF, 0xFF));  // &HFFFFC0
  txtAchID->setPalette(p);
  lblParm1 = new QLabel(QStringLiteral("Parm 1 :"), fraIndex);
  txtParm1 = new QLineEdit(fraIndex);
  lblParm2 = new QLabel(QStringLiteral("Parm 2 :"), fraIndex);
  txtParm2 = new QLineEdit(fraIndex);
  chkReindex = new QCheckBox(QStringLiteral("ReIndex"), fraIndex);
  cmdArchNow = new QPushButton(QStringLiteral("&Archive Now"), this);
  cmdArchToBatch = new QPushButton(QStringLiteral("&Save Batch"), this);
  auto* grid = new QGridLayout(fraIndex);
  grid->addWidget(lblAchID, 0, 0);
  grid->addWidget(txtAchID, 0, 1);
  grid->addWidget(lblParm1, 1, 0);
  grid->addWidget(txtParm1, 1, 1);
  grid->addWidget(lblParm2, 2, 0);
  grid->addWidget(txtParm2, 2, 1);
  grid->addWidget(chkReindex, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdArchNow);
  buttons->addWidget(cmdArchToBatch);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblInputFiles);
  layout->addWidget(flbInput, 1);
  layout->addWidget(fraIndex);
  layout->addLayout(buttons);
  resize(340, 480);
  // The ID keeps its limit of 20 characters while both parameters take the design length. All
  // three fields stay disabled until a file is opened.
  for (QLineEdit* b : {txtAchID, txtParm1, txtParm2}) {
    if (b != txtAchID) b->setMaxLength(arch::kDesignParmLength);
    b->setEnabled(false);
    connect(b, &QLineEdit::textChanged, this, [this] { fnButtonRule(); });
    // The keys are kept trimmed and in upper case; the focus is never held.
    rt::onLeave(b, [b] {
      b->setText(b->text().trimmed().toUpper());
      return true;
    });
  }
  cmdArchNow->setEnabled(false);
  cmdArchToBatch->setEnabled(false);
  upload = new arch::ArchiveUpload(this);
  upload->confirmOverwrite = [this](const arch::Keys& k) { return confirmOverwrite(k); };
  connect(upload, &arch::ArchiveUpload::finished, this, [this](bool stored) { uploadFinished(stored); });
  connect(flbInput, &QListWidget::itemClicked, this, [this] { flbInput_Click(); });
  connect(chkReindex, &QCheckBox::clicked, this, [this] { fnButtonRule(); });
  connect(cmdArchNow, &QPushButton::clicked, this, [this] { cmdArchNow_Click(); });
  connect(cmdArchToBatch, &QPushButton::clicked, this, [this] { cmdArchToBatch_Click(); });
}

// The top is half the height difference, so the window sits mid-height within the main window's
// height.
void frmArchIndexForm::Form_Load() {
  arch::applyParmDetails(lblParm1, txtParm1, lblParm2, txtParm2);
  if (rt::Form* main = ws::loadedMainWindow()) {
    setLeft(main->Left());
    setTop((main->Height() - Height()) / 2);
  }
  flbInput->setPath(gstrIndexDir);
}

// Closing the window mid-exchange drops the connection; the input file stays where it is.
void frmArchIndexForm::Form_QueryUnload(int&, int) { upload->abort(); }

// The full path of the chosen file, or empty when nothing is chosen.
QString frmArchIndexForm::fnUploadFile() const {
  const QString name = flbInput->FileName();
  return name.isEmpty() ? QString() : QDir(flbInput->Path()).filePath(name);
}

// Save Batch also needs ReIndex checked; both buttons need an ID that is not blank.
void frmArchIndexForm::fnButtonRule() {
  const bool id = !busy() && !txtAchID->text().trimmed().isEmpty();
  cmdArchNow->setEnabled(id);
  cmdArchToBatch->setEnabled(id && chkReindex->isChecked());
}

// The buttons are not set from locked; they follow the button rule, which looks at busy().
void frmArchIndexForm::lock(bool locked) {
  for (QWidget* w : std::initializer_list<QWidget*>{flbInput, txtAchID, txtParm1, txtParm2, chkReindex})
    w->setEnabled(!locked);
  fnButtonRule();
}

void frmArchIndexForm::flbInput_Click() {
  if (busy()) return;
  const QString path = fnUploadFile();
  if (path.isEmpty()) return;
  // If the open document refuses to close, nothing else changes.
  if (!ws::document().close(false)) {
    // The document stays: so does the list's choice of it.
    flbInput->setFileName(QFileInfo(opened_).fileName());
    return;
  }
  // Cleared before the open, so a failed open leaves no file recorded as opened.
  opened_.clear();
  try {
    ws::document().open(path);
  } catch (const rt::RuntimeError& e) {
    showError(e.Description());
    flbInput->setFileName(QString());
    return;
  }
  opened_ = path;
  for (QLineEdit* b : {txtAchID, txtParm1, txtParm2}) b->setEnabled(true);
  txtAchID->setFocus();
}

// True only when the main window's document is the file captured for the action.
bool frmArchIndexForm::showsCapturedFile() const { return rt::sameFile(ws::document().state().path, file_); }

// Fields are normalised and captured before any check, so a refused capture still leaves them
// trimmed and upper case. Returning false means nothing was saved or sent.
bool frmArchIndexForm::capture() {
  for (QLineEdit* b : {txtAchID, txtParm1, txtParm2}) b->setText(b->text().trimmed().toUpper());
  file_ = fnUploadFile();
  achId_ = txtAchID->text();
  parm1_ = txtParm1->text();
  parm2_ = txtParm2->text();
  if (!arch::batch::isSafeFolderName(achId_)) {
    showError(arch::batch::unsafeIdMessage());
    txtAchID->setFocus();
    return false;
  }
  for (QLineEdit* b : {txtParm1, txtParm2})
    if (!arch::checkFieldChars(b, b == txtParm1 ? QStringLiteral("Parm 1") : QStringLiteral("Parm 2"))) return false;
  // What is saved and sent must be the file the list names and the main window shows.
  if (file_.isEmpty() || !rt::sameFile(file_, opened_) || !showsCapturedFile()) {
    notShownMessage();
    return false;
  }
  return true;
}

void frmArchIndexForm::notShownMessage() {
  showError(QStringLiteral("The file chosen is not the document shown in the main window!") + QLatin1Char('\r') +
            QStringLiteral("Please choose the file to index again."));
}

bool frmArchIndexForm::saveCaptured() {
  // A failed or cancelled save ends the action here.
  if (!ws::document().save()) return false;
  // A save under another name leaves the chosen file as it was: it is not what the user sees.
  if (showsCapturedFile()) return true;
  notShownMessage();
  return false;
}

void frmArchIndexForm::cmdArchNow_Click() {
  // The enabled state is checked again, since the button rule may have changed since the click was
  // queued.
  if (busy() || !cmdArchNow->isEnabled() || !capture()) return;
  rt::Screen::setMousePointer(rt::vbHourglass);
  if (!saveCaptured()) {
    // Nothing goes out that is not the document as saved.
    rt::Screen::setMousePointer(rt::vbDefault);
    return;
  }
  const QString operation = chkReindex->isChecked() ? QStringLiteral("REINDEX") : QStringLiteral("ARCHIVE");
  // The ID goes in twice: the record is looked up under the same ID it is stored under.
  upload->start({operation, achId_, achId_, parm1_, parm2_, file_});
  lock(true);
}

// Called by the upload when a record with these keys exists; only Yes allows the overwrite.
bool frmArchIndexForm::confirmOverwrite(const arch::Keys& existing) {
  const QChar cr = QLatin1Char('\r');
  const QString text = QStringLiteral("An existing record was found with the following details:") + cr +
                       QStringLiteral("AchID: ") + existing.achId + cr + QStringLiteral("Parm 1: ") + existing.parm1 +
                       cr + QStringLiteral("Parm 2: ") + existing.parm2 + cr + QStringLiteral("Do you want to overwrite?");
  return rt::MsgBox(text, rt::vbQuestion | rt::vbYesNo, QStringLiteral("Confirmation")) == rt::vbYes;
}

void frmArchIndexForm::uploadFinished(bool stored) {
  // The window is unlocked first, whatever the outcome.
  lock(false);
  if (!stored) return;  // the input file and the document stay as they are
  // The input file goes only while the main window still shows it: a document opened meanwhile is
  // not closed, and its file is not touched.
  const bool shown = showsCapturedFile();
  // The archive has succeeded either way. A file that cannot be removed is reported as an error
  // with its path, not as a plain success.
  if (shown && !QFile::remove(file_)) {
    showError(QStringLiteral("Document archived successfully") + QLatin1Char('\r') +
              QStringLiteral("The input file could not be deleted:") + QLatin1Char('\r') + file_);
  } else {
    rt::MsgBox(QStringLiteral("Document archived successfully"), rt::vbInformation, QStringLiteral("Information"));
  }
  // The document is closed only when it still showed the uploaded file.
  fnDone(shown);
}

// The refresh drops a deleted input file from the list before the choice and the fields are
// cleared.
void frmArchIndexForm::fnDone(bool closeDocument) {
  flbInput->Refresh();
  flbInput->setFileName(QString());
  for (QLineEdit* b : {txtAchID, txtParm1, txtParm2}) {
    b->clear();
    b->setEnabled(false);
  }
  fnButtonRule();
  if (!closeDocument) return;
  opened_.clear();
  ws::document().close(true);
}

void frmArchIndexForm::cmdArchToBatch_Click() {
  if (busy() || !cmdArchToBatch->isEnabled() || !capture()) return;
  // The folder name is derived from the already validated ID.
  const QString folder = QDir(gstrBatchDir).filePath(arch::batch::folderName(achId_));
  // Refused before anything is saved: nothing may be overwritten.
  if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()) {
    showError(QStringLiteral("A batch folder of this Archive ID already exists:") + QLatin1Char('\r') + folder);
    return;
  }
  if (!saveCaptured()) return;
  QString error;
  // On failure the document has already been saved but stays open with its fields, so the user can
  // try again.
  if (!arch::batch::writeBatchFolder(gstrBatchDir, achId_, parm1_, parm2_, file_, &error)) {
    showError(error);
    return;
  }
  fnDone(true);
}
