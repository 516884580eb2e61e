/*
 * Chooses an output image format and its parameters, either to convert the open document or, when
 * a save asks, to choose the format that save will use. Picking a format turns every parameter
 * frame off and turns on only that format's frame; a TIFF with JPEG compression also turns on the
 * JPG frame. Every change gathers all the controls into svSettings::Choices and enables Convert
 * only when svSettings::fnCheckSettings accepts them. setRole must run before Form_Load, because
 * the role and the document's path decide the mode. Convert merges the choices into the document's
 * save options and hands them to chooseFormat or convert.
 */
#include "workspace/settings/frm_img_sv_settings.h"

#include "controls/imaging/imaging_control.h"
#include "runtime/message_boxes.h"
#include "runtime/errors.h"
#include "workspace/mod_vars.h"
#include "workspace/document/document_session.h"
#include "workspace/document/save_decision.h"
#include "workspace/settings/dialog_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

rt::DefaultInstance<frmImgSvSettingsForm> frmImgSvSettings;

using namespace modVars;
using svSettings::Frame;

namespace {

// Set by setRole before the form loads and read in Form_Load; being file-scope, it is shared by
// every instance of the form.
QString gRole;

// Not editable, so currentText is always one of the added items, or empty when nothing is chosen.
QComboBox* dropDown(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setEditable(false);
  return c;
}

// The leading number of the chosen item; -1 when nothing is chosen.
int chosenNumber(const QComboBox* c) { return c->currentIndex() < 0 ? -1 : svSettings::itemNumber(c->currentText()); }
// 1 for "TRUE", 0 for "FALSE", -1 for no choice.
int chosenBool(const QComboBox* c) {
  // Only the exact text "TRUE" counts as 1; any other chosen item gives 0.
  return c->currentIndex() < 0 ? -1 : (c->currentText() == QLatin1String("TRUE") ? 1 : 0);
}

}  // namespace

void frmImgSvSettingsForm::setRole(const QString& role) { gRole = role; }

frmImgSvSettingsForm::frmImgSvSettingsForm() {
  setObjectName(QStringLiteral("frmImgSvSettings"));
  setCaption(QStringLiteral("   Convert"));
  buildControls();
}

