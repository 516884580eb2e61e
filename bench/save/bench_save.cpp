// Saving long documents through the main window's document, page by page, beside tools that write
// the same pages in the same run. The two sides of a ratio run in turn, the reference and then
// ours, three times each, and each side counts its shortest run: a moment when the shared machine
// is busy slows one run, not the ratio. Figures per page are the shortest of three runs after a
// first one that is not counted (files and code warm). Every round starts from FILE as it was
// given, kept meanwhile under a second name beside it (a hard link) and put back under its own
// name before the round; FILE is left so at the end. The document is opened in the window and the
// strip's pictures made (a document of up to 2,000 pages keeps one of every page) before a save
// is timed, as a user sees the window settle before saving. Every run is shown, with the load
// average before and after; the memory of a save is the highest peak of the process over one of
// its runs and what the process held as that run began (the open document, its pictures
// included), so that the difference is what the save itself takes.
//   bench_save --tiff FILE.tif
//     Each round, with FILE open: cp of it, cp then sync of the copy, tiffcp -c g4 of it (every
//     page decoded and coded), then Save after a change that leaves every page as stored (the
//     pages are copied as the file stores them, and the file flushed to the disk before it takes
//     the document's name); tiffcp -c g3:2d, then Convert to group 3 2D; tiffcp -c g4 of that
//     group 3 2D file, then Convert back to group 4 (every page decoded and coded again).
//   bench_save --dcx FILE.tif
//     FILE written as DCX beside decoding and coding each of its pages once as PCX in memory.
//   bench_save --growth FILE.tif...
//     Each file converted to group 3 2D in place: the time per page, which stays flat when the
//     save grows linearly with the pages.
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_codes.h"
#include "platform/registry/registry.h"
#include "runtime/dialogs.h"
#include "runtime/screen.h"
#include "workspace/document/document_session.h"
#include "workspace/frm_img_clnt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// The user of the bench says Yes to every question (replace the file, the extension ...), which
// is shown, and sees every message.
class YesToAll : public rt::DialogService {
 public:
  int msgBox(const QString& prompt, int, const QString&) override {
    std::fprintf(stderr, "  [answered Yes] %s\n", qPrintable(QString(prompt).replace(QLatin1Char('\r'), QLatin1Char(' '))));
    return rt::vbYes;
  }
  bool inputBox(const QString&, const QString&, QString*) override { return false; }
  bool commonDialog(rt::DialogRequest&) override { return false; }
};

// A line of /proc/self/status in megabytes ("VmRSS:", "VmHWM:").
double statusMegabytes(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine())
    if (line.startsWith(field)) return line.mid(static_cast<int>(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
  return 0;
}

// The peak memory of the process over a stretch of work: how far it rose above what the process
// held when the stretch began (the peak is started afresh there, as the kernel allows).
class PeakOver {
 public:
  PeakOver() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    before_ = statusMegabytes("VmRSS:");
  }
  double before() const { return before_; }
  double peak() const { return statusMegabytes("VmHWM:"); }

 private:
  double before_ = 0;
};

std::string loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return "?";
  return f.readLine().split(' ').value(0).toStdString();
}

// Rounds of each ratio, and of each figure per page after its first, uncounted run.
constexpr int kRuns = 3;

// The runs of one side of a ratio: it counts the shortest, and shows them all, with the highest
// peak memory of the process over a run and what the process held as that run began.
class Side {
 public:
  void run(const std::function<void()>& f) {
    const PeakOver memory;
    QElapsedTimer t;
    t.start();
    f();
    runs_.push_back(t.nsecsElapsed() / 1e9);
    if (memory.peak() > peak_) {
      peak_ = memory.peak();
      before_ = memory.before();
    }
  }
  double best() const { return runs_.empty() ? 0 : *std::min_element(runs_.begin(), runs_.end()); }
  std::string all() const {
    QStringList runs;
    for (double r : runs_) runs << QString::number(r, 'f', 2);
    return QStringLiteral("(runs %1)").arg(runs.join(QLatin1Char(' '))).toStdString();
  }
  std::string memory() const {
    return QStringLiteral("peak %1 MB (%2 MB before)").arg(peak_, 0, 'f', 0).arg(before_, 0, 'f', 0).toStdString();
  }

 private:
  std::vector<double> runs_;
  double peak_ = 0, before_ = 0;
};

// The file under a name as it was given, kept under a second name beside it: the program replaces
// a file by writing a new one beside it and renaming that over the name, so the file as given stays
// whole under the second name, and is put back under its own at no cost.
class KeptFile {
 public:
  explicit KeptFile(const QString& path) : path_(path), kept_(path + QStringLiteral(".bench-kept")) {
    QFile::remove(kept_);
    ok_ = ::link(QFile::encodeName(path_).constData(), QFile::encodeName(kept_).constData()) == 0;
    if (!ok_) std::fprintf(stderr, "%s cannot be kept under a second name\n", qPrintable(path_));
  }
  ~KeptFile() {
    if (!ok_) return;
    putBack();
    QFile::remove(kept_);
  }
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;
  bool ok() const { return ok_; }
  void putBack() const {
    QFile::remove(path_);
    if (::link(QFile::encodeName(kept_).constData(), QFile::encodeName(path_).constData()) != 0)
      std::fprintf(stderr, "%s cannot be put back\n", qPrintable(path_));
  }

