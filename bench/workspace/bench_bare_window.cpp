// The least a Qt program does to show a main window: the floor under the program's own start-up.
// Shown at the size the program's main window takes, with a menu bar, a status bar and a title
// of its own (bench/workspace/startup.sh times both the same way).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"), &app, &QApplication::quit);
  window.setCentralWidget(new QLabel(QStringLiteral("A bare Qt main window")));
  window.statusBar()->showMessage(QStringLiteral("Ready"));
  const int width = argc > 2 ? std::atoi(argv[1]) : 800, height = argc > 2 ? std::atoi(argv[2]) : 600;
  window.resize(width, height);
  window.show();
  return app.exec();
}
