/*
 * Message boxes, input boxes and the common dialogs all go through one replaceable DialogService,
 * created on first use as the Qt-backed service defined here. The free functions fill in the
 * program title when none is given and turn a cancelled dialog into an empty string. CommonDialog
 * copies its properties into a DialogRequest and hands it to the service. It copies the results
 * back only when the dialog was accepted, so a cancelled dialog leaves its properties as they
 * were, apart from the file name.
 */
#include "runtime/dialogs.h"

#include "runtime/errors.h"
#include "runtime/form.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace rt {

namespace {

// The single service slot. It is a function-local static, so it exists on first call, whatever the
// order of static initialisation; dialogs() fills it lazily.
std::unique_ptr<DialogService>& current() {
  static std::unique_ptr<DialogService> s;
  return s;
}

// "Images|*.tif;*.bmp|All|*" -> "Images (*.tif *.bmp)", "All (*)". A label that shows its patterns
// already ("All Files (*.*)") shows them once. "*.*" means every file, as the filters are written:
// Qt's "*.*" would pass over a name without a dot, so it becomes "*".
QStringList qtFilters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split('|');
  // Parts are read in label, patterns pairs; a trailing label with no pattern part is dropped, so
  // "A|*.a|B" gives only "A (*.a)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString label = parts[i].trimmed();
    // "All Files (*.*)" loses its bracket here and gets it back below as "All Files (*)", so the
    // patterns appear once.
    if (label.endsWith(')') && label.contains('(')) label = label.left(label.lastIndexOf('(')).trimmed();
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns)
      if (p.trimmed() == QLatin1String("*.*")) p = QStringLiteral("*");
    out << label + " (" + patterns.join(' ') + ")";
  }
  return out;
}

// The window a box belongs to: the active one, unless it is already on its way out (a form unloaded
// a moment ago stays active until it is destroyed, and would take the box with it).
QWidget* activeOwner() {
  QWidget* w = QApplication::activeWindow();
  return w && w->isVisible() ? w : nullptr;
}

