// The image properties dialog and the about box.
#include "tests/support/main_window_fixture.h"
#include "workspace/settings/frm_about.h"
#include "workspace/settings/frm_img_prop.h"

#include <QLocale>
#include <QPushButton>

namespace {

using namespace mainwindowtest;
using namespace modVars;

// PropertiesTest unloads the properties dialog and the about box before the main window fixture
// tears down, so neither form stays loaded into the next test.
class PropertiesTest : public MainWindowTest {
 protected:
  void TearDown() override {
    frmImgProp.Unload();
    frmAbout.Unload();
    MainWindowTest::TearDown();
  }
  // The ten value labels in their order.
  static QStringList values(frmImgPropForm* d) {
    QStringList v;
    // The order matches the captions lbl1 to lbl10 checked in CaptionsAreTheDialogsOwn, so entry i
    // of the result pairs with caption i; for example, index 3 is the page count and index 8 the X
    // resolution.
    for (QLabel* l : {d->lblFileName, d->lblFileFormat, d->lblFileSize, d->lblNumPages, d->lblImgWidth, d->lblImgHeight,
                      d->lblBPP, d->lblResUnit, d->lblXRes, d->lblYRes})
      v << l->text();
    return v;
  }
};

// Checks the fixed texts the dialog has once loaded, before any properties are shown; the ixProp
// control stays hidden.
TEST_F(PropertiesTest, CaptionsAreTheDialogsOwn) {
  frmImgPropForm* d = frmImgProp.get();
  EXPECT_EQ(d->Caption(), QStringLiteral("   Properties"));
  QStringList captions;
  for (QLabel* l : {d->lbl1, d->lbl2, d->lbl3, d->lbl4, d->lbl5, d->lbl6, d->lbl7, d->lbl8, d->lbl9, d->lbl10})
    captions << l->text();
  EXPECT_EQ(captions, QStringList({"File Name :", "File Format :", "File Size :", "No. of Pages :", "Image Width :",
                                   "Image Height :", "Bits Per Pixel :", "Resolution Unit :", "X Resolution :",
                                   "Y Resolution :"}));
  EXPECT_EQ(d->cmdOK->text(), QStringLiteral("&OK"));
  EXPECT_FALSE(d->ixProp->isVisible());
}

TEST_F(PropertiesTest, ATiffPageShowsTheFactsOfThePopupThumbnailsPage) {
  const QString path = dir.file(QStringLiteral("doc.tif"));
  // Each page differs in size, depth, resolution and unit, so the shown values tell which page was
  // read; Y is set to twice X, so page 1 gives 72.5 × 2 = 145.
  struct P {
    int w, h;
    int16_t bpp;
    double res;
    int16_t unit;
  } pages[] = {{30, 20, 24, 300, 2}, {41, 17, 8, 72.5, 3}, {16, 8, 1, 200, 2}};
  std::vector<img::Bitmap> pictures;
  for (const P& p : pages) {
    img::ImagingControl ix;
    ix.CreateBlankImage(p.w, p.h, p.bpp, 0xFFFFFF);
    ix.setResolutionX(p.res);
    ix.setResolutionY(p.res * 2);
    ix.setResolutionUnit(p.unit);
    pictures.push_back(ix.bitmap());
  }
  testsupport::writePages(path, pictures, img::kFormatTiff);
  frmImgClntForm* w = window();
  w->fnOpenImgFile(path);
  // popupPage is zero-based, so 1 selects the second page: 41 × 17, depth 8, unit 3 shown as
  // Centimeters, X 72.5 and Y 145.
  doc().popupPage = 1;
  frmImgPropForm* d = frmImgProp.get();
  d->fnShowProperties();
  // The separator comes from the current default locale, so the expected X resolution is built
  // with it rather than with a literal dot.
  const QString dec = QLocale().decimalPoint();
  // The size is read from the file on disk and shown in bytes; the page count is that of the whole
  // TIFF.
  EXPECT_EQ(values(d), QStringList({path, fnGetFormatDesc(4), QString::number(QFileInfo(path).size()) + " bytes", "3",
                                    "41 pixels", "17 pixels", "8", "Centimeters", "72" + dec + "5", "145"}));
  // The dialog fills itself when it is shown, for the index kept from the popup menu.
  d->Unload();
  // With popupPage set to 0 before Show, the first page's values appear (30 pixels, 300, unit 2 as
  // Inches), so Show reads the index itself without a call to fnShowProperties.
  doc().popupPage = 0;
  frmImgProp->Show();
  EXPECT_EQ(frmImgProp->lblImgWidth->text(), QStringLiteral("30 pixels"));
  EXPECT_EQ(frmImgProp->lblXRes->text(), QStringLiteral("300"));
  EXPECT_EQ(frmImgProp->lblResUnit->text(), QStringLiteral("Inches"));
  // OK unloads the form rather than only hiding it.
  frmImgProp->cmdOK->click();
  EXPECT_FALSE(frmImgProp.IsLoaded());
}

TEST_F(PropertiesTest, AJpegShowsItsFormatAndOnePage) {
  // The last argument is the format code the fixture writes with, here 8 for a single grey 64 × 48
  // page.
  const QString path = file(QStringLiteral("photo.jpg"), {{64, 48, 0x808080}}, 8);
  frmImgClntForm* w = window();
  w->fnOpenImgFile(path);
  doc().popupPage = 0;
  frmImgPropForm* d = frmImgProp.get();
  d->fnShowProperties();
  const QStringList v = values(d);
  EXPECT_EQ(v[0], path);
  EXPECT_EQ(v[1], fnGetFormatDesc(8));
  EXPECT_EQ(v[2], QString::number(QFileInfo(path).size()) + " bytes");
  EXPECT_EQ(v[3], QStringLiteral("1"));
  EXPECT_EQ(v[4], QStringLiteral("64 pixels"));
  EXPECT_EQ(v[5], QStringLiteral("48 pixels"));
  // The JPEG page reports a depth of 24.
  EXPECT_EQ(v[6], QStringLiteral("24"));
}

TEST_F(PropertiesTest, AnUntitledPictureShowsThePageViewAsOnePageOfUnknownSize) {
  frmImgClntForm* w = window();
  // The new picture has no path, so the dialog shows it as untitled.
  w->fnNewImgFile(25, 14, 8, 0xFFFFFF);
  // Pages added to the untitled picture do not change its page count here.
  appendPage(30, 20, 0xFFFFFF);
  // Selecting the first thumbnail makes the page view current; the dialog then reports "Untitled",
  // the description of format 0, "Unknown" size and one page.
  w->ixTmb_Click(0);
  frmImgPropForm* d = frmImgProp.get();
  d->fnShowProperties();
  const QStringList v = values(d);
  // Only the first seven values are compared; the unit and the two resolutions are left unchecked.
  EXPECT_EQ(v.mid(0, 7), QStringList({"Untitled", fnGetFormatDesc(0), "Unknown", "1", "25 pixels", "14 pixels", "8"}));
  // Showing the properties leaves the main view's image in place.
  EXPECT_TRUE(w->ixMain->hasImage());
}

TEST(PropertiesText, UnitsAndResolutions) {
  // Units 0 and 1 have names of their own, while an unknown unit such as -1 gives an empty string.
  EXPECT_EQ(imgProp::unitName(0), QStringLiteral("No absolute unit"));
  EXPECT_EQ(imgProp::unitName(1), QStringLiteral("None"));
  EXPECT_EQ(imgProp::unitName(-1), QString());
  // setDefault changes the locale for the whole process, so the old default is kept here and
  // restored before the last check to leave later tests with their usual separator.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_EQ(imgProp::resolutionText(72.5), QStringLiteral("72,5"));
  EXPECT_EQ(imgProp::resolutionText(1200), QStringLiteral("1200"));
  // A value with no short form prints with 15 significant digits, using the German comma.
  EXPECT_EQ(imgProp::resolutionText(1.0 / 3), QStringLiteral("0,333333333333333"));
  QLocale::setDefault(saved);
  EXPECT_EQ(imgProp::resolutionText(300), QStringLiteral("300"));
}

TEST_F(PropertiesTest, TheAboutBoxIsCentredAndClosesWithOK) {
  frmAboutForm* a = frmAbout.get();
  EXPECT_EQ(a->Caption(), QStringLiteral("   About"));
  EXPECT_EQ(a->lblVersion->text(), QStringLiteral("Version 1.0"));
  EXPECT_EQ(a->lblAbout2->text(), QStringLiteral("A member of the Quorvane Imaging solution"));
  EXPECT_TRUE(a->lblMsg->text().startsWith(QStringLiteral("The Image Lumivex is an easy to use desktop")));
  // Each axis may be up to 30 pixels away from the centred position (screen − form) / 2.
  EXPECT_NEAR(a->Left(), (rt::Screen::Width() - a->Width()) / 2, 30);
  EXPECT_NEAR(a->Top(), (rt::Screen::Height() - a->Height()) / 2, 30);
  a->cmdOK->click();
  EXPECT_FALSE(frmAbout.IsLoaded());
}

}  // namespace
