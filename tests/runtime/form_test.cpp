#include "runtime/form.h"
#include "runtime/screen.h"
#include "runtime/window_place.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

int gLoads = 0;
int gUnloads = 0;
bool gRefuseUnload = false;

class frmProbeForm : public rt::Form {
 public:
  QString lblText;
  int activations = 0;

 protected:
  void Form_Load() override {
    ++gLoads;
    lblText = "loaded";
  }
  void Form_Activate() override { ++activations; }
  void Form_QueryUnload(int& cancel, int) override { cancel = gRefuseUnload ? 1 : 0; }
  void Form_Unload(int&) override { ++gUnloads; }
};

rt::DefaultInstance<frmProbeForm> frmProbe;

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLoads = gUnloads = 0;
    gRefuseUnload = false;
  }
  void TearDown() override {
    gRefuseUnload = false;
    frmProbe.Unload();
    QApplication::processEvents();
  }
};

TEST_F(FormTest, DefaultInstanceLoadsOnFirstUseAndAgainAfterUnload) {
  EXPECT_FALSE(frmProbe.IsLoaded());
  EXPECT_EQ(frmProbe->lblText, "loaded");  // touching a member loads the form
  EXPECT_EQ(gLoads, 1);
  frmProbe->lblText = "changed";
  EXPECT_EQ(frmProbe->lblText, "changed");
  EXPECT_EQ(gLoads, 1);
  EXPECT_TRUE(frmProbe.Unload());
  EXPECT_EQ(gUnloads, 1);
  EXPECT_FALSE(frmProbe.IsLoaded());
  // The next use loads a fresh instance with its designed state.
  EXPECT_EQ(frmProbe->lblText, "loaded");
  EXPECT_EQ(gLoads, 2);
}

TEST_F(FormTest, QueryUnloadCanRefuse) {
  frmProbe->Show();
  gRefuseUnload = true;
  EXPECT_FALSE(frmProbe.Unload());
  EXPECT_TRUE(frmProbe.IsLoaded());
  EXPECT_FALSE(frmProbe->close());  // the title-bar close is refused too
  gRefuseUnload = false;
  EXPECT_TRUE(frmProbe->close());
  EXPECT_FALSE(frmProbe.IsLoaded());
}

TEST_F(FormTest, ModalShowReturnsWhenTheFormUnloads) {
  QTimer::singleShot(0, [] { frmProbe.Unload(); });
  frmProbe->Show(rt::vbModal);
  EXPECT_FALSE(frmProbe.IsLoaded());
  EXPECT_EQ(gUnloads, 1);
}

TEST_F(FormTest, ModalShowReturnsWhenTheFormHides) {
  frmProbeForm* f = frmProbe.get();
  QTimer::singleShot(0, [f] { f->Hide(); });
  f->Show(rt::vbModal);
  EXPECT_TRUE(frmProbe.IsLoaded());
  EXPECT_EQ(f->activations, 1);
}

TEST_F(FormTest, GeometryIsInTwips) {
  const double tx = rt::Screen::TwipsPerPixelX();
  const double ty = rt::Screen::TwipsPerPixelY();
  EXPECT_GT(tx, 0);
  frmProbe->Show();
  frmProbe->Move(100 * tx, 50 * ty, 300 * tx, 200 * ty);
  EXPECT_DOUBLE_EQ(frmProbe->ScaleWidth(), frmProbe->width() * tx);
  EXPECT_NEAR(frmProbe->Width(), 300 * tx, tx);
  EXPECT_NEAR(frmProbe->Height(), 200 * ty, ty);
  frmProbe->setCaption("   Probe");
  EXPECT_EQ(frmProbe->Caption(), "   Probe");
}

// Where a frame goes: over its owner's centre, and always on the available area with its top-left
// corner (the title bar) first.
TEST(WindowPlace, FramesGoOverTheOwnerAndStayOnTheScreen) {
  const QRect screen(0, 0, 1280, 1024);
  struct Case {
    const char* what;
    QRect owner;
    QSize frame;
    QPoint at;
  } centred[] = {
      {"inside", {200, 100, 600, 400}, {200, 100}, {400, 250}},
      {"owner at the corner, wider than half of it", {0, 0, 735, 773}, {852, 558}, {0, 107}},
      {"owner half off the top", {100, -300, 400, 400}, {200, 300}, {200, 0}},
      {"owner past the bottom right", {1200, 900, 400, 400}, {300, 200}, {980, 824}},
      {"larger than the screen", {0, 0, 600, 400}, {1400, 1100}, {0, 0}},
  };
  for (const Case& c : centred) EXPECT_EQ(rt::frameCentredOver(c.owner, c.frame, screen), c.at) << c.what;
  // A place given is kept where the frame fits, and moved only as far as it must.
  EXPECT_EQ(rt::frameOnScreen({50, 60}, {300, 200}, screen), QPoint(50, 60));
  EXPECT_EQ(rt::frameOnScreen({0, -20}, {300, 200}, screen), QPoint(0, 0));
  EXPECT_EQ(rt::frameOnScreen({1100, 900}, {300, 200}, screen), QPoint(980, 824));
  EXPECT_EQ(rt::frameOnScreen({-10, 5}, {300, 200}, QRect(100, 30, 800, 600)), QPoint(100, 30));
}

// The form runtime places a form when it shows: one never given a place comes up centred over its
// owner rather than in the screen's corner; one given a place stays there; one shown before comes
// back where it was.
TEST_F(FormTest, AFormShowsOverItsOwnerOrWhereItWasPut) {
  QWidget owner;
  owner.setGeometry(150, 120, 400, 300);
  owner.show();
  frmProbeForm* f = frmProbe.get();
  f->resize(200, 100);
  f->Show(rt::vbModeless, &owner);
  EXPECT_EQ(f->parentWidget(), &owner);
  EXPECT_EQ(f->frameGeometry().center(), owner.frameGeometry().center());
  f->move(20, 30);
  f->Hide();
  f->Show(rt::vbModeless, &owner);
  EXPECT_EQ(f->frameGeometry().topLeft(), QPoint(20, 30));
  frmProbe.Unload();

  const double tx = rt::Screen::TwipsPerPixelX(), ty = rt::Screen::TwipsPerPixelY();
  frmProbe->Move(40 * tx, 50 * ty, 200 * tx, 100 * ty);
  frmProbe->Show(rt::vbModeless, &owner);
  EXPECT_EQ(frmProbe->frameGeometry().topLeft(), QPoint(40, 50));
}

TEST(Screen, BusyPointerIsRestoredWhenWorkEndsByError) {
  try {
    rt::BusyPointer busy;
    EXPECT_EQ(rt::Screen::MousePointer(), rt::vbHourglass);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(rt::Screen::MousePointer(), rt::vbDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
