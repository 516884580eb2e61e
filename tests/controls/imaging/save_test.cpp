// Saves against the file system: read-only targets, kept permissions, and saves killed half-way.
#include "controls/imaging/codec.h"
#include "runtime/errors.h"
#include "runtime/replacing_file.h"
#include "tests/controls/imaging/fixtures.h"
#include "tests/support/pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <sys/stat.h>

namespace {

using imgtest::pattern;
using testsupport::TempDir;

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

img::SaveOptions optionsFor(int16_t format) {
  img::SaveOptions o;
  o.format = format;
  return o;
}

struct Target {
  const char* name;
  int16_t format;
  int pages;  // written over the file of one page
};
const Target kTargets[] = {
    {"a.tif", img::kFormatTiff, 1}, {"b.tif", img::kFormatTiffLzw, 1}, {"c.bmp", img::kFormatBmp, 1},
    {"d.png", img::kFormatPng, 1},  {"e.dcx", img::kFormatDcx, 2},      {"f.tif", img::kFormatTiff, 2},
};

// The target's pages written over its file, as a save of the document writes them.
void writeOver(const QString& path, const Target& t) {
  const std::vector<img::Bitmap> pages(static_cast<std::size_t>(t.pages), pattern(9, 7, 24));
  testsupport::writePages(path, pages, t.format);
}

TEST(Save, ReadOnlyTargetIsRefusedAndLeftAsItWas) {
  TempDir dir;
  for (const Target& t : kTargets) {
    SCOPED_TRACE(t.name);
    const QString path = dir.file(QString::fromLatin1(t.name));
    img::writeFile(path, pattern(8, 6, 24), optionsFor(t.format));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    const QByteArray before = bytesOf(path);
    try {
      writeOver(path, t);
      ADD_FAILURE() << "a read-only file was written";
    } catch (const rt::RuntimeError& e) {
      EXPECT_EQ(e.Number(), rt::kErrPermissionDenied);
      EXPECT_EQ(e.Description(), QStringLiteral("Permission denied: %1 is read-only").arg(path));
    }
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(modeOf(path), 0444u);
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), std::size(kTargets));
}

TEST(Save, ReplacedFileKeepsItsPermissions) {
  TempDir dir;
  for (const Target& t : kTargets) {
    SCOPED_TRACE(t.name);
    const QString path = dir.file(QString::fromLatin1(t.name));
    img::writeFile(path, pattern(8, 6, 24), optionsFor(t.format));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0604), 0);
    writeOver(path, t);
    EXPECT_EQ(img::filePageCount(path), t.pages);
    EXPECT_EQ(img::readFilePage(path, 1).bitmap.width(), 9);
    EXPECT_EQ(modeOf(path), 0604u);
  }
}

TEST(Save, FailureNamesTheDocumentNotItsTemporary) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("missing/doc.bmp"));
  try {
    img::writeFile(path, pattern(8, 6, 24), optionsFor(img::kFormatBmp));
    ADD_FAILURE() << "saved into a folder that does not exist";
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(e.Description(), QStringLiteral("Cannot write %1: the folder does not exist").arg(path));
  }
}

// ---- Killed saves -------------------------------------------------------------------------------

const char* kKilledSaveFolder = "LUMIVEX_KILLED_SAVE_FOLDER";

// Run by the test below in a child process: saves a large page over and over until it is killed.
// Only saves under way are remembered for the next start: a finished or failed save forgets its
// folder, so the list does not grow with every folder ever saved into.
TEST(Save, AFinishedOrFailedSaveLeavesNoFolderToSweep) {
  TempDir data;
  const QByteArray savedData = qgetenv("XDG_DATA_HOME");
  const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", savedData); });
  qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
  const auto listed = [&] {
    return QDirIterator(data.path(), {QStringLiteral("saves-under-way")}, QDir::Files, QDirIterator::Subdirectories).hasNext();
  };
  TempDir dir;
  for (const char* folder : {"a", "b", "c"}) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(folder)));
    img::writeFile(dir.file(QString::fromLatin1(folder) + QStringLiteral("/p.png")), pattern(8, 6, 24), optionsFor(img::kFormatPng));
    EXPECT_FALSE(listed()) << folder;
  }
  {
    // While a save is being written its folder is listed; given up, it is not.
    rt::ReplacingFile open(dir.file(QStringLiteral("a/q.png")));
    EXPECT_TRUE(listed());
  }
  EXPECT_FALSE(listed());
}

