/*
 * Keeps an album's rows, toolbar button states, caption and slide-show settings, and drives an
 * AlbumView through its calls. Commands come in through tlbRec_ButtonClick and the control
 * handlers; each one changes the rows, calls changedRows, and then calls fnSetAlbumMode with a
 * mode word that sets the flags, enabled buttons and caption for the new state. Loading and saving
 * go through readAlbumFile and writeAlbumFile. mblnModified, mblnSaved and saveFailed_ decide
 * whether savePrompt asks anything and whether fnSaveAlbum asks for a name. hasRow keeps a set of
 * file keys that is rebuilt when rowsRevision has moved, and runSlideShow hands the rows to the
 * slide show through modVars globals.
 */
#include "albums/album_presenter.h"

#include "albums/thumb_layout.h"
#include "controls/imaging/formats/format_entry.h"
#include "platform/text/native_path.h"
#include "runtime/busy_work.h"
#include "runtime/conversions.h"
#include "runtime/errors.h"
#include "runtime/message_boxes.h"
#include "runtime/screen.h"
#include "workspace/file_commands.h"
#include "workspace/mod_vars.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace albums {

namespace {
// fnShowAlbumList compares the caption with this exact text, leading blanks included, to tell that
// no album is new or open.
const QString kNoAlbum = QStringLiteral("   Manage Albums");
const QString kCaptionPrefix = QStringLiteral("   Manage Albums - ");
// Pairs of description and pattern, separated by bars.
const QString kAlbumFilter = QStringLiteral("Quorvane Album (*.kvt)|*.KVT|All Files (*.*)|*.*");
const QString kCR = QStringLiteral("\r");

// The file chosen in the open or save box, as the box gives it; false after Cancel, or after a
// failure of the box, which is shown. The box starts where File > Open would for the album as the
// document: in its folder, else where a file was last opened, else at home; never in whatever
// folder the program was started from.
bool chooseFile(const QString& title, const QString& filter, bool save, const QString& albumPath, QString& fileName) {
  rt::CommonDialog cdg;
  cdg.DialogTitle = title;
  cdg.Filter = filter;
  cdg.InitDir = ws::openDialogFolder(albumPath);
  // With this set, Cancel comes back as a RuntimeError numbered kErrCancel, which the catch below
  // tells apart from real failures.
  cdg.CancelError = true;
  try {
    if (save) cdg.ShowSave();
    else cdg.ShowOpen();
  } catch (const rt::RuntimeError& e) {
    if (e.Number() != rt::kErrCancel) rt::ShowError(e.Description());
    return false;
  }
  fileName = cdg.FileName;
  return true;
}

}  // namespace

// The seconds are rounded half to even before they are multiplied, so fractions of a second are
// lost: 2.5 gives 2000, 3.5 gives 4000, and 1.4 gives 1000.
int32_t slideIntervalMs(double seconds) { return static_cast<int32_t>(rt::RoundHalfEven(seconds)) * 1000; }

// With no album, only new and open start enabled; every other key is written as false.
AlbumPresenter::AlbumPresenter(AlbumView* view) : view_(view) {
  for (const char* k : {"new", "open"}) buttons[k] = true;
  for (const char* k : {"save", "close", "verify", "search", "add", "delete", "all", "none", "up", "down", "prev", "next",
                        "run", "mprev", "mnext", "set"})
    buttons[k] = false;
}

// A key that was never written reads as disabled.
bool AlbumPresenter::enabled(const QString& key) const {
  auto it = buttons.find(key);
  return it != buttons.end() && it->second;
}

// Index of the first selected row, or -1 when none is selected.
int AlbumPresenter::selectedRow() const {
  for (int i = 0; i < rowCount(); ++i)
    if (rows[i].selected) return i;
  return -1;
}

void AlbumPresenter::enable(std::initializer_list<const char*> keys, bool on) {
  for (const char* k : keys) buttons[QString::fromLatin1(k)] = on;
}

void AlbumPresenter::rowRule() {
  const bool any = !rows.empty();
  enable({"verify", "delete", "all", "none", "run"}, any);
}

