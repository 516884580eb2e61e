/*
 * Builds the floating tool palette for the main window's annotation control. The palette is a grid
 * of checkable, mutually exclusive tool buttons in two columns, with icons painted in code, and
 * each tool has a popup menu built from the ws palette tables. A left click makes a tool current
 * on that control. A right click on the checked button syncs that tool's menu and pops it up; its
 * items open a colour, font, file or text prompt, or pick a list value, and write the result back
 * as a tool attribute. Errors the control reports are shown, and a dialog cancel ends the command
 * silently.
 */
#include "workspace/frm_anno_palette.h"

#include "controls/annotation/annotation_control.h"
#include "controls/imaging/imaging_control.h"
#include "runtime/errors.h"
#include "runtime/message_boxes.h"
#include "runtime/screen.h"
#include "workspace/frm_img_clnt.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCursor>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <cmath>

rt::DefaultInstance<frmAnnoPaletteForm> frmAnnoPalette;

namespace {

// Tooltips go by position: entry i belongs to key i of fnPaletteKeys, so the two must stay in the
// same order and this table must have at least as many entries.
const char* const kTips[] = {"Pointer Tool",  "Text Tool",     "Rectangle Tool", "Ellipse Tool", "Polygon Tool", "PolyLine Tool",
                             "Line Tool",     "FreeHand Tool", "Stamp Tool",     "Button Tool",  "Image Tool"};

// The button size: 329.95 by 345.25 twips.
constexpr double kButtonWidth = 329.95;
// Both sizes are turned into pixels by rt::Screen in the constructor; at 15 twips per pixel they
// come to about 22 by 23 pixels.
constexpr double kButtonHeight = 345.25;

// Every tool and attribute change goes to the main window's annotation control, so the main window
// must be loaded whenever the palette acts.
ann::AnnotationControl* control() { return frmImgClnt->nxMain; }

// A small picture for each tool, drawn rather than loaded.
QIcon toolIcon(const QString& key) {
  // A key that matches no branch gets a blank, transparent 16 by 16 icon.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.2));
  if (key == QLatin1String("arrow")) {
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({{4, 2}, {4, 13}, {7, 10}, {9, 14}, {11, 13}, {9, 9}, {13, 9}}));
  } else if (key == QLatin1String("text")) {
    QFont f = p.font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
  } else if (key == QLatin1String("rectangle")) {
    p.drawRect(2, 4, 12, 8);
  } else if (key == QLatin1String("ellipse")) {
    p.drawEllipse(2, 4, 12, 8);
  } else if (key == QLatin1String("polygon")) {
    p.drawPolygon(QPolygonF({{2, 12}, {6, 3}, {14, 6}, {11, 14}}));
  } else if (key == QLatin1String("polyline")) {
    p.drawPolyline(QPolygonF({{2, 13}, {6, 4}, {10, 11}, {14, 3}}));
  } else if (key == QLatin1String("line")) {
    p.drawLine(2, 14, 14, 2);
  } else if (key == QLatin1String("freehand")) {
    QPainterPath path({2, 10});
    path.cubicTo(5, 0, 9, 16, 14, 5);
    p.drawPath(path);
  } else if (key == QLatin1String("stamp")) {
    p.setPen(QPen(Qt::darkRed, 1.2));
    p.drawRoundedRect(1, 4, 14, 8, 2, 2);
    p.drawLine(4, 8, 12, 8);
  } else if (key == QLatin1String("button")) {
    p.setBrush(QColor(0xd4, 0xd0, 0xc8));
    p.drawRect(1, 4, 14, 8);
    p.setPen(Qt::white);
    p.drawLine(2, 5, 14, 5);
  } else if (key == QLatin1String("image")) {
    p.drawRect(2, 3, 12, 10);
    p.setBrush(Qt::darkGreen);
    p.drawPolygon(QPolygonF({{3, 12}, {7, 7}, {10, 10}, {13, 8}, {13, 12}}));
  }
  return QIcon(pm);
}

}  // namespace

