// Saving long documents through the main window's document, page by page, beside tools that write
// the same pages in the same run. The two sides of a ratio run in turn, the reference and then
// ours, three times each, and each side counts its shortest run: a moment when the shared machine
// is busy slows one run, not the ratio. Figures per page are the shortest of three runs after a
// first one that is not counted (files and code warm). Every round starts from FILE as it was
// given, kept meanwhile under a second name beside it (a hard link) and put back under its own
// name before the round; FILE is left so at the end. Every run is shown, with the load average
// before and after, and the peak memory of the process (the documents go from the shortest to the
// longest, so a peak that does not grow says the memory is flat in the pages).
//   bench_save --tiff FILE.tif
//     Each round, with FILE open: tiffcp -c g4 of it, then Save after a change that leaves every
//     page as stored (the pages are copied as the file stores them); tiffcp -c g3:2d, then Convert
//     to group 3 2D; tiffcp -c g4 of that group 3 2D file, then Convert back to group 4 (every
//     page decoded and coded again).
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
#include <sys/resource.h>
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

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

std::string loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return "?";
  return f.readLine().split(' ').value(0).toStdString();
}

// Rounds of each ratio, and of each figure per page after its first, uncounted run.
constexpr int kRuns = 3;

// The runs of one side of a ratio: it counts the shortest, and shows them all.
class Side {
 public:
  void run(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    runs_.push_back(t.nsecsElapsed() / 1e9);
  }
  double best() const { return runs_.empty() ? 0 : *std::min_element(runs_.begin(), runs_.end()); }
  std::string all() const {
    QStringList runs;
    for (double r : runs_) runs << QString::number(r, 'f', 2);
    return QStringLiteral("(runs %1)").arg(runs.join(QLatin1Char(' '))).toStdString();
  }

 private:
  std::vector<double> runs_;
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

// tiffcp of path into a scratch file with the compression given, as a whole process.
void tiffcp(const QString& path, const QString& compression) {
  const QString out = path + QStringLiteral(".tiffcp.tif");
  QProcess cp;
  // BigTIFF where the copy may pass 4 GB, as the program writes it.
  const bool big = QFileInfo(path).size() > (qint64(3) << 30);
  QStringList args{QStringLiteral("-c"), compression, path, out};
  if (big) args.prepend(QStringLiteral("-8"));
  cp.start(QStringLiteral("tiffcp"), args);
  cp.waitForFinished(-1);
  if (cp.exitCode() != 0) std::fprintf(stderr, "tiffcp failed: %s\n", cp.readAllStandardError().constData());
  QFile::remove(out);
}

frmImgClntForm* window() {
  frmImgClntForm* w = frmImgClnt.get();
  w->Show();
  QCoreApplication::processEvents();
  return w;
}

// Opens path in the main window; false (and said) when it did not open.
bool openInWindow(const QString& path) {
  window()->fnOpenImgFile(path);
  if (ws::document().pageCount() < 1 || ws::document().state().path != path) {
    std::fprintf(stderr, "%s did not open\n", qPrintable(path));
    return false;
  }
  return true;
}

// Converts the open document, timed by the caller.
void convert(const QString& path, int16_t format, int32_t compression) {
  img::SaveOptions o = ws::document().state().saveOptions;
  o.format = format;
  o.tiffCompression = compression;
  if (!ws::document().convert(path, format, o, true)) std::fprintf(stderr, "the conversion failed\n");
}

void closeDocument() {
  bool ok = false;
  window()->fnCloseFile(true, ok);
}

int longTiff(const QString& path) {
  const std::string loadBefore = loadAverage();
  const KeptFile given(path);
  if (!given.ok()) return 1;
  Side cpG4, saved, cpG3, toG3, cpG4FromG3, toG4;
  int pages = 0;
  double savedPeak = 0;
  for (int round = 0; round < kRuns; ++round) {
    if (round > 0) given.putBack();
    if (!openInWindow(path)) return 1;
    pages = ws::document().pageCount();
    cpG4.run([&] { tiffcp(path, QStringLiteral("g4")); });
    ws::document().markModified();
    saved.run([&] {
      if (!ws::document().save()) std::fprintf(stderr, "the save failed\n");
    });
    if (round == 0) savedPeak = peakMegabytes();
    cpG3.run([&] { tiffcp(path, QStringLiteral("g3:2d")); });
    toG3.run([&] { convert(path, img::kFormatTiff, img::kTiffG3_2D); });
    cpG4FromG3.run([&] { tiffcp(path, QStringLiteral("g4")); });
    toG4.run([&] { convert(path, img::kFormatTiff, img::kTiffG4); });
    closeDocument();
  }
  std::printf("load average                            %s before, %s after\n", loadBefore.c_str(), loadAverage().c_str());
  std::printf("pages                                   %d\n", pages);
  std::printf("each figure the shortest of %d runs, taken in turn with the other side of its ratio\n", kRuns);
  std::printf("tiffcp -c g4                            %.2f s   %s\n", cpG4.best(), cpG4.all().c_str());
  std::printf("Save, every page as stored              %.2f s   %.2f x tiffcp -c g4 (goal < 1)   %s   peak %.0f MB\n",
              saved.best(), saved.best() / cpG4.best(), saved.all().c_str(), savedPeak);
  std::printf("tiffcp -c g3:2d                         %.2f s   %s\n", cpG3.best(), cpG3.all().c_str());
  std::printf("Convert to group 3 2D, every page coded %.2f s   %.2f x tiffcp -c g3:2d (goal <= 1.5)   %s\n", toG3.best(),
              toG3.best() / cpG3.best(), toG3.all().c_str());
  std::printf("tiffcp -c g4 of the group 3 2D file     %.2f s   %s\n", cpG4FromG3.best(), cpG4FromG3.all().c_str());
  std::printf("Convert back to group 4, every page     %.2f s   %.2f x tiffcp -c g4 (goal <= 1.5)   %s   peak %.0f MB\n",
              toG4.best(), toG4.best() / cpG4FromG3.best(), toG4.all().c_str(), peakMegabytes());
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
      for (int32_t p = 1; p <= pages; ++p) bytes += img::encodePcx(img::readFilePage(path, p).bitmap).size();
    });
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
  std::printf("Convert to DCX                          %.2f s   %.2f x (goal <= 1.5)   %s   %.1f MB written, peak %.0f MB\n",
              written.best(), written.best() / once.best(), written.all().c_str(), dcxMegabytes, peakMegabytes());
  return 0;
}

int growth(int argc, char** argv) {
  std::printf("load average %s; each figure the shortest of %d runs after a first one not counted\n", loadAverage().c_str(),
              kRuns);
  std::printf("%-8s %10s %14s %10s   %s\n", "pages", "seconds", "ms per page", "peak MB", "runs");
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
    std::printf("%-8d %10.2f %14.3f %10.0f   %s\n", pages, converted.best(), converted.best() * 1000 / pages, peakMegabytes(),
                converted.all().c_str());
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