// Up and down need at least two rows, and they stay off while sorting is on, because moving a row
// would break the sorted order.
void AlbumPresenter::orderRule() { enable({"up", "down"}, rowCount() >= 2 && !chkSort); }

// Clearing mblnSaved matters: savePrompt reads it after fnSaveAlbum to learn whether that save
// succeeded.
void AlbumPresenter::markChanged() {
  mblnModified = true;
  mblnSaved = false;
}

void AlbumPresenter::clearRows() {
  rows.clear();
  changedRows();
}

void AlbumPresenter::uncheckSort() {
  // The early return keeps chkSort_Click from running when sorting is already off; otherwise the
  // handler turns up and down back on.
  if (!chkSort) return;
  chkSort = false;
  chkSort_Click(false);
}

void AlbumPresenter::applySort() {
  // By the paths' bytes: a name that is not UTF-8 has its place too.
  std::stable_sort(rows.begin(), rows.end(), [](const AlbumRow& a, const AlbumRow& b) {
    const QByteArrayView x = a.pathBytes(), y = b.pathBytes();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](char c, char d) { return uchar(c) < uchar(d); });
  });
  changedRows();
}

// ---- File ---------------------------------------------------------------------------------------

void AlbumPresenter::fnOpenAlbum(const QString& path) {
  std::optional<std::vector<AlbumRecord>> records;
  {
    // The progress object ends with this block, before any row is replaced.
    rt::ProgressSteps progress(QStringLiteral("Opening the album %1").arg(plat::displayPath(path)));
    // Passing true makes a missing album file be created. When the lambda returns false, reading
    // stops and readAlbumFile gives no records.
    records = readAlbumFile(path, true, [&](qint64 done, qint64 total) { return progress.step(done, total); });
  }
  // Cancelled while it was read: the album shown before stays.
  if (!records) return;
  view_->unloadPreview();
  clearRows();
  view_->clearThumbs();
  rows.reserve(records->size());
  // Records are moved into rows one by one; the reset then frees the emptied vector.
  for (AlbumRecord& r : *records) rows.emplace_back(std::move(r));
  records.reset();
  changedRows();
  // fnVerifyAlbum(false) selects each row whose file is missing and returns how many there are.
  // With none missing, the thumbnail view starts on page 1; otherwise the list is shown so that
  // the marked rows can be seen.
  if (fnVerifyAlbum(false) == 0) {
    if (!listView) {
      mintThumbPage = 1;
      enable({"prev"}, false);
      enable({"next"}, pageHasNext(1, rowCount(), kAlbumPageCells));
      view_->loadThumbPage(mintThumbPage);
    }
  } else {
    fnShowAlbumList();
    view_->focusList();
  }
  if (!rows.empty()) enableSlideSettings();
  listActive = true;
  // This has to be set before the OPEN mode, which builds the caption from it.
  mstrAlbumPath = path;
  fnSetAlbumMode(QStringLiteral("OPEN"));
}

void AlbumPresenter::fnSaveAlbum() {
  // After a write that failed the album is saved under a name the user chooses again (the same
  // one, or one in a folder that can be written): asking nothing would fail the same way for ever.
  QString target = saveFailed_ ? QString() : mstrAlbumPath;
  // target is empty for an untitled album or after a failed write. Nothing is asked for an
  // untitled album that has no rows.
  if (target.isEmpty()) {
    if ((rows.empty() && mstrAlbumPath.isEmpty()) ||
        !chooseFile(QStringLiteral("Save Album As"), kAlbumFilter, true, mstrAlbumPath, target))
      return;
    target = trimBlanks(target);
    if (target.isEmpty()) return;
    // A name typed without an extension gets the album's, so that the album dialogs list the file
    // and the program opens it as an album.
    if (!QFileInfo(target).fileName().contains(QLatin1Char('.'))) target += QStringLiteral(".kvt");
    // The overwrite question is asked only when a name has just been chosen; saving to the album's
    // current path asks nothing.
    if (QFileInfo::exists(target) &&
        rt::Confirm(QStringLiteral("A file already exists with the selected path and name!") + kCR + QStringLiteral("Overwrite?"),
                 rt::vbYesNo) != rt::vbYes)
      return;
  }
  std::vector<AlbumRecord> records;
  records.reserve(rows.size());
  // The records are built from the rows in their shown order, which is the order the file is
  // written in.
  for (const AlbumRow& r : rows) records.push_back(r);
  try {
    writeAlbumFile(target, records);
  } catch (const rt::RuntimeError& e) {
    // The album keeps the name it had (a new one stays untitled), and the next save asks for one.
    saveFailed_ = true;
    rt::ShowError(e.Description());
    return;
  }
  saveFailed_ = false;
  mstrAlbumPath = target;
  fnSetAlbumMode(QStringLiteral("SAVE"));
}

