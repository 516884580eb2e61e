// The main window's Tools menu and File > New with the image tools: the menu tree, the words the
// commands store, the dialogs they open and what the direct operations do to the page.
#include "imagetools/frm_i_level.h"
#include "imagetools/frm_img_col_sep.h"
#include "imagetools/frm_img_new.h"
#include "imagetools/frm_img_proc.h"
#include "imagetools/register_windows.h"
#include "tests/imagetools/tool_fixture.h"
#include "runtime/screen.h"
#include "tests/support/main_window_fixture.h"
#include "workspace/command_table.h"
#include "workspace/edit_commands.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

using namespace mainwindowtest;

// Tests either call recordOpeners, to swap the tool windows for recorders, or call
// registerImageToolsWindows to get the real dialogs, depending on whether they check the wiring or
// the result.
class ToolsMenu : public MainWindowTest {
 protected:
  // Replaces the tool windows with recorders of the window opened and the word stored.
  void recordOpeners() {
    // Each recorder notes its window name, the value of gstrImgOperation and the selection width
    // at the moment it opens. Comparing that width with the width after trigger returns shows that
    // a command clears the selection only after its window has closed.
    for (const char* name : {"frmImgProc", "frmImgSize", "frmImgColDep", "frmImgColRep", "frmImgColSep", "frmILevel", "frmImgNew"}) {
      const QString n = QLatin1String(name);
      ws::registerWindow(n, [this, n](const QStringList&) {
        opened << n;
        words << gstrImgOperation;
        selectionWhileOpen.push_back(window()->ixMain->SelectionWidth());
      });
    }
  }
  frmImgClntForm* withPage() {
    frmImgClntForm* w = window();
    // A one-page 40x30 bitmap of one colour gives the Tools commands a page to act on, since the
    // menu is disabled without a document.
    w->fnOpenImgFile(file(QStringLiteral("page.bmp"), {{40, 30, 0x336699}}, 5));
    return w;
  }
  // A picture whose corners differ: top-left red, top-right green, bottom-left blue.
  static img::Bitmap corners() {
    // At 4x3, each turn or flip sends the red pixel at (0,0) to a different, predictable place,
    // and the green and blue corners make a wrong turn visible as a picture difference.
    img::Bitmap b(4, 3, 24);
    b.setIndex(0, 0, qRgb(255, 0, 0));
    b.setIndex(3, 0, qRgb(0, 255, 0));
    b.setIndex(0, 2, qRgb(0, 0, 255));
    return b;
  }
  QStringList opened, words;
  std::vector<int32_t> selectionWhileOpen;
};

// Flattens a menu into comparable strings: '&' accelerator marks are removed, a shortcut is
// appended after a space and a separator becomes "-". For example "&Flip" with Ctrl+F gives "Flip
// Ctrl+F". Submenus show only their own text.
QStringList itemsOf(const QMenu* m) {
  QStringList out;
  for (const QAction* a : m->actions()) {
    if (a->isSeparator()) out << QStringLiteral("-");
    else out << QString(a->text()).remove(QLatin1Char('&')) + (a->shortcut().isEmpty() ? QString() : QStringLiteral(" ") + a->shortcut().toString());
  }
  return out;
}

TEST_F(ToolsMenu, TheMenuTreeHoldsEveryItemInOrder) {
  frmImgClntForm* w = window();
  EXPECT_EQ(itemsOf(w->mnuTools), (QStringList{"Flip Ctrl+F", "Mirror Ctrl+M", "Rotate Left Ctrl+L", "Rotate Right Ctrl+R", "-",
                                               "Crop", "Resize", "-", "Effects", "Filters", "Colours"}));
  EXPECT_EQ(itemsOf(w->findChild<QMenu*>(QStringLiteral("mnuToolsEffects"))),
            (QStringList{"Auto Contrast", "Brightness", "Contrast", "-", "Deskew", "Despeckle", "-", "Gray Scale", "-", "Buttonize",
                         "Perspective", "Pinch", "Ripple", "Swirl", "Twist"}));
  EXPECT_EQ(itemsOf(w->findChild<QMenu*>(QStringLiteral("mnuToolsFilters"))),
            (QStringList{"Blend", "Blur", "Diffuse", "Dilate", "Emboss", "Equalize", "Erode", "Gamma", "Median", "Mosaic",
                         "Motion Blur", "Negate", "Noise", "Outline", "Posterize", "Parabolic", "Sharpen", "Soften", "Solarize"}));
  EXPECT_EQ(itemsOf(w->findChild<QMenu*>(QStringLiteral("mnuToolsColours"))),
            (QStringList{"Adjust RGB", "Adjust HSL", "-", "Depth", "Replace Colours", "Separation", "-", "Intensity Levels"}));
  EXPECT_FALSE(w->Menu(QStringLiteral("mnuTools"))->isEnabled()) << "no document";
}