frmAnnoPaletteForm::frmAnnoPaletteForm() {
  setObjectName(QStringLiteral("frmAnnoPalette"));
  setCaption(QStringLiteral("   Tools"));
  // A title and a close button only: no button to maximise or minimise a palette of fixed size.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  tlbTools = new QWidget(this);
  tlbTools->setObjectName(QStringLiteral("tlbTools"));
  auto* grid = new QGridLayout(tlbTools);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  const int w = rt::Screen::ToPixelsX(kButtonWidth);
  const int h = rt::Screen::ToPixelsY(kButtonHeight);
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  const std::vector<QString>& keys = ws::fnPaletteKeys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto* b = new QToolButton(tlbTools);
    b->setObjectName(keys[i]);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setFixedSize(w, h);
    b->setIcon(toolIcon(keys[i]));
    b->setToolTip(QString::fromLatin1(kTips[i]));
    b->installEventFilter(this);
    group->addButton(b);
    // Buttons fill the grid row by row, two per row: key i sits at row i/2, column i%2, so i = 5
    // goes to row 2, column 1.
    grid->addWidget(b, static_cast<int>(i / 2), static_cast<int>(i % 2));
    const QString key = keys[i];
    connect(b, &QToolButton::clicked, this, [this, key] { tlbTools_ButtonClick(key); });
    buttons_.insert(key, b);
  }
  // The fixed size of six rows of two holds at most twelve buttons.
  tlbTools->setFixedSize(2 * w, 6 * h);
  // Wide enough for a title bar that shows its caption whole; the two columns of tools sit in the
  // middle.
  const int wide = std::max(tlbTools->width(), rt::widthShowingTitle(this, Caption()));
  setFixedSize(wide, tlbTools->height());
  tlbTools->move((wide - tlbTools->width()) / 2, 0);
  // This hidden imaging control only loads the file chosen for the image tool's picture in
  // pictureClicked.
  ixImage = new img::ImagingControl(this);
  ixImage->setVisible(false);
  buildMenus();
}

QToolButton* frmAnnoPaletteForm::Button(const QString& key) const { return buttons_.value(key); }
QMenu* frmAnnoPaletteForm::PopupMenu(const QString& name) const { return menus_.value(name); }
QAction* frmAnnoPaletteForm::MenuItem(const QString& name) const { return items_.value(name); }

void frmAnnoPaletteForm::buildMenus() {
  for (const ws::PaletteMenu& m : ws::fnPaletteMenus()) {
    auto* menu = new QMenu(QString::fromLatin1(m.caption), this);
    menu->setObjectName(QString::fromLatin1(m.name));
    menus_.insert(menu->objectName(), menu);
    for (const ws::PaletteItem& item : m.items) {
      const QString name = QString::fromLatin1(item.name);
      if (item.kind != ws::ItemKind::List) {
        QAction* a = menu->addAction(QString::fromLatin1(item.caption));
        a->setObjectName(name);
        items_.insert(name, a);
        // The lambdas keep references to the menu and item of the palette tables, so those tables
        // must outlive the palette's actions.
        connect(a, &QAction::triggered, this, [this, &m, &item] { itemClicked(m, item); });
        continue;
      }
      QMenu* sub = menu->addMenu(QString::fromLatin1(item.caption));
      sub->setObjectName(name);
      menus_.insert(name, sub);
      // Stamp lists get their captions with the stamp flag, while fnSyncToolMenu and listClicked
      // count captions without it, so a list must give the same number of captions either way for
      // every action to be found.
      const std::vector<QString> captions = ws::fnListCaptions(item.list, m.tool == TOOL_STAMP);
      for (std::size_t i = 0; i < captions.size(); ++i) {
        QAction* a = sub->addAction(captions[i]);
        a->setCheckable(true);
        // A list named L gives actions named L(0), L(1) and so on; fnSyncToolMenu and listClicked
        // find the actions again by rebuilding these names.
        const QString itemName = QStringLiteral("%1(%2)").arg(QString::fromLatin1(item.listName)).arg(i);
        a->setObjectName(itemName);
        items_.insert(itemName, a);
        const int index = static_cast<int>(i);
        connect(a, &QAction::triggered, this, [this, &m, &item, index] { listClicked(m, item, index); });
      }
    }
  }
}

// Its frame sits 150 twips inside the page view's top-left corner, and stays wherever it is then
// put: a click on a tool leaves it in place. It shows the current tool.
void frmAnnoPaletteForm::Form_Load() {
  const QPoint origin = frmImgClnt->ixMain->mapToGlobal(QPoint(0, 0));
  move(origin + QPoint(rt::Screen::ToPixelsX(150), rt::Screen::ToPixelsY(150)));
  fnShowCurrTool();
}

// Whatever unloads the palette, the pointer tool is current afterwards and the menu item unchecked.
void frmAnnoPaletteForm::Form_Unload(int&) {
  // When the main window is no longer loaded there is no annotation control to reset, so nothing
  // is done.
  if (!frmImgClnt.IsLoaded()) return;
  control()->setCurrentTool(TOOL_POINTER);
  if (QAction* a = frmImgClnt->Menu(QStringLiteral("mnuAnnPalette"))) a->setChecked(false);
}

void frmAnnoPaletteForm::fnShowCurrTool() {
  for (QToolButton* b : buttons_) b->setChecked(false);
  // A tool with no palette key, or a key without a button, leaves no button newly checked.
  if (QToolButton* b = Button(ws::fnPaletteKeyForTool(control()->CurrentTool()))) b->setChecked(true);
}