// True when the caller may go on: there is nothing to save, the answer was No, or the answer was
// Yes and the save succeeded. Cancel gives false. Example: after Yes, cancelling the save box
// leaves mblnSaved false, so new, open or close is abandoned.
bool AlbumPresenter::savePrompt() {
  QString text;
  // An untitled album that has rows is asked about even when mblnModified is false, for example
  // when its rows came from a search.
  if (!rows.empty() && mstrAlbumPath.isEmpty())
    text = QStringLiteral("New album has not been saved! Save album?");
  else if (mblnModified)
    text = QStringLiteral("Album has been modified! Save Changes?");
  else
    return true;
  const int answer = rt::Confirm(text, rt::vbYesNoCancel);
  if (answer == rt::vbYes) {
    // Cleared first, so that only the SAVE mode, reached only after a successful write, can make
    // it true.
    mblnSaved = false;
    fnSaveAlbum();
    return mblnSaved;
  }
  return answer == rt::vbNo;
}

// ---- Modes and views ----------------------------------------------------------------------------

void AlbumPresenter::fnSetAlbumMode(const QString& word) {
  // NEW and CLOSE reset the same state. NEW keeps search and add enabled and names the caption
  // "New File"; CLOSE sets kNoAlbum, which fnShowAlbumList checks.
  if (word == QStringLiteral("NEW")) {
    saveFailed_ = false;
    mstrAlbumPath.clear();
    mblnModified = mblnSaved = false;
    view_->unloadPreview();
    clearRows();
    view_->clearThumbs();
    enable({"new", "open", "search", "add"}, true);
    enable({"save", "close", "verify", "delete", "all", "none", "up", "down", "run", "mnext", "mprev", "set"}, false);
    uncheckSort();
    caption = kCaptionPrefix + QStringLiteral("New File");
  } else if (word == QStringLiteral("OPEN")) {
    saveFailed_ = false;
    mblnModified = mblnSaved = false;
    view_->unloadPreview();
    enable({"new", "open", "save", "close", "search", "add"}, true);
    // The first row is selected in addition to any rows that fnVerifyAlbum marked.
    if (!rows.empty()) {
      rows.front().selected = true;
      view_->refreshPreview();
    }
    rowRule();
    orderRule();
    uncheckSort();
    caption = kCaptionPrefix + plat::displayPath(mstrAlbumPath);
  } else if (word == QStringLiteral("SAVE")) {
    // saveFailed_ is left alone here; fnSaveAlbum cleared it before it switched to this mode.
    mblnModified = false;
    mblnSaved = true;
    enable({"new", "open", "save", "close", "search", "add"}, true);
    rowRule();
    orderRule();
    caption = kCaptionPrefix + plat::displayPath(mstrAlbumPath);
  } else if (word == QStringLiteral("CLOSE")) {
    saveFailed_ = false;
    mstrAlbumPath.clear();
    mblnModified = mblnSaved = false;
    view_->unloadPreview();
    clearRows();
    view_->clearThumbs();
    enable({"new", "open"}, true);
    enable({"save", "close", "verify", "search", "add", "delete", "all", "none", "up", "down", "run", "mnext", "mprev",
            "set"},
           false);
    uncheckSort();
    caption = kNoAlbum;
  } else if (word == QStringLiteral("SEARCH") || word == QStringLiteral("ADD")) {
    enable({"new", "open", "save", "close", "search", "add"}, true);
    // An untitled album has no file to close.
    if (mstrAlbumPath.isEmpty()) enable({"close"}, false);
    rowRule();
    orderRule();
  } else if (word == QStringLiteral("DELETE")) {
    // The album counts as modified unless it is untitled and now empty. For example, adding one
    // file to a new album and deleting it leaves nothing to ask about.
    mblnModified = !(mstrAlbumPath.isEmpty() && rows.empty());
    mblnSaved = false;
    enable({"new", "open", "search", "add", "save"}, true);
    enable({"close"}, !mstrAlbumPath.isEmpty());
    if (rows.empty()) view_->unloadPreview();
    rowRule();
    orderRule();
  }
}

