/*
 * Shows every page of gstrAppendFile as a thumbnail that can be toggled on or off, then adds the
 * pages picked to the open document. Loading the form fills the grid, clicking a cell or using
 * Select All / Deselect All changes the picks, and fnEnablePick keeps Insert and Append enabled
 * only while at least one page is picked. addPages reads all the picked pages before it changes
 * the document, then adds them as an insert or an append and closes the form.
 */
#include "albums/frm_sel_image.h"

#include "albums/form_util.h"
#include "controls/imaging/codec.h"
#include "runtime/errors.h"
#include "runtime/message_boxes.h"
#include "runtime/screen.h"
#include "workspace/document/document_session.h"
#include "workspace/mod_vars.h"
#include "workspace/page_strip.h"
#include "workspace/page_view_state.h"

#include <QPushButton>

using namespace modVars;
using albums::place;

rt::DefaultInstance<frmSelImageForm> frmSelImage;

QString fnPickerCaption(int index) {
  // Index 0 gives "Page 1"; any other index gives "Page" and two spaces before its page number,
  // for example index 2 gives "Page  3".
  return index == 0 ? QStringLiteral("Page 1") : QStringLiteral("Page  ") + QString::number(index + 1);
}

frmSelImageForm::frmSelImageForm() {
  setObjectName(QStringLiteral("frmSelImage"));
  setCaption(QStringLiteral("   Select Image(s)"));
  resize(rt::Screen::ToPixelsX(9600), rt::Screen::ToPixelsY(8100));
  fraSelImage = new albums::ThumbGrid(albums::kBrowseColumns, 0, false, this);
  fraSelImage->setObjectName(QStringLiteral("fraSelImage"));
  place(fraSelImage, 60, 60, 9400, 7260);
  connect(fraSelImage, &albums::ThumbGrid::cellPressed, this, [this](int k, Qt::MouseButton b) {
    // Only a left-button press toggles a cell.
    if (b == Qt::LeftButton) rt::RunGuarded([&] { ixTmb_Click(k); });
  });
  connect(fraSelImage, &albums::ThumbGrid::loadingFinished, this, [] { rt::Screen::setMousePointer(rt::vbDefault); });

  auto button = [this](const char* text, double left, void (frmSelImageForm::*handler)()) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    place(b, left, 7420, 1500, 420);
    // Every button's handler runs inside RunGuarded.
    connect(b, &QPushButton::clicked, this, [this, handler] { rt::RunGuarded([&] { (this->*handler)(); }); });
    return b;
  };
  cmdDeselectAll = button("&Deselect All", 60, &frmSelImageForm::cmdDeselectAll_Click);
  cmdSelectAll = button("&Select All", 1660, &frmSelImageForm::cmdSelectAll_Click);
  cmdInsert = button("&Insert", 4760, &frmSelImageForm::cmdInsert_Click);
  cmdAppend = button("&Append", 6360, &frmSelImageForm::cmdAppend_Click);
  cmdCancel = button("&Cancel", 7960, &frmSelImageForm::cmdCancel_Click);
  rt::setCancel(cmdCancel);
  cmdInsert->setEnabled(false);
  cmdAppend->setEnabled(false);
  // Append starts as the default button, so Enter appends.
  setInsertDefault(false);
}

void frmSelImageForm::setInsertDefault(bool insert) {
  cmdInsert->setDefault(insert);
  cmdAppend->setDefault(!insert);
}

void frmSelImageForm::Form_Load() { rt::RunGuarded([this] { fnListSourcePages(); }); }

// A file that cannot be read is reported and leaves the grid empty: there is nothing to pick.
void frmSelImageForm::fnListSourcePages() {
  int pages = 0;
  try {
    // A read error counts as zero pages, which leads to the message below.
    pages = img::filePageCount(gstrAppendFile);
  } catch (const rt::RuntimeError&) {
    pages = 0;
  }
  if (pages <= 0) {
    fraSelImage->clear();
    rt::ShowError(QStringLiteral("The file \"%1\" cannot be read as an image.").arg(gstrAppendFile));
    return;
  }
  rt::Screen::setMousePointer(rt::vbHourglass);
  std::vector<albums::ThumbItem> items;
  // Cell i shows page i + 1 of the same file, so a cell's index is its page number minus one.
  for (int i = 0; i < pages; ++i) items.push_back({gstrAppendFile, i + 1, fnPickerCaption(i), QString(), false});
  fraSelImage->showItems(std::move(items));
}

std::vector<int> frmSelImageForm::pickedCells() const {
  std::vector<int> picked;
  for (int k = 0; k < fraSelImage->cellCount(); ++k)
    if (fraSelImage->ixTmb(k)->HighlightBorder() == ws::kThumbSelected) picked.push_back(k);
  return picked;
}

void frmSelImageForm::fnEnablePick() {
  const bool any = !pickedCells().empty();
  cmdAppend->setEnabled(any);
  cmdInsert->setEnabled(any);
}

void frmSelImageForm::ixTmb_Click(int index) {
  albums::ThumbCell* cell = fraSelImage->ixTmb(index);
  if (!cell) return;
  // Only cells that are currently selected or unselected are toggled; a cell with any other border
  // is left as it is.
  if (cell->HighlightBorder() == ws::kThumbSelected) cell->setHighlightBorder(ws::kThumbUnselected);
  else if (cell->HighlightBorder() == ws::kThumbUnselected) cell->setHighlightBorder(ws::kThumbSelected);
  fnEnablePick();
}

void frmSelImageForm::cmdSelectAll_Click() {
  for (int k = 0; k < fraSelImage->cellCount(); ++k) fraSelImage->ixTmb(k)->setHighlightBorder(ws::kThumbSelected);
  fnEnablePick();
}

void frmSelImageForm::cmdDeselectAll_Click() {
  for (int k = 0; k < fraSelImage->cellCount(); ++k) fraSelImage->ixTmb(k)->setHighlightBorder(ws::kThumbUnselected);
  fnEnablePick();
}

void frmSelImageForm::addPages(bool insert) {
  const std::vector<int> picked = pickedCells();
  if (picked.empty()) return;
  // The pages are read now: they are the document's from here on, whatever becomes of their file.
  std::vector<img::Bitmap> pictures;
  // The file is opened once, every page picked read through its one reader.
  img::HeldFilePtr file;
  // The file is opened when the first page is read. If any page fails, the error is shown and the
  // function returns before the document changes, so no pages are added. Picking cells 0 and 2
  // reads pages 1 and 3, and added is then 2.
  for (int k : picked) {
    try {
      if (!file) file = img::HeldFile::open(gstrAppendFile);
      pictures.push_back(img::readFilePage(*file, k + 1).bitmap);
    } catch (const rt::RuntimeError&) {
      rt::ShowError(QStringLiteral("Page %1 of \"%2\" cannot be read.").arg(k + 1).arg(gstrAppendFile));
      return;
    }
  }
  ws::DocumentSession& document = ws::document();
  const int count = document.pageCount(), current = document.state().currentPage, added = static_cast<int>(pictures.size());
  const ws::PageEdit edit =
      insert ? ws::fnInsertPages(count, current, current, added) : ws::fnAppendPages(count, current, added);
  document.addPickedPages(edit, std::move(pictures));
  Unload();
}

void frmSelImageForm::cmdAppend_Click() { addPages(false); }
void frmSelImageForm::cmdInsert_Click() { addPages(true); }
void frmSelImageForm::cmdCancel_Click() { Unload(); }
