/*
 * Shows a read-only dialog of the current document's properties: ten caption and value labels in a
 * grid, plus a hidden imaging control used only to read image facts. Each activation calls
 * fnShowProperties, which reads from the document's file when the document has a path, or from a
 * copy of the main window's image when it has none, and then fills every value label. OK is the
 * only button and also acts as cancel, so Enter and Escape both unload the form.
 */
#include "workspace/settings/frm_img_prop.h"

#include "controls/imaging/imaging_control.h"
#include "workspace/frm_img_clnt.h"
#include "workspace/document/document_session.h"
#include "workspace/mod_vars.h"
#include "workspace/settings/dialog_parts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

rt::DefaultInstance<frmImgPropForm> frmImgProp;

using namespace modVars;

namespace imgProp {

// Codes outside 0 to 3 give an empty text, so the unit label is left blank.
QString unitName(int16_t unit) {
  switch (unit) {
    case 0: return QStringLiteral("No absolute unit");
    case 1: return QStringLiteral("None");
    case 2: return QStringLiteral("Inches");
    case 3: return QStringLiteral("Centimeters");
    default: return QString();
  }
}

// Up to 15 significant digits in the user's locale: 300 shows as "300" and 72.5 as "72.5" (or
// "72,5"), and without a group separator 1200 never shows as "1,200".
QString resolutionText(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'g', 15);
}

}  // namespace imgProp

frmImgPropForm::frmImgPropForm() {
  setObjectName(QStringLiteral("frmImgProp"));
  setCaption(QStringLiteral("   Properties"));
  auto* root = new QVBoxLayout(this);
  auto* fraGeneral = new QGroupBox(this);
  fraGeneral->setObjectName(QStringLiteral("fraGeneral"));
  auto* grid = new QGridLayout(fraGeneral);
  grid->setColumnMinimumWidth(1, 260);
  // Pointers to the member pointers let one loop create each caption and value label and store
  // both in the form's fields.
  struct Row {
    QLabel** caption;
    const char* text;
    QLabel** value;
    const char* name;
  };
  const Row rows[] = {
      {&lbl1, "File Name :", &lblFileName, "lblFileName"},  {&lbl2, "File Format :", &lblFileFormat, "lblFileFormat"},
      {&lbl3, "File Size :", &lblFileSize, "lblFileSize"},  {&lbl4, "No. of Pages :", &lblNumPages, "lblNumPages"},
      {&lbl5, "Image Width :", &lblImgWidth, "lblImgWidth"}, {&lbl6, "Image Height :", &lblImgHeight, "lblImgHeight"},
      {&lbl7, "Bits Per Pixel :", &lblBPP, "lblBPP"},       {&lbl8, "Resolution Unit :", &lblResUnit, "lblResUnit"},
      {&lbl9, "X Resolution :", &lblXRes, "lblXRes"},       {&lbl10, "Y Resolution :", &lblYRes, "lblYRes"},
  };
  int r = 0;
  for (const Row& row : rows) {
    *row.caption = new QLabel(QString::fromLatin1(row.text), fraGeneral);
    *row.value = new QLabel(fraGeneral);
    (*row.value)->setObjectName(QString::fromLatin1(row.name));
    (*row.value)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Captions go in column 0 and values in column 1, one row per entry, in the table's order.
    grid->addWidget(*row.caption, r, 0);
    grid->addWidget(*row.value, r, 1);
    ++r;
  }
  root->addWidget(fraGeneral);
  cmdOK = settingsDialog::button(this, "cmdOK", QStringLiteral("&OK"));
  cmdOK->setDefault(true);
  rt::setCancel(cmdOK);
  settingsDialog::addButtonRow(root, {cmdOK});
  // Never shown; its only use is to read file information and the untitled image's facts.
  ixProp = new img::ImagingControl(this);
  ixProp->setName(QStringLiteral("ixProp"));
  ixProp->setVisible(false);
  connect(cmdOK, &QPushButton::clicked, this, [this] { Unload(); });
  // Sized to its contents; it shows over the window that opens it.
  adjustSize();
}

// Runs on every activation, so a dialog shown again reflects the document as it is now.
void frmImgPropForm::Form_Activate() { fnShowProperties(); }

void frmImgPropForm::fnShowProperties() {
  // Every value starts at zero, so anything the reads below do not set is shown as 0.
  int32_t width = 0, height = 0, size = 0;
  int16_t bpp = 0, format = 0, unit = 0;
  double xRes = 0, yRes = 0;
  QString pages;
  const ws::DocumentState& doc = ws::document().state();
  // An empty path means the document has never been saved, so there is no file to describe.
  if (!doc.path.isEmpty()) {
    // The file the document holds, whatever another program has put under its name since.
    const img::HeldFilePtr file = doc.file ? doc.file : img::HeldFile::open(doc.path);
    // A page count of 0 is shown as 1 page.
    const int32_t n = img::filePageCount(*file);
    pages = QString::number(n == 0 ? 1 : n);
    // Reads the page the document has in doc.popupPage; format, size, unit and resolutions come
    // back through the reference arguments.
    ixProp->GetFileInfo(*file, doc.popupPage, width, height, bpp, format, size, unit, xRes, yRes);
    lblFileName->setText(doc.path);
    lblFileFormat->setText(fnGetFormatDesc(format));
    lblFileSize->setText(QString::number(size) + QStringLiteral(" bytes"));
  } else {
    // With no file, the facts come from a copy of the main viewer's image; the size is unknown and
    // the format is the document's own format code.
    ixProp->setImageHandle(frmImgClnt->ixMain->ImageHandleCopy());
    width = ixProp->ImageWidth();
    height = ixProp->ImageHeight();
    bpp = ixProp->ImageBitsPerPixel();
    unit = ixProp->ResolutionUnit();
    xRes = ixProp->ResolutionX();
    yRes = ixProp->ResolutionY();
    pages = QStringLiteral("1");
    lblFileName->setText(QStringLiteral("Untitled"));
    lblFileFormat->setText(fnGetFormatDesc(doc.format));
    lblFileSize->setText(QStringLiteral("Unknown"));
  }
  lblNumPages->setText(pages);
  lblImgWidth->setText(QString::number(width) + QStringLiteral(" pixels"));
  lblImgHeight->setText(QString::number(height) + QStringLiteral(" pixels"));
  lblBPP->setText(QString::number(bpp));
  lblResUnit->setText(imgProp::unitName(unit));
  lblXRes->setText(imgProp::resolutionText(xRes));
  lblYRes->setText(imgProp::resolutionText(yRes));
}