void AlbumPresenter::fnShowAlbumList() {
  enable({"new"}, true);
  // Search and add are enabled only while an album is new or open.
  if (caption != kNoAlbum) enable({"search", "add"}, true);
  if (!rows.empty()) enable({"verify", "delete", "all", "none"}, true);
  orderRule();
  chkSortEnabled = true;
  listView = true;
  enable({"prev", "next"}, false);
  if (selectedRow() >= 0) view_->refreshPreview();
}

void AlbumPresenter::fnShowAlbumThumbs() {
  enable({"new", "verify", "search", "add", "delete", "all", "none", "up", "down"}, false);
  listView = false;
  // The page is found from the selected row's 1-based number; with no row selected, 0 is passed.
  mintThumbPage = static_cast<int16_t>(albumPageOfRow(selectedRow() + 1));
  chkSortEnabled = false;
  enable({"prev"}, mintThumbPage > 1);
  enable({"next"}, pageHasNext(mintThumbPage, rowCount(), kAlbumPageCells));
  view_->loadThumbPage(mintThumbPage);
}

int16_t AlbumPresenter::fnVerifyAlbum(bool reportSuccess) {
  int count = 0;
  {
    rt::BusyPointer busy;
    for (AlbumRow& r : rows) {
      // Each row's selection is rewritten, so afterwards exactly the rows with missing files are
      // selected.
      r.selected = !r.fileExists();
      if (r.selected) ++count;
    }
    changedRows();
  }
  if (count > 0)
    rt::ShowInformation(QStringLiteral("The %1 selected items no longer exist in the original path!").arg(count) + kCR +
         QStringLiteral("It is recommended that you delete these records from the current list!"));
  else if (reportSuccess)
    rt::ShowInformation(QStringLiteral("All items have been successfully verified.") + kCR + QStringLiteral("There are no errors."));
  // Capped so that the count fits the 16-bit result; fnOpenAlbum only tests it against zero.
  return static_cast<int16_t>(std::min(count, 32767));
}

// ---- Commands ------------------------------------------------------------------------------------

void AlbumPresenter::tlbRec_ButtonClick(const QString& key) {
  if (key == QStringLiteral("new")) {
    if (!savePrompt()) return;
    resetSlideSettings();
    listActive = true;
    fnSetAlbumMode(QStringLiteral("NEW"));
  } else if (key == QStringLiteral("open")) {
    QString path;
    if (!savePrompt() || !chooseFile(QStringLiteral("Open Album"), kAlbumFilter, false, mstrAlbumPath, path)) return;
    try {
      fnOpenAlbum(path);
    } catch (const rt::RuntimeError& e) {
      rt::ShowError(e.Description());
    }
  } else if (key == QStringLiteral("close")) {
    if (!savePrompt()) return;
    resetSlideSettings();
    listActive = false;
    fnSetAlbumMode(QStringLiteral("CLOSE"));
  } else if (key == QStringLiteral("save")) {
    fnSaveAlbum();
  } else if (key == QStringLiteral("verify")) {
    fnVerifyAlbum(true);
  } else if (key == QStringLiteral("prev") || key == QStringLiteral("next")) {
    // Prev never goes below page 1. Next is not capped here; the next button's state comes from
    // pageHasNext.
    const int page = std::max(1, mintThumbPage + (key == QStringLiteral("next") ? 1 : -1));
    mintThumbPage = static_cast<int16_t>(page);
    enable({"prev"}, page > 1);
    enable({"next"}, pageHasNext(page, rowCount(), kAlbumPageCells));
    view_->loadThumbPage(page);
  } else if (key == QStringLiteral("list")) {
    fnShowAlbumList();
  } else if (key == QStringLiteral("thumbs")) {
    fnShowAlbumThumbs();
  } else if (key == QStringLiteral("search")) {
    imageSearch();
  } else if (key == QStringLiteral("add")) {
    addFile();
  } else if (key == QStringLiteral("delete")) {
    deleteSelected();
  } else if (key == QStringLiteral("all")) {
    for (AlbumRow& r : rows) r.selected = true;
    changedRows();
    view_->focusList();
  } else if (key == QStringLiteral("none")) {
    for (AlbumRow& r : rows) r.selected = false;
    changedRows();
    view_->unloadPreview();
    enable({"up", "down", "mprev", "mnext", "set"}, false);
    view_->focusList();
  } else if (key == QStringLiteral("up")) {
    moveSelected(-1);
  } else if (key == QStringLiteral("down")) {
    moveSelected(+1);
  }
}

