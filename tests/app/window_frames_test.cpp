// The windows a user opens from the main window, on a real X server with a window manager as on a
// desktop: each frame, title bar included, lies on the screen; a window that the program does not
// place itself comes up over the main window; the verify window is centred on the screen; the
// annotation palette stays where it was put when its tools are clicked. The program starts its own
// X server (Xvfb) and window manager (openbox), once for all windows. Every test is skipped where
// either is not installed, and fails where both are but they did not come up.
#include "albums/register_windows.h"
#include "archive/register_windows.h"
#include "imagetools/register_windows.h"
#include "runtime/window_place.h"
#include "tests/support/main_window_fixture.h"
#include "workspace/frm_anno_palette.h"
#include "workspace/settings/register_settings_windows.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mainwindowtest;

namespace {

// An X server and a window manager of the program's own, stopped when the program ends.
class Desktop {
 public:
  Desktop() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty()) return;
    installed_ = true;
    if (!home_.isValid()) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // The server picks a free display and writes its number to the pipe once it takes clients.
    const std::string fd = std::to_string(fds[1]);
    xvfb_ = spawn({xvfb.toStdString(), "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, fds[1]);
    ::close(fds[1]);
    display_ = ":" + readLine(fds[0], 10000);
    ::close(fds[0]);
    if (display_ == ":") return;
    // The window manager says it is up by running its start-up command.
    const std::string ready = QDir(home_.path()).filePath(QStringLiteral("ready")).toStdString();
    setenv("DISPLAY", display_.c_str(), 1);
    // Its settings from a home of its own: the same window manager wherever the test runs.
    wm_ = spawn({openbox.toStdString(), "--sm-disable", "--startup", "touch " + ready}, -1, home_.path().toStdString());
    for (QDeadlineTimer d(10000); !d.hasExpired() && access(ready.c_str(), F_OK) != 0;) usleep(20000);
    up_ = access(ready.c_str(), F_OK) == 0;
  }
  ~Desktop() {
    for (pid_t p : {wm_, xvfb_}) {
      if (p <= 0) continue;
      kill(p, SIGTERM);
      waitpid(p, nullptr, 0);
    }
  }
  bool installed() const { return installed_; }
  bool up() const { return up_; }

 private:
  // The program started with its arguments; it ends with this one, however this one ends.
  static pid_t spawn(const std::vector<std::string>& args, int keepFd, const std::string& home = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    if (!home.empty()) {
      setenv("HOME", home.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
    }
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  static std::string readLine(int fd, int ms) {
    std::string line;
    for (QDeadlineTimer d(ms); !d.hasExpired();) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(d.remainingTime())) <= 0) break;
      char c = 0;
      if (read(fd, &c, 1) != 1 || c == '\n') break;
      line += c;
    }
    return line;
  }

  QTemporaryDir home_;
  pid_t xvfb_ = -1, wm_ = -1;
  std::string display_;
  bool installed_ = false;
  bool up_ = false;
};

Desktop* gDesktop = nullptr;

// Waits until the window manager has framed the window and let it settle: the frame differs from
// the client area and has stayed where it is for a few rounds. False after two seconds.
bool settled(QWidget* w) {
  QRect last;
  int same = 0;
  for (QDeadlineTimer d(2000); !d.hasExpired();) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QRect f = w->frameGeometry();
    if (!w->isVisible() || f == w->geometry()) continue;
    same = f == last ? same + 1 : 0;
    last = f;
    if (same >= 3) return true;
    QThread::msleep(10);
  }
  return false;
}