 private:
  QString path_, kept_;
  bool ok_ = false;
};

// A tool run as a whole process; false (and said) when it fails.
bool runTool(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  p.waitForFinished(-1);
  if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
  std::fprintf(stderr, "%s failed: %s\n", qPrintable(tool), p.readAllStandardError().constData());
  return false;
}

// tiffcp of path into a scratch file with the compression given: every page decoded and coded.
void tiffcp(const QString& path, const QString& compression) {
  const QString out = path + QStringLiteral(".tiffcp.tif");
  // BigTIFF where the copy may pass 4 GB, as the program writes it.
  const bool big = QFileInfo(path).size() > (qint64(3) << 30);
  QStringList args{QStringLiteral("-c"), compression, path, out};
  if (big) args.prepend(QStringLiteral("-8"));
  runTool(QStringLiteral("tiffcp"), args);
  QFile::remove(out);
}

// cp of path into a scratch file: the floor under any save that copies the stored pages. With
// flushed, the copy is then written through to the disk (sync FILE), as a save makes sure of
// before it takes the document's name.
void copyFile(const QString& path, bool flushed) {
  const QString out = path + QStringLiteral(".cp.tif");
  if (runTool(QStringLiteral("cp"), {path, out}) && flushed) runTool(QStringLiteral("sync"), {out});
  QFile::remove(out);
}

frmImgClntForm* window() {
  frmImgClntForm* w = frmImgClnt.get();
  w->Show();
  QCoreApplication::processEvents();
  return w;
}