void frmImgSvSettingsForm::buildControls() {
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  lblFormat = new QLabel(QStringLiteral("Image Format :"), this);
  cmbFormat = dropDown(this, "cmbFormat");
  cmbFormat->setMinimumWidth(330);
  top->addWidget(lblFormat);
  top->addWidget(cmbFormat, 1);
  root->addLayout(top);

  auto* fraPara = new QFrame(this);
  fraPara->setObjectName(QStringLiteral("fraPara"));
  fraPara->setFrameShape(QFrame::StyledPanel);
  auto* columns = new QGridLayout(fraPara);
  root->addWidget(fraPara);

  // One parameter frame: a caption and rows of label and control.
  auto frame = [&](const char* name, const char* caption, int row, int column, int rowSpan = 1) {
    auto* f = new QGroupBox(QString::fromLatin1(caption), fraPara);
    f->setObjectName(QString::fromLatin1(name));
    new QGridLayout(f);
    columns->addWidget(f, row, column, rowSpan, 1);
    return f;
  };
  // Each row goes in at the grid's current row count, so rows stack in the order the calls are
  // made.
  auto row = [](QGroupBox* f, QLabel*& label, const char* caption, QWidget* control) {
    auto* g = static_cast<QGridLayout*>(f->layout());
    label = new QLabel(QString::fromLatin1(caption), f);
    const int r = g->rowCount();
    g->addWidget(label, r, 0);
    // The controls are created without a parent and reparented here, so the frame's findChildren
    // in setFrameEnabled reaches them.
    control->setParent(f);
    g->addWidget(control, r, 1);
  };
  // Range 0 to 255, starting at 0, which is also the value a cleared slider is reset to.
  auto slider = [](const char* name) {
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 255);
    s->setSingleStep(1);
    s->setPageStep(5);
    s->setValue(0);
    return s;
  };

  // In column 0, JPG spans rows 0 and 1, then PBM and PGM; in column 1, PNG and PPM come first,
  // then TIF spans rows 2 and 3.
  fraJPG = frame("fraJPG", "JPG Parameters", 0, 0, 2);
  row(fraJPG, lblChrom, "Chrom :", sldChrom = slider("sldChrom"));
  row(fraJPG, lblLuminance, "Luminance :", sldLuminance = slider("sldLuminance"));
  row(fraJPG, lblGrayScale, "Gray Scale :", cmbGrayScale = dropDown(nullptr, "cmbGrayScale"));
  row(fraJPG, lblProgressive, "Progressive :", cmbProgressive = dropDown(nullptr, "cmbProgressive"));
  row(fraJPG, lblSubSampling, "Sub-Sampling :", cmbSubSampling = dropDown(nullptr, "cmbSubSampling"));
  fraPBM = frame("fraPBM", "PBM Parameters", 2, 0);
  row(fraPBM, lblPBMType, "Type :", cmbPBMType = dropDown(nullptr, "cmbPBMType"));
  fraPGM = frame("fraPGM", "PGM Parameters", 3, 0);
  row(fraPGM, lblPGMType, "Type :", cmbPGMType = dropDown(nullptr, "cmbPGMType"));
  fraPNG = frame("fraPNG", "PNG Parameters", 0, 1);
  row(fraPNG, lblInterlace, "Interlace :", cmbInterlace = dropDown(nullptr, "cmbInterlace"));
  fraPPM = frame("fraPPM", "PPM Parameters", 1, 1);
  row(fraPPM, lblPPMType, "Type :", cmbPPMType = dropDown(nullptr, "cmbPPMType"));
  fraTIF = frame("fraTIF", "TIF Parameters", 2, 1, 2);
  row(fraTIF, lblByteOrder, "Byte Order :", cmbByteOrder = dropDown(nullptr, "cmbByteOrder"));
  row(fraTIF, lblCompression, "Compression :", cmbCompression = dropDown(nullptr, "cmbCompression"));

  auto* bottom = new QHBoxLayout;
  chkExt = new QCheckBox(QStringLiteral("   Change Extension"), this);
  chkExt->setObjectName(QStringLiteral("chkExt"));
  cmdConvert = settingsDialog::button(this, "cmdConvert", QStringLiteral("Con&vert"));
  cmdCancel = settingsDialog::button(this, "cmdCancel", QStringLiteral("&Cancel"));
  cmdConvert->setDefault(true);
  rt::setCancel(cmdCancel);
  bottom->addWidget(chkExt);
  bottom->addStretch(1);
  bottom->addWidget(cmdConvert);
  bottom->addWidget(cmdCancel);
  root->addLayout(bottom);

  // activated fires only on the user's choice, not on setCurrentIndex, so clearing lists in code
  // never re-runs these handlers.
  connect(cmbFormat, &QComboBox::activated, this, [this] { cmbFormat_Click(); });
  connect(cmbCompression, &QComboBox::activated, this, [this] { cmbCompression_Click(); });
  for (QComboBox* c : {cmbGrayScale, cmbProgressive, cmbSubSampling, cmbInterlace, cmbPPMType, cmbPGMType, cmbPBMType,
                       cmbByteOrder})
    connect(c, &QComboBox::activated, this, [this] { fnCheckSettings(); });
  // valueChanged also fires on changes made in code, which is why setFrameEnabled blocks the
  // sliders' signals while resetting them.
  for (QSlider* s : {sldChrom, sldLuminance}) connect(s, &QSlider::valueChanged, this, [this] { fnCheckSettings(); });
  connect(cmdConvert, &QPushButton::clicked, this, [this] { cmdConvert_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmImgSvSettingsForm::Form_Load() {
  // Asked for the format of a save, the dialog never saves itself: the save follows it.
  convertMode_ = !ws::document().state().path.isEmpty() && gRole != QLatin1String("Specify File Format");
  chkExt->setChecked(convertMode_);
  chkExt->setVisible(convertMode_);
  if (!convertMode_) {
    setCaption(QStringLiteral("Specify File Format"));
    cmdConvert->setText(QStringLiteral("&Done"));
  }
  // The formats listed depend on the page count: a single page drops formats that one page is not
  // written in.
  for (const svSettings::FormatItem& i : svSettings::formatItems(ws::document().pageCount()))
    cmbFormat->addItem(QString::fromLatin1(i.text));
  cmbGrayScale->addItems(svSettings::booleanItems());
  cmbProgressive->addItems(svSettings::booleanItems());
  cmbSubSampling->addItems(svSettings::subSamplingItems());
  cmbPBMType->addItems(svSettings::pnmTypeItems());
  cmbPGMType->addItems(svSettings::pnmTypeItems());
  cmbInterlace->addItems(svSettings::booleanItems());
  cmbPPMType->addItems(svSettings::pnmTypeItems());
  cmbByteOrder->addItems(svSettings::byteOrderItems());
  cmbCompression->addItems(svSettings::compressionItems());
  // Every list, cmbFormat included, starts with no choice, so each reads as -1 until the user
  // picks an item.
  for (QComboBox* c : findChildren<QComboBox*>()) c->setCurrentIndex(-1);
  // All frames start off; picking a format turns one on.
  for (QGroupBox* f : {fraJPG, fraPNG, fraPPM, fraPGM, fraPBM, fraTIF}) setFrameEnabled(f, false);
  // Stays off until fnCheckSettings accepts a complete set of choices.
  cmdConvert->setEnabled(false);
  // Sized to its contents; it shows over the window that opens it.
  adjustSize();
}

// Frame::None gives null, and cmbFormat_Click then leaves every frame off.
QGroupBox* frmImgSvSettingsForm::frameOf(Frame f) const {
  switch (f) {
    case Frame::TIF: return fraTIF;
    case Frame::JPG: return fraJPG;
    case Frame::PNG: return fraPNG;
    case Frame::PPM: return fraPPM;
    case Frame::PGM: return fraPGM;
    case Frame::PBM: return fraPBM;
    case Frame::None: break;
  }
  return nullptr;
}

// A disabled frame does not grey its contents by itself: every control in it is switched, and
// switching off clears its lists and sliders.
void frmImgSvSettingsForm::setFrameEnabled(QGroupBox* frame, bool on) {
  frame->setEnabled(on);
  for (QWidget* c : frame->findChildren<QWidget*>()) {
    c->setEnabled(on);
    if (on) continue;
    // A cleared list reads as -1 again, so re-enabling its frame asks the user to choose afresh.
    if (auto* combo = qobject_cast<QComboBox*>(c)) combo->setCurrentIndex(-1);
    if (auto* s = qobject_cast<QSlider*>(c)) {
      // Without the blocker, each reset would run fnCheckSettings through valueChanged.
      const QSignalBlocker quiet(s);
      s->setValue(0);
    }
  }
}

void frmImgSvSettingsForm::cmbFormat_Click() {
  // Every frame goes off first, so the parameters chosen for the previous format are cleared and
  // do not carry over.
  if (!cmbFormat->currentText().isEmpty()) {
    for (QGroupBox* f : {fraJPG, fraPNG, fraPPM, fraPGM, fraPBM, fraTIF}) setFrameEnabled(f, false);
    // The format's number is read from the start of the item text; a format with no frame leaves
    // every frame off, and fnCheckSettings accepts it as it stands.
    if (QGroupBox* f = frameOf(svSettings::frameFor(static_cast<int16_t>(svSettings::itemNumber(cmbFormat->currentText())))))
      setFrameEnabled(f, true);
  }
  fnCheckSettings();
}

// A JPEG-compressed TIFF takes its qualities from the JPG parameters, which come in beside the TIF
// ones for that compression only.
void frmImgSvSettingsForm::cmbCompression_Click() {
  // Compares the number read from the item text, not the list index; compressionItems skips 4, so
  // the two differ.
  const bool jpeg = chosenNumber(cmbCompression) == svSettings::kTiffJpegItem;
  // The frame is switched only when the compression moves to or from JPEG, so choosing another
  // JPEG-free compression does not clear anything again.
  if (jpeg != fraJPG->isEnabled()) setFrameEnabled(fraJPG, jpeg);
  fnCheckSettings();
}

// List values are -1 when nothing is chosen; the sliders always hold a value, 0 after a clear.
svSettings::Choices frmImgSvSettingsForm::choices() const {
  svSettings::Choices c;
  c.code = static_cast<int16_t>(chosenNumber(cmbFormat));
  c.byteOrder = chosenNumber(cmbByteOrder);
  c.compression = chosenNumber(cmbCompression);
  c.grayScale = chosenBool(cmbGrayScale);
  c.progressive = chosenBool(cmbProgressive);
  c.subSampling = chosenNumber(cmbSubSampling);
  c.interlace = chosenBool(cmbInterlace);
  c.ppmType = chosenNumber(cmbPPMType);
  c.pgmType = chosenNumber(cmbPGMType);
  c.pbmType = chosenNumber(cmbPBMType);
  c.chrominance = sldChrom->value();
  c.luminance = sldLuminance->value();
  return c;
}

void frmImgSvSettingsForm::fnCheckSettings() { cmdConvert->setEnabled(svSettings::fnCheckSettings(choices())); }

void frmImgSvSettingsForm::cmdConvert_Click() {
  ws::DocumentSession& doc = ws::document();
  const svSettings::Choices c = choices();
  // The options chosen belong to this document only; the others it has stay.
  img::SaveOptions options = doc.state().saveOptions;
  svSettings::applyOptions(c, options);
  // True only for a TIFF format with a compression chosen.
  const bool compressionChosen = svSettings::frameFor(c.code) == Frame::TIF && c.compression >= 0;
  if (!convertMode_) {
    // The save that asked for the format follows and asks what it needs to.
    doc.chooseFormat(c.code, options, compressionChosen);
    Unload();
    return;
  }
  const QString oldPath = doc.state().path;
  // With Change Extension checked, the path takes the chosen format's extension; unchecked, the
  // file keeps its name.
  const QString newPath =
      chkExt->isChecked() ? ws::withExtension(oldPath, svSettings::fnFormatExt(QString::number(c.code))) : oldPath;
  // A No to any of the conversion's questions keeps the dialog open with the choices made.
  if (!doc.convert(newPath, c.code, options, compressionChosen)) return;
  Unload();
}

void frmImgSvSettingsForm::cmdCancel_Click() { Unload(); }