class WindowFrames : public MainWindowTest {
 protected:
  void SetUp() override {
    // Only a machine without them skips: installed ones that did not start are a failure, which a
    // skip would hide as a pass.
    if (!gDesktop->installed()) GTEST_SKIP() << "Xvfb and openbox are needed";
    if (!gDesktop->up()) GTEST_FAIL() << "Xvfb or openbox did not start";
    MainWindowTest::SetUp();
    registerArchiveWindows();
    registerImageToolsWindows();
    registerAlbumWindows();
    registerSettingsWindows();
  }
  // The main window with a three-page document, framed where it starts.
  frmImgClntForm* mainWindow() {
    frmImgClntForm* w = window();
    w->fnOpenImgFile(file(QStringLiteral("doc.tif"), kThreePages, 4));
    EXPECT_TRUE(settled(w));
    return w;
  }
  // A menu item picked with the mouse: a click on its menu's title in the menu bar, on each
  // submenu on the way, then on the item.
  static void pick(frmImgClntForm* w, const char* item) {
    QAction* action = w->Menu(QString::fromLatin1(item));
    ASSERT_TRUE(action) << item;
    std::vector<QMenu*> path;
    const std::function<bool(QMenu*)> holds = [&](QMenu* m) {
      path.push_back(m);
      for (QAction* a : m->actions())
        if (a == action || (a->menu() && holds(a->menu()))) return true;
      path.pop_back();
      return false;
    };
    for (QAction* title : w->menuBar->actions())
      if (title->menu() && holds(title->menu())) break;
    ASSERT_FALSE(path.empty()) << item;
    QTest::mouseClick(w->menuBar, Qt::LeftButton, {}, w->menuBar->actionGeometry(path.front()->menuAction()).center());
    for (std::size_t i = 0; i < path.size(); ++i) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return path[i]->isVisible(); }) && QTest::qWaitForWindowExposed(path[i])) << item;
      QAction* next = i + 1 < path.size() ? path[i + 1]->menuAction() : action;
      ASSERT_TRUE(next->isEnabled()) << item;
      const QPoint at = path[i]->actionGeometry(next).center();
      QTest::mouseMove(path[i], at);
      QTest::mouseClick(path[i], Qt::LeftButton, {}, at);
    }
  }
  // The frame of a window on the screen, its title bar above its client area.
  static void expectOnScreen(QWidget* f) {
    const QRect frame = f->frameGeometry();
    EXPECT_TRUE(f->screen()->availableGeometry().contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                                                  << frame.height();
    EXPECT_LT(frame.top(), f->geometry().top());
  }
};

TEST_F(WindowFrames, EveryWindowFromTheMenusLiesOnTheScreenOverTheMainWindow) {
  enum class Place { OverOwner, ScreenCentre };
  const struct Case {
    const char* item;
    const char* caption;
    Place place = Place::OverOwner;
    std::function<void()> before = {};
  } cases[] = {
      {"mnuFileNew", "   New Image"},
      {"mnuFileSearch", "   Keyword Search"},
      {"mnuFileBrowseDir", "   Browse Directory"},
      {"mnuFileAlbums", "   Manage Albums"},
      {"mnuFileConvert", "   Convert"},
      // A name longer than the window was made for: its texts, set as it first activates, widen it.
      {"mnuFileProperties", "   Properties", Place::OverOwner,
       [this] {
         window()->fnOpenImgFile(file(QStringLiteral("a-scan-whose-name-is-longer-than-the-properties-window-was-made-for.tif"),
                                      kThreePages, 4));
       }},
      {"mnuEditAppend", "   Select Image(s)", Place::OverOwner,
       [this] { dialogs.answerFile(rt::DialogKind::Open, file(QStringLiteral("source.tif"), kThreePages, 4)); }},
      {"mnuToolsCrop", "   Crop & Resize"},
      {"mnuToolsBrightness", "   Brightness & Contrast"},
      {"mnuArchLogin", "   Archival Module Login"},
      {"mnuArchRetrieve", "   Retrieve Image", Place::OverOwner,
       [] { ws::documentState().login.view = true; }},
      {"mnuArchVerify", "   Verify Batches", Place::ScreenCentre,
       [this] {
         ws::documentState().login.update = true;
         modVars::gstrBatchDir = dir.file(QStringLiteral("batch"));
         QDir().mkpath(modVars::gstrBatchDir);
       }},
      {"mnuHelpAbout", "   About", Place::ScreenCentre},
  };
  frmImgClntForm* w = mainWindow();
  const QRect owner = w->frameGeometry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    if (c.before) c.before();
    bool checked = false;
    QTimer poll;
    QDeadlineTimer deadline(5000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* f = qobject_cast<rt::Form*>(QApplication::activeModalWidget());
      if (!f && !deadline.hasExpired()) return;
      poll.stop();
      ASSERT_TRUE(f) << "no window opened";
      EXPECT_TRUE(f->Caption().startsWith(QLatin1String(c.caption))) << f->Caption().toStdString();
      EXPECT_TRUE(settled(f)) << "the window manager never framed it";
      expectOnScreen(f);
      const QRect frame = f->frameGeometry();
      const QRect screen = f->screen()->availableGeometry();
      if (c.place == Place::ScreenCentre) {
        // Centred by its outer size as known before it showed: within the frame's own extent.
        const QPoint off = frame.center() - screen.center();
        EXPECT_LE(std::abs(off.x()), frame.width() - f->width()) << off.x();
        EXPECT_LE(std::abs(off.y()), frame.height() - f->height()) << off.y();
      } else {
        const QPoint expected = rt::frameCentredOver(owner, frame.size(), screen);
        EXPECT_LE((frame.topLeft() - expected).manhattanLength(), 2)
            << frame.x() << "," << frame.y() << " against " << expected.x() << "," << expected.y();
        EXPECT_TRUE(owner.contains(frame.center()));
      }
      checked = true;
      f->close();
    });
    poll.start(20);
    pick(w, c.item);
    poll.stop();
    EXPECT_TRUE(checked);
    if (QWidget* left = QApplication::activeModalWidget()) left->close();
    EXPECT_EQ(w->frameGeometry(), owner);
  }
}