// Waits until the strip has made its pictures, as a user sees the window settle.
void settle() {
  frmImgClntForm* w = window();
  while (w->ThumbsLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Opens path in the main window and lets it settle before anything is saved; false (and said)
// when it did not open.
bool openInWindow(const QString& path) {
  window()->fnOpenImgFile(path);
  if (ws::document().pageCount() < 1 || ws::document().state().path != path) {
    std::fprintf(stderr, "%s did not open\n", qPrintable(path));
    return false;
  }
  settle();
  return true;
}

// Converts the open document, timed by the caller.
void convert(const QString& path, int16_t format, int32_t compression) {
  img::SaveOptions o = ws::document().state().saveOptions;
  o.format = format;
  o.tiffCompression = compression;
  if (!ws::document().convert(path, format, o, true)) std::fprintf(stderr, "the conversion failed\n");
}

// Closes the document as File > Close does, giving back the memory it freed, so that what the
// next document holds is its own. The strip's pictures of the document as last saved are made
// first: none is still being made, and its memory freed later, when the rest is given back.
void closeDocument() {
  settle();
  bool ok = false;
  window()->fnCloseFile(true, ok);
  img::giveBackFreeMemory();
}

int longTiff(const QString& path) {
  const std::string loadBefore = loadAverage();
  const KeptFile given(path);
  if (!given.ok()) return 1;
  Side cp, cpSynced, cpG4, saved, cpG3, toG3, cpG4FromG3, toG4;
  int pages = 0;
  for (int round = 0; round < kRuns; ++round) {
    if (round > 0) given.putBack();
    if (!openInWindow(path)) return 1;
    pages = ws::document().pageCount();
    cp.run([&] { copyFile(path, false); });
    cpSynced.run([&] { copyFile(path, true); });
    cpG4.run([&] { tiffcp(path, QStringLiteral("g4")); });
    ws::document().markModified();
    saved.run([&] {
      if (!ws::document().save()) std::fprintf(stderr, "the save failed\n");
    });
    cpG3.run([&] { tiffcp(path, QStringLiteral("g3:2d")); });
    toG3.run([&] { convert(path, img::kFormatTiff, img::kTiffG3_2D); });
    cpG4FromG3.run([&] { tiffcp(path, QStringLiteral("g4")); });
    toG4.run([&] { convert(path, img::kFormatTiff, img::kTiffG4); });
    closeDocument();
  }
  std::printf("load average                            %s before, %s after\n", loadBefore.c_str(), loadAverage().c_str());
  std::printf("pages                                   %d\n", pages);
  std::printf("each figure the shortest of %d runs, taken in turn with the other sides of its ratios\n", kRuns);
  std::printf("cp of the file                          %.2f s   %s\n", cp.best(), cp.all().c_str());
  std::printf("cp, then sync of the copy               %.2f s   %s\n", cpSynced.best(), cpSynced.all().c_str());
  std::printf("tiffcp -c g4 (codes every page)         %.2f s   %s\n", cpG4.best(), cpG4.all().c_str());
  std::printf("Save, every page copied as stored       %.2f s   %.2f x cp, %.2f x cp and sync, %.2f x tiffcp -c g4   %s   %s\n",
              saved.best(), saved.best() / cp.best(), saved.best() / cpSynced.best(), saved.best() / cpG4.best(),
              saved.all().c_str(), saved.memory().c_str());
  std::printf("tiffcp -c g3:2d                         %.2f s   %s\n", cpG3.best(), cpG3.all().c_str());
  std::printf("Convert to group 3 2D, every page coded %.2f s   %.2f x tiffcp -c g3:2d (goal <= 1.5)   %s   %s\n", toG3.best(),
              toG3.best() / cpG3.best(), toG3.all().c_str(), toG3.memory().c_str());
  std::printf("tiffcp -c g4 of the group 3 2D file     %.2f s   %s\n", cpG4FromG3.best(), cpG4FromG3.all().c_str());
  std::printf("Convert back to group 4, every page     %.2f s   %.2f x tiffcp -c g4 (goal <= 1.5)   %s   %s\n",
              toG4.best(), toG4.best() / cpG4FromG3.best(), toG4.all().c_str(), toG4.memory().c_str());
  return 0;
}

int dcx(const QString& path) {
  const std::string loadBefore = loadAverage();
  const KeptFile given(path);
  if (!given.ok()) return 1;
  QString dcxPath = path;
  dcxPath.replace(QStringLiteral(".tif"), QStringLiteral(".dcx"));
  const int32_t pages = img::filePageCount(path);
  Side once, written;
  std::size_t bytes = 0;
  for (int round = 0; round < kRuns; ++round) {
    if (round > 0) given.putBack();
    once.run([&] {
      bytes = 0;
      // One reader for the whole file, as the document has.
      const img::HeldFilePtr file = img::HeldFile::open(path);
      for (int32_t p = 1; p <= pages; ++p) bytes += img::encodePcx(img::readFilePage(*file, p).bitmap).size();
    });
    img::giveBackFreeMemory();
    if (!openInWindow(path)) return 1;
    QFile::remove(dcxPath);  // each round writes a new file, asking nothing of one there before
    written.run([&] { convert(dcxPath, img::kFormatDcx, -1); });
    closeDocument();
  }
  const double dcxMegabytes = QFile(dcxPath).size() / 1048576.0;
  QFile::remove(dcxPath);
  std::printf("load average                            %s before, %s after\n", loadBefore.c_str(), loadAverage().c_str());
  std::printf("pages                                   %d\n", pages);
  std::printf("each figure the shortest of %d runs, taken in turn with the other side of its ratio\n", kRuns);
  std::printf("each page decoded and coded as PCX once %.2f s   (%.1f MB)   %s\n", once.best(), bytes / 1048576.0,
              once.all().c_str());
  std::printf("Convert to DCX                          %.2f s   %.2f x (goal <= 1.5)   %s   %.1f MB written, %s\n",
              written.best(), written.best() / once.best(), written.all().c_str(), dcxMegabytes, written.memory().c_str());
  return 0;
}

int growth(int argc, char** argv) {
  std::printf("load average %s; each figure the shortest of %d runs after a first one not counted\n", loadAverage().c_str(),
              kRuns);
  std::printf("%-8s %10s %14s   %-28s %s\n", "pages", "seconds", "ms per page", "memory", "runs");
  for (int i = 2; i < argc; ++i) {
    const QString path = QString::fromLocal8Bit(argv[i]);
    const KeptFile given(path);
    if (!given.ok()) return 1;
    Side converted;
    int pages = 0;
    for (int run = 0; run <= kRuns; ++run) {
      if (run > 0) given.putBack();
      if (!openInWindow(path)) return 1;
      pages = ws::document().pageCount();
      if (run == 0) {
        convert(path, img::kFormatTiff, img::kTiffG3_2D);  // warms the files and the code, not counted
      } else {
        converted.run([&] { convert(path, img::kFormatTiff, img::kTiffG3_2D); });
      }
      closeDocument();
    }
    std::printf("%-8d %10.2f %14.3f   %-28s %s\n", pages, converted.best(), converted.best() * 1000 / pages,
                converted.memory().c_str(), converted.all().c_str());
  }
  std::printf("load average %s after\n", loadAverage().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_save --tiff FILE.tif | --dcx FILE.tif | --growth FILE.tif...\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
  qputenv("SANE_CONFIG_DIR", home.path().toLocal8Bit());  // no scanner backend
  QApplication app(argc, argv);
  plat::reg::SetRegistryFile((home.path() + "/registry").toStdString());
  rt::App::setWorkingFolder(home.path() + "/work");
  rt::setDialogService(std::make_unique<YesToAll>());
  const std::string mode = argv[1];
  int rc = 2;
  if (mode == "--tiff") rc = longTiff(QString::fromLocal8Bit(argv[2]));
  else if (mode == "--dcx") rc = dcx(QString::fromLocal8Bit(argv[2]));
  else if (mode == "--growth") rc = growth(argc, argv);
  frmImgClnt.Unload();
  return rc;
}