TEST(KilledSaveChild, SavesUntilKilled) {
  const QString folder = qEnvironmentVariable(kKilledSaveFolder);
  if (folder.isEmpty()) GTEST_SKIP() << "only run as the child of the killed-save test";
  const img::Bitmap page = pattern(1200, 1200, 24);
  for (int i = 0;; ++i) {
    const bool tiff = i % 2 == 0;
    img::writeFile(QDir(folder).filePath(tiff ? QStringLiteral("doc.tif") : QStringLiteral("doc.bmp")), page,
                   optionsFor(tiff ? img::kFormatTiff : img::kFormatBmp));
  }
}

QStringList filesIn(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  names.sort();
  return names;
}
std::string listOf(const QString& folder) { return filesIn(folder).join(QLatin1Char(' ')).toStdString(); }

// Kills a child that keeps saving into the folder while one of its temporaries is there; true when
// the kill left one behind.
bool killASave(const QString& folder, const QStringList& documents) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kKilledSaveFolder), folder);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=KilledSaveChild.*")});
  if (!child.waitForStarted()) return false;
  QElapsedTimer clock;
  clock.start();
  bool caught = false;
  while (!caught && child.state() == QProcess::Running && clock.elapsed() < 60000) {
    QStringList others = filesIn(folder);
    for (const QString& d : documents) others.removeAll(d);
    if (!others.isEmpty()) caught = true;
    else QThread::usleep(200);
  }
  child.kill();
  child.waitForFinished();
  QStringList left = filesIn(folder);
  for (const QString& d : documents) left.removeAll(d);
  return caught && !left.isEmpty();
}

TEST(KilledSave, LeavesNothingThatOutlivesTheNextSaveOrOpenInItsFolder) {
  TempDir dir;
  const QStringList documents = {"doc.bmp", "doc.tif"};
  img::writeFile(dir.file(QStringLiteral("doc.tif")), pattern(8, 6, 24), optionsFor(img::kFormatTiff));
  img::writeFile(dir.file(QStringLiteral("doc.bmp")), pattern(8, 6, 24), optionsFor(img::kFormatBmp));

  // The next save of another file in the folder clears the temporary.
  bool killed = false;
  for (int attempt = 0; attempt < 20 && !killed; ++attempt) killed = killASave(dir.path(), documents);
  ASSERT_TRUE(killed) << "no save was caught half-way";
  img::writeFile(dir.file(QStringLiteral("other.png")), pattern(8, 6, 24), optionsFor(img::kFormatPng));
  EXPECT_EQ(listOf(dir.path()), "doc.bmp doc.tif other.png");

  // So does opening a document there.
  killed = false;
  for (int attempt = 0; attempt < 20 && !killed; ++attempt) killed = killASave(dir.path(), documents + QStringList{"other.png"});
  ASSERT_TRUE(killed) << "no save was caught half-way";
  EXPECT_EQ(img::openDocumentFile(dir.file(QStringLiteral("other.png"))).pages, 1);
  EXPECT_EQ(listOf(dir.path()), "doc.bmp doc.tif other.png");

  // And the next start of the program, which sweeps the folders of the saves that were under way,
  // with nothing done in the folder meanwhile.
  TempDir data;
  const QByteArray savedData = qgetenv("XDG_DATA_HOME");
  const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", savedData); });
  qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
  killed = false;
  for (int attempt = 0; attempt < 20 && !killed; ++attempt) killed = killASave(dir.path(), documents + QStringList{"other.png"});
  ASSERT_TRUE(killed) << "no save was caught half-way";
  rt::sweepRememberedSaveFolders();
  EXPECT_EQ(listOf(dir.path()), "doc.bmp doc.tif other.png");
  // Swept, the folder is forgotten.
  EXPECT_FALSE(QDirIterator(data.path(), {QStringLiteral("saves-under-way")}, QDir::Files, QDirIterator::Subdirectories).hasNext());
}

}  // namespace