// The palette's frame sits just inside the page view, and a tool clicked twice leaves it there:
// a palette that moved under the pointer would give the next click to the tool one row below.
TEST_F(WindowFrames, ThePaletteStaysWhereItWasPutWhenItsToolsAreClicked) {
  frmImgClntForm* w = mainWindow();
  pick(w, "mnuAnnPalette");
  frmAnnoPaletteForm* p = frmAnnoPalette.get();
  ASSERT_TRUE(settled(p));
  expectOnScreen(p);
  const QPoint corner = w->ixMain->mapToGlobal(QPoint(0, 0));
  const QRect frame = p->frameGeometry();
  EXPECT_EQ(frame.topLeft(), corner + QPoint(rt::Screen::ToPixelsX(150), rt::Screen::ToPixelsY(150)));
  const struct {
    const char* key;
    int32_t tool;
  } clicks[] = {{"line", 4102}, {"freehand", 4103}, {"line", 4102}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.key);
    // Back from the page view, as the user comes to the palette between two drawings: the click
    // activates it again.
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    p->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(p));
    QToolButton* b = p->Button(QString::fromLatin1(c.key));
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    settled(p);
    EXPECT_EQ(p->frameGeometry(), frame);
    EXPECT_EQ(w->nxMain->CurrentTool(), c.tool);
  }
  frmAnnoPalette.Unload();
}

// A box of a short text, as the program shows them ("Item added."): its title bar has room for its
// caption beside the buttons the window manager puts there, so the caption is not cropped. (Where
// the window manager frames a box that follows another at once is its own affair: only the box's
// width is the program's.)
TEST_F(WindowFrames, AMessageBoxOfAShortTextShowsItsWholeTitle) {
  frmImgClntForm* w = mainWindow();
  // The real boxes; the test's scripted service comes back however the test ends.
  struct RealBoxes {
    std::unique_ptr<rt::DialogService> scripted = rt::setDialogService(rt::makeQtDialogService());
    ~RealBoxes() { rt::setDialogService(std::move(scripted)); }
  } const realBoxes;
  for (const QString& title : {QStringLiteral("Information"), QStringLiteral("Confirmation"), QStringLiteral("Error")}) {
    SCOPED_TRACE(title.toStdString());
    bool checked = false;
    QTimer poll;
    QDeadlineTimer deadline(5000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box && !deadline.hasExpired()) return;
      poll.stop();
      ASSERT_TRUE(box) << "no box opened";
      EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
      EXPECT_GE(box->width(), rt::widthShowingTitle(box, title));
      EXPECT_TRUE(w->frameGeometry().contains(box->geometry().center()));
      checked = true;
      box->done(QMessageBox::Ok);
    });
    poll.start(20);
    rt::MsgBox(QStringLiteral("Done."), rt::vbOKOnly, title);
    poll.stop();
    EXPECT_TRUE(checked);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Destroyed after the application, whose connection to the server it outlives.
  Desktop desktop;
  gDesktop = &desktop;
  qputenv("QT_QPA_PLATFORM", desktop.up() ? "xcb" : "offscreen");
  qunsetenv("WAYLAND_DISPLAY");
  // The test's own display has no session bus: Qt is not to look for one, nor to start one on it.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