void frmAnnoPaletteForm::tlbTools_ButtonClick(const QString& key) { fnSetCurrTool(key); }

void frmAnnoPaletteForm::fnSetCurrTool(const QString& key) {
  const int32_t tool = ws::fnPaletteTool(key);
  // A key the tables do not map to a tool gives a negative code and changes nothing.
  if (tool < 0) return;
  control()->setCurrentTool(tool);
}

void frmAnnoPaletteForm::tlbTools_MouseUp(int16_t button, int16_t, float x, float y) {
  if (button != 2) return;
  // The position arrives in twips as floats and is multiplied by 100 and rounded before the hit
  // test; x = 400.4 becomes 40040.
  const QString key = ws::fnPaletteHit(static_cast<int32_t>(std::nearbyint(x * 100.0)), static_cast<int32_t>(std::nearbyint(y * 100.0)));
  const ws::PaletteMenu* menu = ws::fnPaletteMenu(key);
  QToolButton* b = Button(key);
  // A menu opens only for the checked tool, so a right click on any other tool does nothing.
  if (!menu || !b || !b->isChecked()) return;
  fnSyncToolMenu(key);
  // The menu is synced first so that its checks show the control's current values when it appears
  // at the cursor.
  PopupMenu(QString::fromLatin1(menu->name))->popup(QCursor::pos());
}

bool frmAnnoPaletteForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* e = static_cast<QMouseEvent*>(event);
    auto* b = qobject_cast<QToolButton*>(watched);
    // A right-button release is consumed here, so the button never sees it; the point is moved
    // into the grid's coordinates and into twips so that fnPaletteHit finds the button from the
    // position alone.
    if (b && e->button() == Qt::RightButton) {
      const QPointF p = b->mapTo(tlbTools, e->position());
      tlbTools_MouseUp(2, 0, static_cast<float>(rt::Screen::ToTwipsX(p.x())), static_cast<float>(rt::Screen::ToTwipsY(p.y())));
      return true;
    }
  }
  return rt::Form::eventFilter(watched, event);
}

void frmAnnoPaletteForm::fnSyncToolMenu(const QString& key) {
  const ws::PaletteMenu* menu = ws::fnPaletteMenu(key);
  if (!menu) return;
  for (const ws::PaletteItem& item : menu->items) {
    if (item.kind != ws::ItemKind::List) continue;
    int32_t value = 0;
    // If the read fails, value stays 0 and is then looked up like any other value.
    control()->GetToolAttribute(menu->tool, item.attribute, value);
    const int checked = ws::fnListCheckedIndex(item.list, value);
    const std::size_t n = ws::fnListCaptions(item.list).size();
    for (std::size_t i = 0; i < n; ++i)
      if (QAction* a = MenuItem(QStringLiteral("%1(%2)").arg(QString::fromLatin1(item.listName)).arg(i)))
        a->setChecked(static_cast<int>(i) == checked);
  }
}

namespace {
// The dialog's cancel ends a command silently; any other failure is shown.
void attributeCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const rt::RuntimeError& e) {
    if (e.Number() != rt::kErrCancel) rt::ShowError(e.Description());
  }
}
// A value the annotation control refused.
void check(int32_t rc, const QString& what) {
  // A nonzero result becomes a runtime error carrying that code, which attributeCommand then shows
  // with this message.
  if (rc != 0) rt::Raise(rc, QString(), QStringLiteral("The annotation tool does not accept this %1.").arg(what));
}
}  // namespace

void frmAnnoPaletteForm::fnSetToolAttr(int32_t tool, int32_t attribute, int32_t value) {
  // An attribute with a colour title goes through the colour dialog, and value is ignored. Any
  // other attribute is matched to a list item of this tool, and value is taken as a list index
  // that fnListValue turns into the stored value. An attribute that matches neither sets nothing.
  const QString title = ws::fnColourTitle(attribute);
  if (!title.isEmpty()) {
    int32_t current = 0;
    control()->GetToolAttribute(tool, attribute, current);
    cdgAnno.DialogTitle = title;
    cdgAnno.Color = static_cast<uint32_t>(current);
    cdgAnno.Flags = 1;
    cdgAnno.CancelError = true;
    cdgAnno.Owner = this;
    // With CancelError set, a cancel raises out of the dialog, so the set below runs only once a
    // colour has been chosen.
    cdgAnno.ShowColor();
    check(control()->SetToolAttribute(tool, attribute, static_cast<int32_t>(cdgAnno.Color)), QStringLiteral("colour"));
    return;
  }
  for (const ws::PaletteMenu& m : ws::fnPaletteMenus())
    for (const ws::PaletteItem& item : m.items)
      if (item.kind == ws::ItemKind::List && item.attribute == attribute && m.tool == tool) {
        check(control()->SetToolAttribute(tool, attribute, ws::fnListValue(item.list, value)), QStringLiteral("value"));
        return;
      }
}

