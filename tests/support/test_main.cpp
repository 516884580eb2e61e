// Shared main of every suite: a QApplication on the offscreen platform, so widgets, painting, the
// clipboard and modal loops work without a display.
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <optional>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // What the program keeps for its user (settings, working folder, desktop files, dialog history)
  // goes to a home of this run's own, removed when it ends: a run leaves nothing in the user's
  // home. A suite started by another one as its child shares its parent's, which the parent may
  // have pointed elsewhere on purpose. Caches stay where they are, so fonts are not indexed anew.
  std::optional<testsupport::TempDir> home;
  if (qEnvironmentVariableIsEmpty("LUMIVEX_TEST_HOME")) {
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME")) qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir::homePath() + "/.cache"));
    home.emplace();
    const QByteArray path = QFile::encodeName(home->path());
    qputenv("LUMIVEX_TEST_HOME", path);
    qputenv("HOME", path);
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CONFIG_HOME", path + "/.config");
  }
  ::testing::InitGoogleTest(&argc, argv);
#if defined(__SANITIZE_ADDRESS__)
  // The scanner library unloads its backend when it closes; kept loaded, what the backend leaks is
  // named in a leak report and can be told apart from the program's own leaks.
  dlopen(LUMIVEX_SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
#endif
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
