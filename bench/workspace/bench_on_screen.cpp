// Times what a user sees of a program started on an X display, from the moment it is started,
// watched from outside through the X server (the program carries no code for it):
//   started   the process is started (its id is printed);
//   mapped    its main window (the first window of the process to be mapped) is on the screen;
//   shown     the main window's first contents have been drawn on the screen;
//   title     the main window's title has changed from the one it was shown with;
//   page      the main window's first drawing after that change (a document named on the command
//             line: its title and first page);
//   busy      another window of the process (a progress window) has been mapped, after the title;
//   idle      that window has gone;
//   counted   the main window's first drawing after that (the work the progress window showed is
//             over: for a long document, its pages counted and the strip laid out);
//   exit      the process has ended by itself.
// A drawing is on the screen when the server reports the window's contents changed (the Damage
// extension), which is when the user sees it.
//   bench_on_screen [--until MOMENT] [--timeout SECONDS] [--close] [--verbose] [--snap FOLDER] -- PROGRAM [ARGS...]
// Prints each moment as it comes: its name and milliseconds since the program was started, then
// the peak memory of the process (VmHWM) once the moment asked for has come (default: shown).
// Then the program is ended: with --close as a user does, through its main window's close button
// (printed from the close: "gone" when the main window has left the screen, "closed" when the
// process has ended), otherwise by a signal. Exit status 0 when the moment came, 1 on a timeout (default 120 s) or an early end.
// The program's output goes to /dev/null unless --verbose, which also shows every event; --snap
// FOLDER writes the main window as the screen shows it at each moment (MOMENT.ppm), to see what a
// figure means (it takes some milliseconds a picture, so the figures are taken without it).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kMoments[] = {"mapped", "shown", "title", "page", "busy", "idle", "counted", "exit"};

bool isMoment(const std::string& word) {
  for (const char* m : kMoments)
    if (word == m) return true;
  return false;
}

struct Options {
  std::string until = "shown";
  double timeoutSeconds = 120;
  bool close = false;
  bool verbose = false;
  std::string snapFolder;
  std::vector<char*> program;
};

std::optional<Options> readOptions(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--until" && i + 1 < argc && isMoment(argv[i + 1])) o.until = argv[++i];
    else if (a == "--timeout" && i + 1 < argc) o.timeoutSeconds = std::atof(argv[++i]);
    else if (a == "--close") o.close = true;
    else if (a == "--verbose") o.verbose = true;
    else if (a == "--snap" && i + 1 < argc) o.snapFolder = argv[++i];
    else return std::nullopt;
  }
  for (; i < argc; ++i) o.program.push_back(argv[i]);
  if (o.program.empty()) return std::nullopt;
  o.program.push_back(nullptr);
  return o;
}

// What the server says of one window created on the screen after the start.
struct Watched {
  Damage damage = 0;
  bool ours = false;
};

class Observer {
 public:
  Observer(Display* d, int damageEvent, const Options& o) : d_(d), damageEvent_(damageEvent), o_(o) {
    netWmPid_ = XInternAtom(d_, "_NET_WM_PID", False);
    netWmName_ = XInternAtom(d_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(d_, "UTF8_STRING", False);
    protocols_ = XInternAtom(d_, "WM_PROTOCOLS", False);
    deleteWindow_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
  }

  // Starts the program; false when it cannot be started.
  bool start() {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!o_.verbose) {
      posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    }
    start_ = Clock::now();
    const int rc = posix_spawnp(&pid_, o_.program[0], &files, nullptr, o_.program.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
      std::fprintf(stderr, "%s cannot be started: %s\n", o_.program[0], std::strerror(rc));
      return false;
    }
    std::printf("%-8s %9.1f ms  process %d\n", "started", 0.0, static_cast<int>(pid_));
    return true;
  }