void frmAnnoPaletteForm::itemClicked(const ws::PaletteMenu& menu, const ws::PaletteItem& item) {
  switch (item.kind) {
    case ws::ItemKind::Colour: attributeCommand([&] { fnSetToolAttr(menu.tool, item.attribute, 0); }); break;
    case ws::ItemKind::Font: attributeCommand([&] { fontClicked(QString::fromLatin1(menu.key)); }); break;
    // This command is not wrapped in attributeCommand; an empty answer from fnDefaultTextAnswer
    // leaves the default text as it was.
    case ws::ItemKind::DefaultText: defaultTextClicked(QString::fromLatin1(menu.key)); break;
    case ws::ItemKind::Picture: attributeCommand([&] { pictureClicked(); }); break;
    case ws::ItemKind::List: break;
  }
}

void frmAnnoPaletteForm::listClicked(const ws::PaletteMenu& menu, const ws::PaletteItem& item, int index) {
  // The checks change before the attribute is written, so they show the new choice even if the
  // control then refuses it.
  const std::size_t n = ws::fnListCaptions(item.list).size();
  for (std::size_t i = 0; i < n; ++i)
    if (QAction* a = MenuItem(QStringLiteral("%1(%2)").arg(QString::fromLatin1(item.listName)).arg(i)))
      a->setChecked(static_cast<int>(i) == index);
  attributeCommand([&] { fnSetToolAttr(menu.tool, item.attribute, index); });
}

void frmAnnoPaletteForm::fontClicked(const QString& key) {
  ann::AnnotationControl* nx = control();
  // Any key other than text or stamp means the button font.
  const QFont f = key == QLatin1String("text") ? nx->TextFont() : key == QLatin1String("stamp") ? nx->StampFont() : nx->ButtonFont();
  cdgAnno.DialogTitle = QStringLiteral("Select Font");
  cdgAnno.Flags = 3;
  cdgAnno.CancelError = true;
  cdgAnno.Owner = this;
  cdgAnno.FontBold = f.bold();
  cdgAnno.FontItalic = f.italic();
  cdgAnno.FontName = f.family();
  cdgAnno.FontSize = f.pointSizeF();
  cdgAnno.FontStrikethru = f.strikeOut();
  cdgAnno.FontUnderline = f.underline();
  cdgAnno.ShowFont();
  // The font is built fresh from the dialog's fields, so only the family, size, bold, italic,
  // strike-out and underline are carried over from the old font.
  QFont chosen;
  chosen.setBold(cdgAnno.FontBold);
  chosen.setItalic(cdgAnno.FontItalic);
  chosen.setFamily(cdgAnno.FontName);
  // A size of zero or less is not set, so the new font keeps the default size of a new QFont.
  if (cdgAnno.FontSize > 0) chosen.setPointSizeF(cdgAnno.FontSize);
  chosen.setStrikeOut(cdgAnno.FontStrikethru);
  chosen.setUnderline(cdgAnno.FontUnderline);
  const int32_t rc = key == QLatin1String("text") ? nx->setTextFont(chosen)
                     : key == QLatin1String("stamp") ? nx->setStampFont(chosen)
                                                     : nx->setButtonFont(chosen);
  check(rc, QStringLiteral("font"));
}

void frmAnnoPaletteForm::defaultTextClicked(const QString& key) {
  ann::AnnotationControl* nx = control();
  const bool stamp = key == QLatin1String("stamp");
  const QString answer = ws::fnDefaultTextAnswer(
      rt::InputBox(QStringLiteral("Please enter default text"), stamp ? QStringLiteral("Stamp Annotation") : QStringLiteral("Button Annotation"),
                   stamp ? nx->StampDefaultText() : nx->ButtonDefaultText()));
  if (answer.isEmpty()) return;
  if (stamp) nx->setStampDefaultText(answer);
  else nx->setButtonDefaultText(answer);
}

void frmAnnoPaletteForm::pictureClicked() {
  cdgAnno.DialogTitle = QStringLiteral("Select Image");
  cdgAnno.FileName = QString();
  cdgAnno.CancelError = true;
  cdgAnno.Owner = this;
  cdgAnno.ShowOpen();
  // The chosen file is loaded into the hidden imaging control; if it cannot be read, the control
  // has no image and file-not-found is raised with the file's name.
  ixImage->setSourceFile(cdgAnno.FileName);
  if (!ixImage->hasImage()) rt::Raise(rt::kErrFileNotFound, QString(), QStringLiteral("The picture \"%1\" cannot be read.").arg(cdgAnno.FileName));
  // The control receives the loaded picture, and if it refuses it, check raises the error.
  check(control()->setImageToolPicture(ixImage->Picture()), QStringLiteral("picture"));
}