TEST_F(ToolsMenu, EffectCommandsStoreTheirWordAndClearTheSelectionAfterwards) {
  frmImgClntForm* w = withPage();
  recordOpeners();
  const std::vector<std::pair<const char*, const char*>> items = {
      {"mnuToolsBrightness", "BRIGHTNESS & CONTRAST"}, {"mnuToolsContrast", "BRIGHTNESS & CONTRAST"},
      {"mnuToolsGrayScale", "GRAYSCALE"},              {"mnuToolsButtonize", "BUTTONIZE"},
      {"mnuToolsPerspective", "PERSPECTIVE"},          {"mnuToolsPinch", "PINCH"},
      {"mnuToolsRipple", "RIPPLE"},                    {"mnuToolsSwirl", "SWIRL"},
      {"mnuToolsTwist", "TWIST"},                      {"mnuToolsBlend", "BLEND"},
      {"mnuToolsBlur", "BLUR"},                        {"mnuToolsDiffuse", "DIFFUSE"},
      {"mnuToolsDilate", "DILATE"},                    {"mnuToolsEmboss", "EMBOSS"},
      {"mnuToolsEqualize", "EQUALIZE"},                {"mnuToolsErode", "ERODE"},
      {"mnuToolsGamma", "GAMMA"},                      {"mnuToolsMedian", "MEDIAN"},
      {"mnuToolsMosiac", "MOSIAC"},                    {"mnuToolsMBlur", "MBLUR"},
      {"mnuToolsNegate", "NEGATE"},                    {"mnuToolsNoise", "NOISE"},
      {"mnuToolsOutline", "OUTLINE"},                  {"mnuToolsPosterize", "POSTERIZE"},
      {"mnuToolsParabolic", "PARABOLIC"},              {"mnuToolsSharpen", "SHARPEN"},
      {"mnuToolsSoften", "SOFTEN"},                    {"mnuToolsSolarize", "SOLARIZE"},
      {"mnuToolsAdjRGB", "ADJRGB"},                    {"mnuToolsAdjHSL", "ADJHSL"},
  };
  // The selection is set again on every pass because the previous command cleared it. Each command
  // must open frmImgProc exactly once with its word, while the selection is still 10 wide, and
  // leave it 0 wide afterwards.
  for (auto [item, word] : items) {
    w->ixMain->setSelection(2, 2, 10, 10);
    opened.clear();
    words.clear();
    selectionWhileOpen.clear();
    ASSERT_NE(w->Menu(QLatin1String(item)), nullptr) << item;
    w->Menu(QLatin1String(item))->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("frmImgProc")}) << item;
    EXPECT_EQ(words, QStringList{QLatin1String(word)}) << item;
    EXPECT_EQ(selectionWhileOpen, std::vector<int32_t>{10}) << item << ": the dialog sees the selection";
    EXPECT_EQ(w->ixMain->SelectionWidth(), 0) << item;
  }
  // The recorders change nothing, so this shows the command alone never marks the document
  // modified.
  EXPECT_FALSE(doc().docModified) << "the dialog alone sets the flags";
}

