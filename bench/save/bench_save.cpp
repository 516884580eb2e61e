// Saving long documents through the main window's document, page by page, beside tools that write
// the same pages in the same run. Every figure is the wall time of one run, with the peak memory of
// the process after it (the runs go from the shortest document to the longest, so a peak that
// does not grow says the memory is flat in the page count).
//   bench_save --tiff FILE.tif
//     FILE is saved over (give it a copy). Save after a change that leaves every page as stored
//     (the pages are copied as the file stores them) beside tiffcp -c g4 of the same file; then
//     every page decoded and encoded again (Convert to group 3 2D, and back to group 4) beside
//     tiffcp -c g3:2d and tiffcp -c g4.
//   bench_save --dcx FILE.tif
//     FILE (deleted afterwards, as Convert deletes the file it converts) written as DCX, beside
//     decoding and encoding each of its pages once as PCX in memory.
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
#include <cstdio>
#include <string>
#include <sys/resource.h>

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

// tiffcp of path into a scratch file with the compression given, as a whole process.
double tiffcpSeconds(const QString& path, const QString& compression) {
  const QString out = path + QStringLiteral(".tiffcp.tif");
  QElapsedTimer t;
  t.start();
  QProcess cp;
  // BigTIFF where the copy may pass 4 GB, as the program writes it.
  const bool big = QFileInfo(path).size() > (qint64(3) << 30);
  QStringList args{QStringLiteral("-c"), compression, path, out};
  if (big) args.prepend(QStringLiteral("-8"));
  cp.start(QStringLiteral("tiffcp"), args);
  cp.waitForFinished(-1);
  const double s = t.nsecsElapsed() / 1e9;
  if (cp.exitCode() != 0) std::fprintf(stderr, "tiffcp failed: %s\n", cp.readAllStandardError().constData());
  QFile::remove(out);
  return s;
}

frmImgClntForm* window() {
  frmImgClntForm* w = frmImgClnt.get();
  w->Show();
  QCoreApplication::processEvents();
  return w;
}

// Opens path in the main window; false (and said) when it did not open.
bool openInWindow(const QString& path) {
  img::forgetTiffChains();
  window()->fnOpenImgFile(path);
  if (ws::document().pageCount() < 1 || ws::document().state().path != path) {
    std::fprintf(stderr, "%s did not open\n", qPrintable(path));
    return false;
  }
  return true;
}

double convertSeconds(const QString& path, int16_t format, int32_t compression) {
  img::SaveOptions o = ws::document().state().saveOptions;
  o.format = format;
  o.tiffCompression = compression;
  QElapsedTimer t;
  t.start();
  if (!ws::document().convert(path, format, o, true)) std::fprintf(stderr, "the conversion failed\n");
  return t.nsecsElapsed() / 1e9;
}

void closeDocument() {
  bool ok = false;
  window()->fnCloseFile(true, ok);
}

int longTiff(const QString& path) {
  const std::string loadBefore = loadAverage();
  const double cpG4 = tiffcpSeconds(path, QStringLiteral("g4"));
  const double cpG3 = tiffcpSeconds(path, QStringLiteral("g3:2d"));
  if (!openInWindow(path)) return 1;
  const int pages = ws::document().pageCount();
  ws::document().markModified();
  QElapsedTimer t;
  t.start();
  if (!ws::document().save()) std::fprintf(stderr, "the save failed\n");
  const double unchanged = t.nsecsElapsed() / 1e9;
  const double unchangedPeak = peakMegabytes();
  const double toG3 = convertSeconds(path, img::kFormatTiff, img::kTiffG3_2D);
  const double toG4 = convertSeconds(path, img::kFormatTiff, img::kTiffG4);
  closeDocument();
  std::printf("load average                            %s before, %s after\n", loadBefore.c_str(), loadAverage().c_str());
  std::printf("pages                                   %d\n", pages);
  std::printf("tiffcp -c g4                            %.2f s\n", cpG4);
  std::printf("tiffcp -c g3:2d                         %.2f s\n", cpG3);
  std::printf("Save, every page as stored              %.2f s   %.2f x tiffcp -c g4 (goal < 1)   peak %.0f MB\n", unchanged,
              unchanged / cpG4, unchangedPeak);
  std::printf("Convert to group 3 2D, every page coded %.2f s   %.2f x tiffcp -c g3:2d (goal <= 1.5)\n", toG3, toG3 / cpG3);
  std::printf("Convert back to group 4, every page     %.2f s   %.2f x tiffcp -c g4 (goal <= 1.5)   peak %.0f MB\n", toG4,
              toG4 / cpG4, peakMegabytes());
  return 0;
}

int dcx(const QString& path) {
  const int32_t pages = img::filePageCount(path);
  QElapsedTimer t;
  t.start();
  std::size_t bytes = 0;
  for (int32_t p = 1; p <= pages; ++p) bytes += img::encodePcx(img::readFilePage(path, p).bitmap).size();
  const double once = t.nsecsElapsed() / 1e9;
  if (!openInWindow(path)) return 1;
  QString dcxPath = path;
  dcxPath.replace(QStringLiteral(".tif"), QStringLiteral(".dcx"));
  const double written = convertSeconds(dcxPath, img::kFormatDcx, -1);
  closeDocument();
  std::printf("pages                                   %d\n", pages);
  std::printf("each page decoded and coded as PCX once %.2f s   (%.1f MB)\n", once, bytes / 1048576.0);
  std::printf("Convert to DCX                          %.2f s   %.2f x (goal <= 1.5)   %.1f MB written, peak %.0f MB\n", written,
              written / once, QFile(dcxPath).size() / 1048576.0, peakMegabytes());
  QFile::remove(dcxPath);
  return 0;
}

int growth(int argc, char** argv) {
  std::printf("%-8s %10s %14s %10s\n", "pages", "seconds", "ms per page", "peak MB");
  for (int i = 2; i < argc; ++i) {
    const QString path = QString::fromLocal8Bit(argv[i]);
    if (!openInWindow(path)) return 1;
    const int pages = ws::document().pageCount();
    const double s = convertSeconds(path, img::kFormatTiff, img::kTiffG3_2D);
    closeDocument();
    std::printf("%-8d %10.2f %14.3f %10.0f\n", pages, s, s * 1000 / pages, peakMegabytes());
  }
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
