#include "workspace/document/document_session.h"

#include "controls/imaging/codec.h"
#include "controls/imaging/imaging_errors.h"
#include "controls/imaging/pixel_ops.h"
#include "platform/text/native_path.h"
#include "runtime/busy_work.h"
#include "runtime/dialogs.h"
#include "runtime/errors.h"
#include "runtime/fso.h"
#include "runtime/same_file.h"
#include "runtime/screen.h"
#include "workspace/annotation_layer_engine.h"
#include "workspace/document/document_writer.h"
#include "workspace/document/layer_engine.h"
#include "workspace/mod_vars.h"
#include "workspace/page_strip.h"
#include "workspace/scan_placement.h"
#include "workspace/window_openers.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

namespace ws {

namespace {

// A save that has run this long shows its progress.
constexpr int kSaveProgressDelayMs = 500;
// Opening a long file or a huge picture shows how far it has come after this long.
constexpr int kOpeningProgressDelayMs = 300;

// Shows nothing and answers every question with Cancel, for a session that has no window.
class NoView final : public DocumentView {
 public:
  int ask(const QString&, int) override { return rt::vbCancel; }
  void showError(const QString&) override {}
  std::optional<SaveName> askSavePath(int16_t) override { return std::nullopt; }
  void setTitle(const QString&) override {}
  void showLogin(const QString&) override {}
  void showCommands(DocState, const std::vector<CommandState>&, bool) override {}
  void enablePageButtons(bool, bool) override {}
  void showNewDocument(bool, bool) override {}
  void showPage(int, img::Bitmap, const QByteArray&) override {}
  void showPages() override {}
  void showNoDocument() override {}
  ShownPage shownPage() override { return {}; }
  void commitPendingEdit() override {}
};

QByteArray bytesOf(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

}  // namespace

DocumentState& documentState() {
  static DocumentState state;
  return state;
}

DocumentSession& document() {
  static DocumentSession session(documentState());
  return session;
}

DocumentSession::DocumentSession(DocumentState& state, FileReader read) : s_(state), read_(std::move(read)) {}

void DocumentSession::setView(std::function<DocumentView*()> view) { view_ = std::move(view); }

void DocumentSession::setLayerEngine(LayerEngine* engine) { engine_ = engine; }

DocumentView* DocumentSession::view() const {
  static NoView none;
  DocumentView* v = view_ ? view_() : nullptr;
  return v ? v : &none;
}

LayerEngine& DocumentSession::engine() const { return engine_ ? *engine_ : annotationLayerEngine(); }

// ---- What the document is -------------------------------------------------------------------------

bool DocumentSession::isMultiPage() const { return modVars::fnIsMultiPageFormat(s_.format); }

bool DocumentSession::hasPageStrip() const { return isMultiPage() || pageCount() > 1; }

bool DocumentSession::showsSinglePage() const { return !hasPageStrip() && (!s_.path.isEmpty() || s_.format != 0); }

QString DocumentSession::caption() const {
  if (!s_.achId.isEmpty()) return rt::App::Title() + " - Archived Document [" + s_.achId + ", " + s_.parm1 + ", " + s_.parm2 + "]";
  return rt::App::Title() + " - " + plat::displayPath(s_.path);
}

// ---- Life cycle -----------------------------------------------------------------------------------

void DocumentSession::showNewDocument(bool chooseLayout) {
  DocumentView* v = view();
  s_.currentPage = 0;
  v->showNewDocument(chooseLayout, hasPageStrip());
  enterState(DocState::NoDocument);
  enterState(DocState::DocumentOpen);
  updatePageButtons();
  s_.docModified = false;
  s_.pageModified = false;
}

void DocumentSession::newDocument(int32_t width, int32_t height, int16_t bitsPerPixel, uint32_t colour) {
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24)
    rt::Raise(img::kErrBadValue, QString::fromLatin1(img::kErrorSource), QStringLiteral("Invalid bits per pixel %1").arg(bitsPerPixel));
  rt::BusyPointer busy;
  img::Bitmap blank = img::blankBitmap(width, height, bitsPerPixel, qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  blank.resolutionX = blank.resolutionY = 96;
  blank.resolutionUnit = img::kUnitInch;
  forgetFile();
  s_.pages.takePicture(blank);
  DocumentView* v = view();
  // The layout first: a strip that the layout hides makes no pictures.
  showNewDocument(true);
  v->showPages();
  v->showPage(0, std::move(blank), QByteArray());
  v->setTitle(rt::App::Title() + QStringLiteral(" - New File"));
}

void DocumentSession::open(const QString& path) {
  if (path.trimmed().isEmpty()) return;
  rt::BusyPointer busy;
  img::OpenedFile file;
  // A long file shows its first page while its pages are counted, and a picture of a hundred
  // megapixels and more how far its decoding has come, with Cancel; the window paints meanwhile,
  // the document is not there to edit yet.
  const QString name = plat::displayPath(path);
  rt::ProgressSteps progress(QStringLiteral("Opening %1").arg(name), kOpeningProgressDelayMs);
  img::OpeningWatch watch({path,
                           [&](const img::Decoded& first) {
                             DocumentView* v = view();
                             v->setTitle(rt::App::Title() + QStringLiteral(" - ") + name);
                             img::Bitmap picture = first.bitmap;
                             picture.annotation.clear();
                             v->showPage(0, std::move(picture), QByteArray());
                             QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                           },
                           [&](int32_t counted) {
                             progress.setText(QStringLiteral("Counting the pages of %1: %2").arg(name, QLocale().toString(counted)));
                             return progress.step(0, 0);
                           },
                           [&](int64_t done, int64_t total) {
                             progress.setText(QStringLiteral("Reading %1").arg(name));
                             return progress.step(done, total);
                           }});
  try {
    file = read_(path);
  } catch (const rt::RuntimeError&) {
    // A file that cannot be read leaves no half-opened document behind.
    close(true);
    throw;
  }
  forgetOptions();
  s_.path = path;
  s_.file = file.file;
  s_.format = file.first.format;
  // A TIFF is written again in its own byte order: its pages of deep samples are then copied as
  // they are stored.
  if (file.tiffByteOrder >= 0) s_.saveOptions.tiffByteOrder = file.tiffByteOrder;
  // A JPEG is written again as finely as it was written before, its colour sampled as before.
  if (file.jpeg) {
    const img::JpegWriting& j = *file.jpeg;
    if (j.luminanceQuality > 0) s_.saveOptions.jpegLuminance = img::jpegStrengthFor(j.luminanceQuality);
    if (j.chrominanceQuality > 0) s_.saveOptions.jpegChrominance = img::jpegStrengthFor(j.chrominanceQuality);
    if (j.subSampling >= 0) s_.saveOptions.jpegSubSampling = j.subSampling;
  }
  // Every page the file holds (a PDF of several scanned pages as well).
  const int32_t pages = std::max(1, file.pages);
  // A layer the engine takes in is kept as the engine writes it; one it cannot take in is kept as
  // it was read, so that the next save writes it back.
  std::vector<QByteArray> layers;
  layers.reserve(std::min<std::size_t>(file.layers.size(), static_cast<std::size_t>(pages)));
  for (std::size_t i = 0; i < file.layers.size() && i < static_cast<std::size_t>(pages); ++i) {
    QByteArray read = bytesOf(file.layers[i]);
    QByteArray taken = read.isEmpty() ? QByteArray() : engine().takeIn(read);
    layers.push_back(taken.isEmpty() ? std::move(read) : std::move(taken));
  }
  s_.pages.takeFile(file.file, pages, std::move(layers), file.natures);
  DocumentView* v = view();
  // The layout first: a strip that the layout hides makes no pictures (a one-page file would be
  // decoded once more for its thumbnail).
  showNewDocument(true);
  v->showPages();
  file.first.bitmap.annotation.clear();
  v->showPage(0, std::move(file.first.bitmap), s_.pages.layer(0));
  // The annotations the first page brings are added to the view as it is shown: no edit.
  s_.docModified = false;
  s_.pageModified = false;
  v->setTitle(caption());
  // A file cut short opens with the pages that could be read, and the user is told.
  if (!file.damageNote.isEmpty()) v->showError(file.damageNote);
}

bool DocumentSession::close(bool noPrompt) {
  DocumentView* v = view();
  if (!noPrompt) {
    // A floating paste is a change as well; so is an undo since the last save.
    v->commitPendingEdit();
    if (s_.docModified || s_.pageModified) {
      const int answer = v->ask(QStringLiteral("Image has been modified! Save changes?"), rt::vbYesNoCancel);
      if (answer == rt::vbCancel) return false;
      // A save that failed or was cancelled keeps the document open: closing now would lose it.
      if (answer == rt::vbYes && !save()) return false;
    }
    if (!s_.achId.isEmpty() && s_.login.update) unlockArchived();
  }
  s_.pages.clear();
  s_.currentPage = 0;
  v->showNoDocument();
  enterState(DocState::NoDocument);
  forgetFile();
  s_.docModified = false;
  s_.pageModified = false;
  v->setTitle(rt::App::Title());
  return true;
}

void DocumentSession::forgetFile() {
  s_.achId.clear();
  s_.path.clear();
  s_.file.reset();
  s_.format = 0;
  forgetOptions();
}

void DocumentSession::forgetOptions() {
  // Options chosen for one document are not another's.
  s_.saveOptions = img::SaveOptions();
  s_.compressionChosen = false;
}

void DocumentSession::resetAtLoad() {
  forgetFile();
  s_.pages.clear();
  s_.parm1.clear();
  s_.parm2.clear();
  s_.currentPage = s_.popupPage = 0;
  s_.docModified = s_.pageModified = false;
  s_.login.view = s_.login.update = false;
  s_.commitSave = false;
}

void DocumentSession::startUntitled() {
  forgetFile();
  s_.docModified = true;
  s_.pageModified = true;
  view()->setTitle(rt::App::Title() + QStringLiteral(" - New File"));
}

// ---- Save -----------------------------------------------------------------------------------------

SaveFacts DocumentSession::saveFacts() const {
  SaveFacts f;
  f.path = s_.path;
  f.format = s_.format;
  f.pages = pageCount();
  f.modified = s_.docModified || s_.pageModified;
  f.achId = s_.achId;
  f.commitSave = s_.commitSave;
  f.options = s_.saveOptions;
  f.compressionChosen = s_.compressionChosen;
  if (s_.file) {
    f.hasFile = true;
    f.fileUnchanged = s_.file->unchanged();
    f.fileAtPath = s_.file->atItsPath();
  }
  f.pageSource = [this](int i) { return s_.pages.source(i); };
  f.fromOwnFile = [this](int i) { return s_.file && s_.pages.page(i).file == s_.file; };
  f.pageKind = [this](int i) { return img::pixelKindOf(s_.pages.picture(i)); };
  f.exists = [](const QString& path) { return rt::fso::FileExists(path); };
  f.sameFile = rt::sameFile;
  f.holdsOpenedFile = [file = s_.file](const QString& path) { return file && file->isAt(path); };
  f.whereNameLeads = rt::whereNameLeads;
  f.otherNames = rt::otherNames;
  return f;
}

bool DocumentSession::save() { return runSave(SaveCommand::Save); }

bool DocumentSession::saveAs() { return runSave(SaveCommand::SaveAs); }

bool DocumentSession::runSave(SaveCommand command) {
  DocumentView* v = view();
  // What the page view shows is what is written: a floating paste goes into the page first.
  v->commitPendingEdit();
  SaveRoute route = routeSave(saveFacts(), command);
  if (route.chooseFormat) {
    openWindow(QStringLiteral("frmImgSvSettings"), {QStringLiteral("Specify File Format")});
    if (s_.format == 0) return false;
    route = routeSave(saveFacts(), command);
  }
  if (route.confirmTiff && v->ask(fnConfirmTiffText(), rt::vbYesNo) == rt::vbNo) return false;
  SaveRequest request;
  request.command = command;
  if (route.askName) {
    const std::optional<SaveName> chosen = v->askSavePath(img::saveFormatFor(s_.format, pageCount()));
    if (!chosen) return false;
    request.command = SaveCommand::SaveAs;
    request.path = chosen->path;
    request.format = chosen->format;
  }
  return carryOut(request);
}

bool DocumentSession::convert(const QString& path, int16_t format, const img::SaveOptions& options, bool compressionChosen) {
  SaveRequest request;
  request.command = SaveCommand::Convert;
  request.path = path;
  request.format = format;
  request.options = options;
  request.compressionChosen = compressionChosen;
  return carryOut(request);
}

void DocumentSession::chooseFormat(int16_t format, const img::SaveOptions& options, bool compressionChosen) {
  s_.format = format;
  s_.saveOptions = options;
  s_.compressionChosen = compressionChosen;
}

bool DocumentSession::carryOut(const SaveRequest& request) {
  DocumentView* v = view();
  if (s_.pages.empty()) return false;
  storePageEdits();
  SaveDecision d = decideSave(saveFacts(), request);
  if (!d.refusal.isEmpty()) {
    v->showError(d.refusal);
    return false;
  }
  for (const SaveQuestion& q : d.questions) {
    rt::Screen::setMousePointer(rt::vbDefault);
    const bool yes = v->ask(q.text, rt::vbYesNo) == rt::vbYes;
    if (!q.pathOnYes.isEmpty()) {
      if (yes) d.path = q.pathOnYes;
    } else if (q.deletesOldOnYes) {
      d.deleteOld = d.deleteOld && yes;
    } else if (!yes) {
      return false;
    }
  }
  if (const QString links = otherNamesQuestion(saveFacts(), d); !links.isEmpty() && v->ask(links, rt::vbYesNo) != rt::vbYes) return false;
  const QString oldPath = s_.path;
  const img::HeldFilePtr oldFile = s_.file;
  if (d.write) {
    rt::BusyPointer busy;
    bool burnsLayers = false;
    for (int i = 0; i < d.pages && d.burnIn && !burnsLayers; ++i) burnsLayers = !s_.pages.layer(i).isEmpty();
    WrittenFile written;
    try {
      // A save that takes a while says how far it has come and can be cancelled; the windows paint
      // between its pages, and the document takes no input meanwhile.
      const QString name = plat::displayPath(d.path);
      rt::ProgressSteps progress(QStringLiteral("Saving %1").arg(name), kSaveProgressDelayMs);
      written = writeDocumentPages(s_.pages, d, engine(), [&](int done, int total) {
        progress.setText(QStringLiteral("Saving %1: page %2 of %3").arg(name).arg(done).arg(total));
        return progress.step(done, total);
      });
    } catch (const rt::RuntimeError& e) {
      // Nothing changed: the document keeps every page, its name, its format and its flags.
      if (e.Number() != rt::kErrCancel) v->showError(e.Description());
      return false;
    }
    // The document is now what was written: its pages are read from the new file, page for page,
    // whatever file they came from (that one may be replaced or deleted next), and its own pictures
    // are let go. Where the pictures may have changed on the way (fewer colours, a lossy format,
    // annotations burned in, a format chosen just now) the page is shown again from the file.
    if (d.dropsPages) {
      s_.pages.keepOnly(0);
      s_.currentPage = 0;
    }
    const bool picturesChanged = d.changesPictures || burnsLayers || s_.path.isEmpty();
    // A file written that cannot be read back (its folder lets no one read it) leaves the pages
    // where they were read from, which are still held.
    if (written.file) {
      s_.pages.readAllFrom(written.file, written.natures, burnsLayers, picturesChanged);
      s_.file = written.file;
    }
    s_.path = d.path;
    s_.format = written.code;
    s_.saveOptions = d.keptOptions;
    s_.compressionChosen = d.keptCompressionChosen;
    v->showPages();
    if (picturesChanged || d.dropsPages) showPage(s_.currentPage);
  }
  s_.docModified = false;
  s_.pageModified = false;
  enterState(DocState::DocumentOpen);
  updatePageButtons();
  if (!s_.commitSave) v->setTitle(rt::App::Title() + " - " + plat::displayPath(s_.path));
  if (!s_.achId.isEmpty() && s_.login.update && !s_.commitSave) unlockArchived();
  // A conversion to another name takes the old file away once the new one is complete, when the old
  // name still leads to the file that was opened (not to one another program put there).
  if (d.write && d.deleteOld && rt::fso::FileExists(s_.path) && oldFile && oldFile->atItsPath()) {
    try {
      rt::fso::DeleteFile(oldPath, false);
    } catch (const rt::RuntimeError& e) {
      v->showError(QStringLiteral("The document was saved as ") + plat::displayPath(s_.path) + QStringLiteral(", but ") +
                   plat::displayPath(oldPath) + QStringLiteral(" could not be deleted.") + QLatin1Char('\r') + e.Description());
    }
  }
  return true;
}

// ---- Pages ----------------------------------------------------------------------------------------

void DocumentSession::clickPage(int index, bool addToSelection) {
  if (!s_.pages.valid(index)) return;
  DocumentView* v = view();
  if (!hasPageStrip()) {
    storePageEdits();
    s_.pages.select(index, true);
    v->showPages();
    return;
  }
  if (addToSelection) {
    s_.pages.select(index, true);
    v->showPages();
    return;
  }
  storePageEdits();
  s_.pages.selectOnly(index);
  s_.currentPage = index;
  v->showPages();
  showPage(index);
}

void DocumentSession::showPage(int index) {
  if (!s_.pages.valid(index)) return;
  DocumentView* v = view();
  // Showing a page is no edit: the flags stay as they were.
  const bool pageModified = s_.pageModified, docModified = s_.docModified;
  img::Bitmap picture;
  try {
    picture = s_.pages.picture(index);
  } catch (const rt::RuntimeError& e) {
    v->showError(e.Description());
  }
  picture.annotation.clear();
  v->showPage(index, std::move(picture), s_.pages.layer(index));
  s_.pageModified = pageModified;
  s_.docModified = docModified;
  updatePageButtons();
}

void DocumentSession::applyPageEdit(const PageEdit& edit, CaptionRule captions) {
  s_.pages.apply(edit, captions);
  s_.currentPage = edit.current;
  view()->showPages();
}

bool DocumentSession::deleteSelectedPages() {
  const int pages = pageCount();
  const std::optional<PageEdit> edit = fnDeletePages(pages, s_.currentPage, s_.pages.selection());
  DocumentView* v = view();
  // A document keeps at least one page.
  if (!edit) {
    v->showError(QStringLiteral("A document must keep at least one page: the selected image(s) cannot all be deleted."));
    return false;
  }
  if (edit->count() == pages) return false;
  if (v->ask(QStringLiteral("Are you sure you want to delete the selected image(s)?"), rt::vbYesNo) != rt::vbYes) return false;
  // Edits of the shown page go to the store first, so that they survive if the page stays.
  storePageEdits();
  applyPageEdit(*edit, CaptionRule::Travel);
  showPage(s_.currentPage);
  markModified();
  return true;
}

void DocumentSession::addPickedPages(const PageEdit& edit, std::vector<img::Bitmap> pictures) {
  PageEdit added = edit;
  if (added.firstNew >= 0) added.current = added.firstNew;
  storePageEdits();
  s_.pages.apply(added, CaptionRule::Renumber);
  s_.currentPage = added.current;
  std::size_t k = 0;
  for (int i = 0; i < added.count() && k < pictures.size(); ++i)
    if (added.from[static_cast<std::size_t>(i)] == kNewPage) s_.pages.setPicture(i, std::move(pictures[k++]));
  view()->showPages();
  showPage(s_.currentPage);
  // The document gained pages: both flags, so that neither a save nor a page switch loses them.
  markModified();
}

void DocumentSession::placeScannedPage(const ScanPlacement& p, img::Bitmap picture) {
  DocumentView* v = view();
  if (p.startsDocument) {
    s_.pages.takePicture(std::move(picture));
    v->showNewDocument(false, false);
  } else {
    if (p.edit) s_.pages.apply(*p.edit, p.captions);
    // A scanned page has no annotations; a rescanned one loses those it had.
    s_.pages.replacePicture(p.slot, std::move(picture));
    s_.pages.setLayer(p.slot, QByteArray());
    s_.pages.selectOnly(p.slot);
  }
  s_.currentPage = p.current;
  v->showPages();
  showPage(p.show - 1);
  if (p.startsDocument) {
    enterState(DocState::NoDocument);
    enterState(DocState::DocumentOpen);
  }
  s_.docModified = true;
  updatePageButtons();
}

void DocumentSession::updatePageButtons() {
  const int n = pageCount();
  if (s_.path.isEmpty() && n <= 1) return;
  const int p = s_.currentPage + 1;
  view()->enablePageButtons(n > 1 && p > 1, p < n);
}

void DocumentSession::markModified() {
  s_.docModified = true;
  s_.pageModified = true;
}

void DocumentSession::storePageEdits() {
  // A floating paste is written into the page first (that marks it edited), whichever command
  // asked: a save by its shortcut opens no menu that would have done it.
  view()->commitPendingEdit();
  if (!s_.pageModified) return;
  s_.pageModified = false;
  if (!s_.pages.valid(s_.currentPage)) return;
  ShownPage shown = view()->shownPage();
  // A page view without a picture (its page could not be read) has nothing to give back.
  if (shown.picture.isNull()) return;
  // Annotations drawn on a page leave its picture as its file stores it: the page is still copied
  // as it is, with the new layer.
  if (shown.pictureEdited || s_.pages.hasOwnPicture(s_.currentPage)) s_.pages.setPicture(s_.currentPage, std::move(shown.picture));
  if (shown.layer) s_.pages.setLayer(s_.currentPage, std::move(*shown.layer));
  // The edit is the document's now, and its file does not hold it yet (an undo marks the page
  // only).
  s_.docModified = true;
  view()->showPages();
}

// ---- Command states -------------------------------------------------------------------------------

namespace {

std::vector<CommandState> commandStates(DocState state, const DocumentState& s) {
  return fnCommandStates(state, fnDocConditions(s.scannerPresent, s.format, s.path, s.annotationEngine));
}

}  // namespace

void DocumentSession::applyCommandStates(DocState state) {
  last_ = state;
  view()->showCommands(state, commandStates(state, s_), false);
}

void DocumentSession::enterState(DocState state) {
  last_ = state;
  view()->showCommands(state, commandStates(state, s_), true);
}

void DocumentSession::setScannerPresent(bool present) {
  s_.scannerPresent = present;
  // The scanner rules are part of both state tables: apply them for the state the document is in.
  const DocState state = last_;
  applyCommandStates(DocState::NoDocument);
  if (state != DocState::NoDocument) {
    applyCommandStates(state);
    // The tables turn the page buttons on; the page shown says which of them lead anywhere.
    updatePageButtons();
  }
}

// ---- Archive --------------------------------------------------------------------------------------

bool DocumentSession::runNetwork(const QString& command) {
  s_.network = NetworkResult::Failed;
  modTCP::gstrTCPCommand = command;
  openWindow(QStringLiteral("frmTCPIP"), {command});
  return networkSucceeded();
}

void DocumentSession::unlockArchived() {
  if (!runNetwork(QStringLiteral("UNLOCK")))
    view()->showError(QStringLiteral("Error encountered trying to unlock this AchID.") + QLatin1Char('\r') +
                      QStringLiteral("Please inform the administrator."));
}

void DocumentSession::setLogin(const ArchiveLogin& login) {
  s_.login = login;
  view()->showLogin(login.user);
}

}  // namespace ws