TEST_F(ToolsMenu, DialogCommandsOpenTheirWindows) {
  frmImgClntForm* w = withPage();
  recordOpeners();
  struct Row {
    const char* item;
    const char* form;
    const char* word;  // nullptr: the word is left as it was
    bool clears;
  };
  // Crop is the only command here that clears the selection; Resize keeps the width of 5. The
  // colour dialogs leave the stored word as it was, which the KEPT value shows.
  for (const Row& r : {Row{"mnuToolsCrop", "frmImgSize", "CROP", true}, Row{"mnuToolsResize", "frmImgSize", "RESIZE", false},
                       Row{"mnuToolsDepth", "frmImgColDep", nullptr, false},
                       Row{"mnuToolsReplaceCols", "frmImgColRep", nullptr, false},
                       Row{"mnuToolsSeparation", "frmImgColSep", nullptr, false},
                       Row{"mnuToolsIntLvl", "frmILevel", nullptr, false}}) {
    // KEPT is a value no command stores, so an untouched word shows through as it is.
    gstrImgOperation = QStringLiteral("KEPT");
    w->ixMain->setSelection(1, 1, 5, 5);
    opened.clear();
    words.clear();
    w->Menu(QLatin1String(r.item))->trigger();
    EXPECT_EQ(opened, QStringList{QLatin1String(r.form)}) << r.item;
    EXPECT_EQ(words.value(0), r.word ? QLatin1String(r.word) : QStringLiteral("KEPT")) << r.item;
    EXPECT_EQ(w->ixMain->SelectionWidth(), r.clears ? 0 : 5) << r.item;
  }
}