  // Follows the program until the moment asked for, the end of the program or the timeout.
  bool follow() {
    const int fd = ConnectionNumber(d_);
    while (!reached(o_.until)) {
      if (seconds() > o_.timeoutSeconds) {
        std::fprintf(stderr, "timeout after %.0f s waiting for \"%s\"\n", o_.timeoutSeconds, o_.until.c_str());
        return false;
      }
      while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
        handle(e);
      }
      if (exited_) break;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        note("exit");
        break;
      }
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 5);
    }
    return reached(o_.until);
  }

  // The peak memory of the running program, in megabytes (0 when it is gone).
  double peakMegabytes() const {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
    std::fclose(f);
    return kb / 1024;
  }

  // Ends the program: through its main window's close button when asked, else (or when that does
  // not end it within the timeout) by a signal.
  void end() {
    if (exited_) return;
    if (o_.close && main_) {
      const Clock::time_point asked = Clock::now();
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = main_;
      e.xclient.message_type = protocols_;
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(deleteWindow_);
      e.xclient.data.l[1] = CurrentTime;
      XSendEvent(d_, main_, False, NoEventMask, &e);
      XFlush(d_);
      closeAsked_ = asked;
      const int fd = ConnectionNumber(d_);
      int status = 0;
      while (std::chrono::duration<double>(Clock::now() - asked).count() < o_.timeoutSeconds) {
        while (XPending(d_)) {
          XEvent next;
          XNextEvent(d_, &next);
          handle(next);
        }
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          afterClose("closed", "the process gone");
          exited_ = true;
          return;
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 1);
      }
      std::fprintf(stderr, "the program did not end after its main window was closed\n");
    }
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
  }

 private:
  double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  bool reached(const std::string& moment) const { return seen_.count(moment) != 0; }

  void note(const char* moment, const std::string& detail = std::string()) {
    if (reached(moment)) return;
    const double ms = seconds() * 1000;
    seen_[moment] = ms;
    std::printf("%-8s %9.1f ms%s%s\n", moment, ms, detail.empty() ? "" : "  ", detail.c_str());
    std::fflush(stdout);
    if (!o_.snapFolder.empty() && main_) snap(o_.snapFolder + "/" + moment + ".ppm");
  }

  // The main window as the screen shows it, as a PPM picture.
  void snap(const std::string& path) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d_, main_, &a)) return;
    XImage* image = XGetImage(d_, main_, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
          const unsigned long p = XGetPixel(image, x, y);
          const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                        static_cast<unsigned char>(p)};
          std::fwrite(rgb, 1, 3, f);
        }
      std::fclose(f);
    }
    XDestroyImage(image);
  }

  std::string title(Window w) {
    std::string text;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, w, netWmName_, 0, 1024, False, utf8_, &type, &format, &items, &after, &data) == Success &&
        data) {
      text.assign(reinterpret_cast<char*>(data), items);
      XFree(data);
      if (!text.empty()) return text;
    }
    char* name = nullptr;
    if (XFetchName(d_, w, &name) && name) {
      text = name;
      XFree(name);
    }
    return text;
  }

  bool processOf(Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool ours = false;
    if (XGetWindowProperty(d_, w, netWmPid_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data) {
      ours = items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid_;
      XFree(data);
    }
    return ours;
  }

  void watch(Window w) {
    if (windows_.count(w)) return;
    XSelectInput(d_, w, StructureNotifyMask | PropertyChangeMask);
    Watched& watched = windows_[w];
    watched.damage = XDamageCreate(d_, w, XDamageReportNonEmpty);
    // The window may have been mapped before it was watched.
    XWindowAttributes a;
    if (XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable) mapped(w);
  }

  void mapped(Window w) {
    auto it = windows_.find(w);
    if (it == windows_.end() || it->second.ours || !processOf(w)) return;
    it->second.ours = true;
    if (!main_) {
      main_ = w;
      firstTitle_ = title(w);
      note("mapped", "\"" + firstTitle_ + "\"");
    } else if (reached("title") && !busy_) {
      busy_ = w;
      note("busy");
    }
  }

  void gone(Window w) {
    if (w == busy_ && reached("busy")) note("idle");
    if (w == main_ && closeAsked_ && !mainGone_) {
      mainGone_ = true;
      afterClose("gone", "the main window off the screen");
    }
  }

  void afterClose(const char* moment, const char* what) {
    std::printf("%-8s %9.1f ms after the close: %s\n", moment,
                std::chrono::duration<double, std::milli>(Clock::now() - *closeAsked_).count(), what);
    std::fflush(stdout);
  }

  void handle(XEvent& e) {
    if (e.type == damageEvent_ + XDamageNotify) {
      const auto& n = reinterpret_cast<XDamageNotifyEvent&>(e);
      auto it = windows_.find(n.drawable);
      if (it == windows_.end()) return;
      if (o_.verbose)
        std::fprintf(stderr, "%9.1f ms drawn in 0x%lx%s: %dx%d at %d,%d\n", seconds() * 1000, n.drawable,
                     n.drawable == main_ ? " (main)" : "", n.area.width, n.area.height, n.area.x, n.area.y);
      XDamageSubtract(d_, n.damage, None, None);
      if (n.drawable != main_) return;
      if (!reached("shown")) note("shown");
      else if (reached("title") && !reached("page")) note("page");
      else if (reached("idle") && !reached("counted")) note("counted");
      return;
    }
    if (o_.verbose) std::fprintf(stderr, "%9.1f ms event %d on 0x%lx\n", seconds() * 1000, e.type, e.xany.window);
    switch (e.type) {
      case CreateNotify:
        if (!e.xcreatewindow.override_redirect) watch(e.xcreatewindow.window);
        break;
      case MapNotify:
        mapped(e.xmap.window);
        break;
      case UnmapNotify:
        gone(e.xunmap.window);
        break;
      case DestroyNotify:
        gone(e.xdestroywindow.window);
        windows_.erase(e.xdestroywindow.window);
        break;
      case PropertyNotify:
        if (e.xproperty.window == main_ && reached("mapped") && !reached("title") &&
            (e.xproperty.atom == netWmName_ || e.xproperty.atom == XA_WM_NAME)) {
          const std::string now = title(main_);
          if (now != firstTitle_) note("title", "\"" + now + "\"");
        }
        break;
      default:
        break;
    }
  }

  Display* d_;
  int damageEvent_;
  const Options& o_;
  Atom netWmPid_, netWmName_, utf8_, protocols_, deleteWindow_;
  pid_t pid_ = 0;
  Clock::time_point start_;
  std::map<Window, Watched> windows_;
  std::map<std::string, double> seen_;
  Window main_ = 0, busy_ = 0;
  std::string firstTitle_;
  std::optional<Clock::time_point> closeAsked_;
  bool mainGone_ = false;
  bool exited_ = false;
};

// Windows come and go while they are watched: a request about one already gone is no fault.
int ignoreGoneWindows(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = readOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: bench_on_screen [--until mapped|shown|title|page|busy|idle|counted|exit] [--timeout SECONDS] "
                 "[--close] [--verbose] [--snap FOLDER] -- PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(d, &damageEvent, &damageError)) {
    std::fprintf(stderr, "the X server has no Damage extension\n");
    return 2;
  }
  XSetErrorHandler(ignoreGoneWindows);
  // Every window created on the screen from now on.
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  Observer observer(d, damageEvent, *options);
  if (!observer.start()) return 2;
  const bool reached = observer.follow();
  const double peak = observer.peakMegabytes();
  if (peak > 0) std::printf("%-8s %9.1f MB\n", "peak", peak);
  std::fflush(stdout);
  observer.end();
  XCloseDisplay(d);
  return reached ? 0 : 1;
}