class QtDialogService : public DialogService {
 public:
  // The icon part and the button part of style are read separately; the default-button bits are
  // tested on style directly.
  int msgBox(const QString& prompt, int style, const QString& title) override {
    QMessageBox box(activeOwner());
    box.setText(prompt);
    box.setWindowTitle(title);
    switch (MsgBoxIcon(style)) {
      case vbCritical: box.setIcon(QMessageBox::Critical); break;
      case vbQuestion: box.setIcon(QMessageBox::Question); break;
      case vbExclamation: box.setIcon(QMessageBox::Warning); break;
      case vbInformation: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    // Pairs each Qt button with the answer code msgBox returns for it; the list order is also the
    // order the default-button index counts in.
    struct B { QMessageBox::StandardButton qt; int answer; };
    std::vector<B> buttons;
    switch (MsgBoxButtons(style)) {
      case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
      case vbAbortRetryIgnore:
        buttons = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
        break;
      case vbYesNoCancel:
        buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
        break;
      case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
      case vbRetryCancel: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
      default: buttons = {{QMessageBox::Ok, vbOK}}; break;
    }
    for (const B& b : buttons) box.addButton(b.qt);
    // vbDefaultButton3 is tested first. An index past the last button, such as Button3 with OK
    // alone, leaves Qt's own default.
    const std::size_t def = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    if (def < buttons.size()) box.setDefaultButton(buttons[def].qt);
    // A short text leaves the box narrower than its title bar needs, and the window manager crops
    // the caption: the box is made as wide as its title bar, by a row of no height.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      const QMargins m = grid->contentsMargins();
      // The spacer sits inside the layout's margins, so they are taken off the width the title
      // needs.
      const int wide = widthShowingTitle(&box, title) - m.left() - m.right();
      grid->addItem(new QSpacerItem(wide, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                    grid->columnCount());
    }
    box.exec();
    for (const B& b : buttons)
      if (box.clickedButton() == box.button(b.qt)) return b.answer;
    // Closed with Escape or the title bar: the cancel answer where there is one.
    for (const B& b : buttons)
      if (b.answer == vbCancel || b.answer == vbNo) return b.answer;
    return buttons.front().answer;
  }

  // text carries the starting text in and the answer out; it is left untouched when the user
  // cancels.
  bool inputBox(const QString& prompt, const QString& title, QString* text) override {
    bool ok = false;
    const QString t = QInputDialog::getText(activeOwner(), title, prompt, QLineEdit::Normal, *text, &ok);
    if (ok) *text = t;
    return ok;
  }

  bool commonDialog(DialogRequest& r) override {
    // An explicit owner wins; otherwise the active visible window, or none.
    QWidget* owner = r.owner ? r.owner : activeOwner();
    switch (r.kind) {
      case DialogKind::Open:
      case DialogKind::Save: {
        // With no start folder, the dialog opens in the folder of the file name already given.
        QFileDialog dlg(owner, r.title, r.initDir.isEmpty() ? QFileInfo(r.fileName).path() : r.initDir);
        dlg.setAcceptMode(r.kind == DialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dlg.setFileMode(r.kind == DialogKind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // The overwrite question is asked only when the caller sets cdlOFNOverwritePrompt.
        if (!(r.flags & cdlOFNOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
        // Qt's own dialog on every desktop: it matches a pattern in any case ("*.tif" lists X.TIF),
        // so each extension is listed once, and choosing another format in a save dialog gives the
        // typed name that format's extension.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        const QStringList filters = qtFilters(r.filter);
        if (!filters.isEmpty()) {
          dlg.setNameFilters(filters);
          // filterIndex counts from 1; 0 or an index past the list leaves Qt's first filter
          // selected.
          if (r.filterIndex >= 1 && r.filterIndex <= filters.size()) dlg.selectNameFilter(filters[r.filterIndex - 1]);
        }
        if (!r.fileName.isEmpty()) dlg.selectFile(r.fileName);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
        r.fileName = dlg.selectedFiles().front();
        // Back to counting from 1. With no filters, indexOf gives -1, so the index becomes 0.
        r.filterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
        return true;
      }
      case DialogKind::Color: {
        // Colours are packed with red in the low byte, then green, then blue: 0x0000FF is pure red
        // and 0xFF0000 pure blue.
        const QColor c = QColorDialog::getColor(QColor(r.color & 0xFF, (r.color >> 8) & 0xFF, (r.color >> 16) & 0xFF),
                                                owner, r.title);
        if (!c.isValid()) return false;
        r.color = static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
                  (static_cast<uint32_t>(c.blue()) << 16);
        return true;
      }
      case DialogKind::Font: {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, r.font(), owner, r.title);
        if (!ok) return false;
        r.setFont(chosen);
        return true;
      }
      case DialogKind::Printer: {
        QPrinter printer;
        // Orientation 2 means landscape; any other value is portrait, and on return it becomes 1.
        printer.setCopyCount(r.copies);
        printer.setPageOrientation(r.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        if (!r.printerName.isEmpty()) printer.setPrinterName(r.printerName);
        QPrintDialog dlg(&printer, owner);
        dlg.setWindowTitle(r.title);
        // The page bounds are kept at 1 or more, so an unset range of 0 still offers page 1.
        dlg.setMinMax(std::max(1, r.minPage), std::max(1, r.maxPage));
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (dlg.exec() != QDialog::Accepted) return false;
        r.copies = printer.copyCount();
        r.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
        r.printerName = printer.printerName();
        r.outputFileName = printer.outputFileName();
        // "All" names every page the caller offered; a range names its own.
        const bool range = printer.printRange() == QPrinter::PageRange;
        // When the user picks all pages, the whole range the caller offered is returned, with the
        // same floor of 1.
        r.fromPage = range ? printer.fromPage() : std::max(1, r.minPage);
        r.toPage = range ? printer.toPage() : std::max(1, r.maxPage);
        return true;
      }
      case DialogKind::Folder: {
        // An empty answer is the only sign of a cancelled folder dialog.
        const QString dir = QFileDialog::getExistingDirectory(owner, r.title, r.folder);
        if (dir.isEmpty()) return false;
        r.folder = dir;
        return true;
      }
    }
    // Reached only for a kind the switch does not handle, which counts as a cancel.
    return false;
  }
};

}  // namespace

// Creates the Qt service on first use, and again after setDialogService has put in a null one.
DialogService& dialogs() {
  if (!current()) current() = makeQtDialogService();
  return *current();
}

// Gives back the service it replaces, so the caller can restore it later by passing it back in.
std::unique_ptr<DialogService> setDialogService(std::unique_ptr<DialogService> service) {
  std::unique_ptr<DialogService> previous = std::move(current());
  current() = std::move(service);
  return previous;
}

std::unique_ptr<DialogService> makeQtDialogService() { return std::make_unique<QtDialogService>(); }

QString AppTitle() { return QStringLiteral("kvtLumivex"); }

int MsgBox(const QString& prompt, int style, const QString& title) {
  // An empty title is replaced by the program title.
  return dialogs().msgBox(prompt, style, title.isEmpty() ? AppTitle() : title);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
  QString text = defaultText;
  // A cancel returns an empty string, the same as accepting an empty answer.
  if (!dialogs().inputBox(prompt, title.isEmpty() ? AppTitle() : title, &text)) return QString();
  return text;
}

QString BrowseForFolder(const QString& title, const QString& startFolder, QWidget* owner) {
  DialogRequest r;
  r.kind = DialogKind::Folder;
  r.title = title;
  r.folder = startFolder;
  r.owner = owner;
  // The chosen folder, or an empty string when the user cancels.
  return dialogs().commonDialog(r) ? r.folder : QString();
}

// The chosen file's name without its folder.
QString CommonDialog::FileTitle() const { return QFileInfo(FileName).fileName(); }

// The title, flags, filter, start folder and page bounds are inputs only. Every other request
// field is copied back after an accepted dialog.
void CommonDialog::run(DialogKind kind) {
  DialogRequest r;
  r.kind = kind;
  r.owner = Owner;
  r.title = DialogTitle;
  r.flags = Flags;
  r.filter = Filter;
  r.filterIndex = FilterIndex;
  r.initDir = InitDir;
  r.fileName = FileName;
  r.color = Color;
  r.fontName = FontName;
  r.fontSize = FontSize;
  r.fontBold = FontBold;
  r.fontItalic = FontItalic;
  r.fontUnderline = FontUnderline;
  r.fontStrikethru = FontStrikethru;
  r.copies = Copies;
  r.orientation = Orientation;
  r.fromPage = FromPage;
  r.toPage = ToPage;
  r.minPage = Min;
  r.maxPage = Max;
  r.printerName = PrinterName;
  r.outputFileName = OutputFileName;
  if (!dialogs().commonDialog(r)) {
    // Raise is called with kErrCancel only when CancelError is set.
    if (CancelError) Raise(kErrCancel, QStringLiteral("CommonDialog"));
    // Without CancelError a cancelled file dialog leaves an empty file name behind.
    if (kind == DialogKind::Open || kind == DialogKind::Save) FileName.clear();
    return;
  }
  FileName = r.fileName;
  FilterIndex = r.filterIndex;
  Color = r.color;
  FontName = r.fontName;
  FontSize = r.fontSize;
  FontBold = r.fontBold;
  FontItalic = r.fontItalic;
  FontUnderline = r.fontUnderline;
  FontStrikethru = r.fontStrikethru;
  Copies = r.copies;
  Orientation = r.orientation;
  FromPage = r.fromPage;
  ToPage = r.toPage;
  PrinterName = r.printerName;
  OutputFileName = r.outputFileName;
}

void CommonDialog::ShowOpen() { run(DialogKind::Open); }
void CommonDialog::ShowSave() { run(DialogKind::Save); }
void CommonDialog::ShowColor() { run(DialogKind::Color); }
void CommonDialog::ShowFont() { run(DialogKind::Font); }

// A size of 0 or less keeps QFont's default size. The style flags are always set from the request.
QFont DialogRequest::font() const {
  QFont f(fontName);
  if (fontSize > 0) f.setPointSizeF(fontSize);
  f.setBold(fontBold);
  f.setItalic(fontItalic);
  f.setUnderline(fontUnderline);
  f.setStrikeOut(fontStrikethru);
  return f;
}

// Takes every font field from the chosen font, the inverse of font(), so accepting the dialog
// unchanged round-trips the request.
void DialogRequest::setFont(const QFont& f) {
  fontName = f.family();
  fontSize = f.pointSizeF();
  fontBold = f.bold();
  fontItalic = f.italic();
  fontUnderline = f.underline();
  fontStrikethru = f.strikeOut();
}

void CommonDialog::ShowPrinter() { run(DialogKind::Printer); }

}  // namespace rt