void AlbumPresenter::imageSearch() {
  // Zeroed before the modal search, so that afterwards it holds only what this search added.
  modVars::gintAddedCount = 0;
  view_->showImageSearch();
  const int added = modVars::gintAddedCount;
  if (added == 0) {
    rt::ShowInformation(QStringLiteral("No unique items found."));
  } else if (added > 0) {
    {
      rt::BusyPointer busy;
      markChanged();
      changedRows();
      fnSetAlbumMode(QStringLiteral("SEARCH"));
      view_->refreshPreview();
    }
    rt::ShowInformation(QStringLiteral("%1 unique items added.").arg(added));
  }
  // Equal counts mean the album had no rows before the search; this also holds when both counts
  // are zero.
  if (rowCount() == added) enableSlideSettings();
}

bool AlbumPresenter::hasRow(const QString& path) const {
  const QByteArray bytes = plat::nativePath(path);
  // A plain byte match is tried first; the file-key check after it catches a different name for
  // the same file.
  if (std::any_of(rows.begin(), rows.end(), [&](const AlbumRow& r) { return r.pathBytes() == bytes; })) return true;
  // A name that leads to no file can be listed only by its text.
  const std::optional<rt::FileKey> file = rt::fileKeyOfNative(bytes);
  if (!file) return false;
  // The key set is rebuilt only when rowsRevision has moved since it was last built.
  if (listedRevision_ != rowsRevision) {
    listedFiles_.clear();
    for (const AlbumRow& r : rows)
      if (const std::optional<rt::FileKey> k = rt::fileKeyOfNative(r.pathBytes().toByteArray())) listedFiles_.insert(*k);
    listedRevision_ = rowsRevision;
  }
  return listedFiles_.contains(*file);
}

void AlbumPresenter::addedRow(const QString& path, int revisionBefore) {
  // The set is updated in place only if it was current just before the append; otherwise it stays
  // stale and the next hasRow rebuilds it.
  if (listedRevision_ != revisionBefore) return;
  if (const std::optional<rt::FileKey> k = rt::fileKeyOf(path)) listedFiles_.insert(*k);
  listedRevision_ = rowsRevision;
}

bool AlbumPresenter::appendSearchRow(const QString& path) {
  // A blank path, a path with a comma, or one already listed is refused. A new search row is
  // unselected, with page "1" and empty remarks.
  if (!isStorablePath(path) || hasRow(path)) return false;
  const int before = rowsRevision;
  rows.push_back({path, QStringLiteral("1"), QString(), false});
  if (chkSort) applySort();
  changedRows();
  addedRow(path, before);
  return true;
}

