#pragma once
// What the main window does when it is first activated: it opens the file or the album that the
// program's command line names, or, on a first start without one, offers the file-type
// associations once.
#include <QString>
#include <QStringList>

namespace ws {

// What the program's arguments ask for: --help or --version (answered without a window), an option
// the program does not know (refused), or the files they name. "--" ends the options: every word
// after it is a file, one whose name begins with "-" too.
struct CommandLineWords {
  bool help = false;
  bool version = false;
  QString unknownOption;  // the first one, before "--"
  QStringList files;
};
CommandLineWords readCommandLine(const QStringList& arguments);

// The file the program's command line names (its one optional argument), read at the first
// activation, and the further files it named: the program opens one document at a time, and says
// which were not opened.
void setCommandLine(const QString& file, const QStringList& notOpened = {});
QString commandLine();

// Runs once per load of the window; later activations do nothing. A file that cannot be read is
// reported like any other failed open.
void firstActivation();

}  // namespace ws