TEST_F(ToolsMenu, DirectOperationsTurnThePageAndMarkItModified) {
  frmImgClntForm* w = withPage();
  struct Row {
    const char* item;
    QPoint redAt;  // where the top-left red pixel ends up
  };
  // On the 4x3 picture, Rotate Left gives a 3x4 picture with red at (0,3), Rotate Right gives red
  // at (2,0), Flip sends it to the opposite corner (3,2) and Mirror sends it to (3,0).
  for (const Row& r : {Row{"mnuToolsLeft", QPoint(0, 3)}, Row{"mnuToolsRight", QPoint(2, 0)}, Row{"mnuToolsFlip", QPoint(3, 2)},
                       Row{"mnuToolsMirror", QPoint(3, 0)}}) {
    w->ixMain->setBitmap(corners());
    w->ixMain->setSelection(0, 0, 2, 2);
    // Both flags are cleared first, so each row proves that its command sets them.
    doc().docModified = doc().pageModified = false;
    w->Menu(QLatin1String(r.item))->trigger();
    EXPECT_EQ(w->ixMain->bitmap().pixel(r.redAt.x(), r.redAt.y()), qRgb(255, 0, 0)) << r.item;
    EXPECT_TRUE(doc().docModified && doc().pageModified) << r.item;
    EXPECT_EQ(w->ixMain->SelectionWidth(), 0) << r.item;
  }
  // The image toolbar's buttons run the same commands.
  for (auto [key, redAt] : {std::pair{"rotateleft", QPoint(0, 3)}, std::pair{"rotateright", QPoint(2, 0)}, std::pair{"flip", QPoint(3, 2)}}) {
    w->ixMain->setBitmap(corners());
    // These toolbar keys should give the same red positions as the matching menu rows above.
    ws::toolbarButtonClick(*w, "tbrImage", QLatin1String(key));
    EXPECT_EQ(w->ixMain->bitmap().pixel(redAt.x(), redAt.y()), qRgb(255, 0, 0)) << key;
  }
  // Flip twice restores the page.
  w->ixMain->setBitmap(corners());
  w->Menu(QStringLiteral("mnuToolsFlip"))->trigger();
  w->Menu(QStringLiteral("mnuToolsFlip"))->trigger();
  // Two flips in a row must give back every pixel of the original.
  EXPECT_TRUE(tooltest::samePicture(w->ixMain->bitmap(), corners()));
  // Auto Contrast, Deskew and Despeckle clear the selection and set both flags like the others.
  for (const char* item : {"mnuToolsAutoContrast", "mnuToolsDeskew", "mnuToolsDespeckle"}) {
    w->ixMain->setSelection(0, 0, 2, 2);
    doc().docModified = doc().pageModified = false;
    w->Menu(QLatin1String(item))->trigger();
    EXPECT_TRUE(doc().docModified && doc().pageModified) << item;
    EXPECT_EQ(w->ixMain->SelectionWidth(), 0) << item;
  }
  // A large page turns beside the window (a progress window keeps it painting), with the same
  // result, the normal pointer afterwards and the previous page kept for undo.
  img::Bitmap big(2100, 2000, 24);
  big.setIndex(0, 0, qRgb(255, 0, 0));
  w->ixMain->setBitmap(big);
  w->Menu(QStringLiteral("mnuToolsRight"))->trigger();
  EXPECT_EQ(w->ixMain->ImageWidth(), 2000);
  EXPECT_EQ(w->ixMain->bitmap().pixel(1999, 0) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
  EXPECT_EQ(rt::Screen::MousePointer(), rt::vbDefault);
  // Undo restores the pre-rotation page, which is 2100 wide again.
  w->ixMain->UndoLast();
  EXPECT_EQ(w->ixMain->ImageWidth(), 2100);
}

// Every change of the page in the page view shows in its thumbnail at once, while it is still the
// page shown: an operation of the menu, the result of a tool's dialog, an undo. The other pages stay
// as they were.
TEST_F(ToolsMenu, AnEditedPagesThumbnailChangesWithIt) {
  frmImgClntForm* w = window();
  // The real tool windows are needed because Negate and Separation are applied through their
  // dialogs.
  registerImageToolsWindows();
  w->fnOpenImgFile(file(QStringLiteral("pages.tif"), {{40, 30, 0x336699}, {40, 30, 0x996633}}, 4));
  // Showing the second page makes the edits apply to page 1 and leaves page 0's thumbnail as an
  // unchanged control.
  w->ixTmb_Click(1);
  ws::ThumbStrip& strip = w->strip();
  // The thumbnails appear later, through the event loop, so events are pumped for up to 20 seconds
  // until both pages have one.
  QDeadlineTimer deadline(20000);
  while (!(strip.hasPicture(0) && strip.hasPicture(1)) && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(strip.hasPicture(0) && strip.hasPicture(1));
  const QImage first = strip.picture(0);
  auto centre = [](const QImage& i) { return i.pixel(i.width() / 2, i.height() / 2) & 0xFFFFFF; };
  // Through a tool's own dialog, as the user confirms it.
  auto throughDialog = [w](const char* item, std::function<void()> confirm) {
    // The confirm step is queued before the trigger because the trigger returns only after the
    // dialog is done; the zero-delay timer then fires while the dialog is running.
    QTimer::singleShot(0, confirm);
    w->Menu(QLatin1String(item))->trigger();
  };
  const struct {
    const char* name;
    std::function<void()> edit;
  } edits[] = {
      {"Rotate Right", [w] { w->Menu(QStringLiteral("mnuToolsRight"))->trigger(); }},
      {"Edit > Undo", [w] { ws::mnuEditUndo_Click(*w); }},
      {"Negate", [&] { throughDialog("mnuToolsNegate", [] { frmImgProc->cmdApply->click(); }); }},
      {"Separation, a channel selected",
       [&] {
         throughDialog("mnuToolsSeparation", [] {
           frmImgColSepForm* f = frmImgColSep.get();
           f->cmbSepType->setCurrentIndex(0);
           f->ixC_Click(0);
           f->cmdSelect->click();
         });
       }},
  };
  // The edits build on each other, since Undo reverts the rotation, so every row compares against
  // the thumbnail taken just before its own edit.
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    const QImage before = strip.picture(1);
    e.edit();
    EXPECT_EQ(doc().currentPage, 1);
    const QImage page = w->ixMain->Picture(), thumb = strip.picture(1);
    ASSERT_FALSE(thumb.isNull());
    EXPECT_NE(thumb, before) << "the edit changed the thumbnail";
    // A rotation swaps the aspect, so the thumbnail's orientation must follow the page, and its
    // centre colour must match the page's centre.
    EXPECT_EQ(thumb.width() > thumb.height(), page.width() > page.height());
    EXPECT_EQ(centre(thumb), centre(page));
    EXPECT_EQ(strip.picture(0), first);
  }
}

TEST_F(ToolsMenu, AnEffectAppliedThroughTheRealDialogChangesThePage) {
  frmImgClntForm* w = withPage();
  registerImageToolsWindows();
  const QRgb before = w->ixMain->bitmap().pixel(5, 5);
  // This runs while the dialog is open: it checks the caption and the owner, then applies the
  // effect, after which the trigger returns.
  QTimer::singleShot(0, [] {
    ASSERT_TRUE(frmImgProc.IsLoaded());
    EXPECT_EQ(frmImgProc->Caption(), QStringLiteral("   Negate"));
    EXPECT_EQ(frmImgProc->parentWidget(), frmImgClnt.get()) << "owned by the main window";
    frmImgProc->cmdApply->click();
  });
  w->Menu(QStringLiteral("mnuToolsNegate"))->trigger();
  // Negation inverts each channel of the colour, so the 0x336699 page becomes 0xCC9966.
  EXPECT_EQ(w->ixMain->bitmap().pixel(5, 5) & 0xFFFFFF, ~before & 0xFFFFFF);
  EXPECT_TRUE(doc().docModified && doc().pageModified);
}

TEST_F(ToolsMenu, IntensityLevelsHasNoOwner) {
  withPage();
  registerImageToolsWindows();
  bool seen = false;
  // Closing the window from inside the timer lets the trigger return; seen proves the window was
  // loaded while it ran.
  QTimer::singleShot(0, [&seen] {
    seen = frmILevel.IsLoaded();
    EXPECT_EQ(frmILevel->parentWidget(), nullptr);
    frmILevel->cmdClose->click();
  });
  window()->Menu(QStringLiteral("mnuToolsIntLvl"))->trigger();
  EXPECT_TRUE(seen);
}

// File > New closes the open document only once Create is pressed: Cancel in the dialog, or in the
// save question that Create asks, leaves the document as it was.
TEST_F(ToolsMenu, FileNewClosesTheDocumentOnlyOnceCreateIsPressed) {
  frmImgClntForm* w = withPage();
  registerImageToolsWindows();
  // Queues filling the New dialog before it opens: the given width, a height of 32, the fourth
  // bits-per-pixel entry, and then Create.
  auto create = [](const char* width) {
    QTimer::singleShot(0, [width] {
      frmImgNewForm* f = frmImgNew.get();
      f->txtWidth->setText(QLatin1String(width));
      f->txtHeight->setText(QStringLiteral("32"));
      f->cmbBPP->setCurrentIndex(3);
      f->cmdCreate->click();
    });
  };
  // The opened page is unmodified, so Create replaces it without asking about saving, and the new
  // document starts modified.
  create("64");
  w->Menu(QStringLiteral("mnuFileNew"))->trigger();
  EXPECT_EQ(w->ixMain->ImageWidth(), 64);
  EXPECT_EQ(w->ixMain->ImageHeight(), 32);
  EXPECT_EQ(w->Caption(), QStringLiteral("   Image Lumivex - New File"));
  EXPECT_TRUE(doc().docModified && doc().pageModified);

  QTimer::singleShot(0, [] { frmImgNew->cmdCancel->click(); });
  w->Menu(QStringLiteral("mnuFileNew"))->trigger();
  EXPECT_EQ(w->ixMain->ImageWidth(), 64);
  // Cancelling in the dialog asks no question and keeps the 64-wide document.
  EXPECT_TRUE(dialogs.calls().empty());

  // The document is now modified, so Create asks whether to save. Answering Cancel keeps the
  // 64-wide document, leaves it modified and unloads the dialog.
  create("16");
  dialogs.answerMsgBox(rt::vbCancel);
  w->Menu(QStringLiteral("mnuFileNew"))->trigger();
  ASSERT_EQ(dialogs.calls().size(), 1u);
  EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Image has been modified! Save changes?"));
  EXPECT_EQ(w->ixMain->ImageWidth(), 64);
  EXPECT_TRUE(doc().docModified);
  EXPECT_FALSE(frmImgNew.IsLoaded());
}

}  // namespace