void AlbumPresenter::addFile() {
  QString chosen;
  if (!chooseFile(QStringLiteral("Select File To Add"), img::openDialogFilter(), false, mstrAlbumPath, chosen)) return;
  // The trimmed path is both the one checked and the one stored.
  const QString path = trimBlanks(chosen);
  if (!isStorablePath(path)) {
    // The album line separates its fields with commas and has no quoting.
    rt::ShowError(QStringLiteral("The path of this file holds a comma, which an album cannot store!") + kCR + path);
    return;
  }
  if (hasRow(path)) {
    rt::ShowInformation(QStringLiteral("Item is already in the list."));
  } else {
    // Other selections are cleared, so that only the new row is selected.
    for (AlbumRow& r : rows) r.selected = false;
    const int before = rowsRevision;
    rows.push_back({path, QStringLiteral("1"), QString(), true});
    if (chkSort) applySort();
    changedRows();
    addedRow(path, before);
    rt::ShowInformation(QStringLiteral("Item added."));
  }
  view_->refreshPreview();
  markChanged();
  if (rowCount() == 1) enableSlideSettings();
  fnSetAlbumMode(QStringLiteral("ADD"));
}

void AlbumPresenter::deleteSelected() {
  if (rt::Confirm(QStringLiteral("Are you sure you want to delete the selected record(s)?"), rt::vbYesNo) != rt::vbYes) return;
  // The first selected index is taken before the erase. With A B C D and B, C selected, it is 1,
  // and D, now at index 1, takes the selection. With A B C and C selected, the min clamps 2 to 1,
  // so B is selected.
  const int first = selectedRow();
  if (first >= 0) {
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const AlbumRow& r) { return r.selected; }), rows.end());
    changedRows();
    markChanged();
    // The row that moved into the place of the first removed one takes the selection.
    if (!rows.empty()) {
      rows[std::min(first, rowCount() - 1)].selected = true;
      view_->refreshPreview();
    }
  }
  // Slide settings go back to their defaults once no rows remain.
  if (rows.empty()) resetSlideSettings();
  fnSetAlbumMode(QStringLiteral("DELETE"));
}

void AlbumPresenter::moveSelected(int by) {
  // Only the first selected row moves, and it ends up as the only selected row. A move past either
  // end, such as up from row 0, does nothing.
  const int i = selectedRow();
  if (i < 0) return;
  const int to = i + by;
  if (to < 0 || to >= rowCount()) return;
  // The whole record moves, remarks included.
  AlbumRow moved = rows[i];
  rows.erase(rows.begin() + i);
  rows.insert(rows.begin() + to, moved);
  for (AlbumRow& r : rows) r.selected = false;
  rows[to].selected = true;
  changedRows();
  markChanged();
  view_->refreshPreview();
}

void AlbumPresenter::lsvAlbum_DblClick() {
  const int i = selectedRow();
  if (i < 0) return;
  const QString remarks = rows[i].remarks();
  QString answer = remarks;
  // Cancel leaves the remarks as they are; an emptied answer empties them.
  if (!rt::dialogs().inputBox(QStringLiteral("Please add remarks: "), QStringLiteral("Remarks"), &answer)) return;
  // Stored trimmed and in upper case, the same form in which parseAlbumLine reads remarks back
  // from the file.
  answer = trimBlanks(answer).toUpper();
  if (answer != remarks) markChanged();
  rows[i].setRemarks(answer);
  changedRows();
}

void AlbumPresenter::setSelection(const std::vector<int>& selectedRows) {
  for (AlbumRow& r : rows) r.selected = false;
  // Indexes outside the rows are ignored; changedRows is not called here.
  for (int i : selectedRows)
    if (i >= 0 && i < rowCount()) rows[i].selected = true;
}

// While the box is checked the rows stay sorted: rows added later take their place in the order.
void AlbumPresenter::chkSort_Click(bool checked) {
  // The question is asked only with more than two rows; with two or fewer the rows are sorted
  // without asking and not marked as changed. Answering No leaves sorting off.
  const bool ask = checked && rowCount() > 2;
  if (ask && rt::Confirm(QStringLiteral("Enabling the sort property will sort the current listing.") + kCR +
                             QStringLiteral("This cannot be undone. Do you want to continue?"),
                         rt::vbYesNo) != rt::vbYes)
    checked = false;
  chkSort = checked;
  enable({"up", "down"}, !checked);
  if (!checked) return;
  applySort();
  // A listing long enough to be asked about counts as changed once sorted.
  if (ask) markChanged();
}

void AlbumPresenter::setSelectedPage(int32_t page) {
  const int i = selectedRow();
  if (i < 0) return;
  // The page is stored as decimal text on the first selected row only.
  rows[i].setPage(QString::number(page));
  changedRows();
  markChanged();
}

// ---- Slide show ------------------------------------------------------------------------------------

void AlbumPresenter::resetSlideSettings() { slide = SlideSettings(); }

void AlbumPresenter::enableSlideSettings() {
  slide.enabled = true;
  // Each time, the options are cleared and the mode starts as manual; optManual_Click also empties
  // the interval text.
  slide.chkPath = slide.chkLimitZoom = slide.chkLoop = false;
  slide.optAuto = false;
  slide.optManual = true;
  optManual_Click();
}

void AlbumPresenter::optAuto_Click() {
  slide.optAuto = true;
  slide.optManual = false;
  slide.intervalEnabled = true;
  slide.txtInt.clear();
  view_->focusInterval();
}

void AlbumPresenter::optManual_Click() {
  slide.optManual = true;
  slide.optAuto = false;
  slide.intervalEnabled = false;
  slide.txtInt.clear();
}

bool AlbumPresenter::txtInt_Validate() {
  const QString t = slide.txtInt.trimmed();
  // An empty box passes here; runSlideShow refuses an empty interval in automatic mode by itself.
  // "0.5" fails the check below because it is under 1.
  if (t.isEmpty()) return true;
  if (!rt::IsNumeric(t)) {
    rt::ShowError(QStringLiteral("Please enter a numeric value for interval!"));
    return false;
  }
  if (rt::Val(t) < 1) {
    rt::ShowError(QStringLiteral("Please enter an interval of greater or equal with 1 second!"));
    return false;
  }
  return true;
}

void AlbumPresenter::runSlideShow() {
  const QString interval = slide.txtInt.trimmed();
  const bool automatic = slide.enabled && slide.optAuto;
  if (automatic && interval.isEmpty()) {
    rt::ShowError(QStringLiteral("Please enter interval value!"));
    if (slide.intervalEnabled) view_->focusInterval();
    return;
  }
  // The interval is checked here too: the box's own check runs only when it loses the focus.
  if (automatic && !txtInt_Validate()) {
    view_->focusInterval();
    return;
  }
  // There is nothing to show in an empty album.
  if (rows.empty()) return;
  // Both lists are refilled in row order, one entry for each row.
  modVars::gstrSlidePaths.clear();
  modVars::gintSlidePages.clear();
  for (const AlbumRow& r : rows) {
    modVars::gstrSlidePaths.push_back(r.path());
    int16_t page = 1;
    const QString p = r.page().trimmed();
    // A page that is not numeric becomes 1. Otherwise it is rounded half to even and clamped:
    // "2.5" gives 2, "0" gives 1, and "40000" gives 32767.
    if (rt::IsNumeric(p)) {
      const double v = rt::RoundHalfEven(rt::Val(p));
      page = static_cast<int16_t>(std::clamp(v, 1.0, 32767.0));
    }
    modVars::gintSlidePages.push_back(page);
  }
  // The count is capped at 32767 while the lists keep every row.
  modVars::gintSlideCount = static_cast<int16_t>(std::min<std::size_t>(rows.size(), 32767));
  modVars::gblnSlideLoop = slide.chkLoop;
  modVars::gblnSlideShowPath = slide.chkPath;
  modVars::gblnSlideLimitZoom = slide.chkLimitZoom;
  if (automatic) {
    modVars::gstrSlideMode = QStringLiteral("AUTO");
    // In manual mode gintSlideInterval is not touched and keeps its earlier value.
    modVars::gintSlideInterval = slideIntervalMs(rt::Val(interval));
  } else {
    modVars::gstrSlideMode = QStringLiteral("MANUAL");
  }
  view_->showSlideShow();
}

}  // namespace albums
