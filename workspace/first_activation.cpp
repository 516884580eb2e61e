/*
 * Splits the program's arguments into options and files, keeps the named file and the files not
 * opened in function-local statics until the main window is first activated, and then acts on them
 * once. A name ending in .KVT (in any case) opens an album, any other name opens a document, and
 * no name offers the file associations. setCommandLine must run before firstActivation for its
 * file to be seen.
 */
#include "workspace/first_activation.h"

#include "runtime/errors.h"
#include "runtime/message_boxes.h"
#include "workspace/document/document_session.h"
#include "workspace/mod_vars.h"
#include "workspace/settings/mod_registry.h"
#include "workspace/window_openers.h"

using namespace modVars;

namespace ws {

namespace {

QString& commandLineText() {
  static QString text;
  return text;
}

QStringList& filesNotOpened() {
  static QStringList files;
  return files;
}

}  // namespace

// A lone "-" is a file because an option needs more than one character, and only the first unknown
// option is kept: ["-x", "-y", "a"] gives unknownOption "-x" and files ["a"].
CommandLineWords readCommandLine(const QStringList& arguments) {
  CommandLineWords w;
  bool options = true;
  for (const QString& a : arguments) {
    if (options && a == QLatin1String("--")) {
      options = false;
    } else if (options && a == QLatin1String("--help")) {
      w.help = true;
    } else if (options && a == QLatin1String("--version")) {
      w.version = true;
    } else if (options && a.size() > 1 && a.startsWith(QLatin1Char('-'))) {
      if (w.unknownOption.isEmpty()) w.unknownOption = a;
    } else {
      w.files << a;
    }
  }
  return w;
}

void setCommandLine(const QString& file, const QStringList& notOpened) {
  commandLineText() = file;
  filesNotOpened() = notOpened;
}
QString commandLine() { return commandLineText(); }

void firstActivation() {
  // The flag is set before any dialog or open runs, so an activation that arrives meanwhile also
  // returns at once.
  if (gblnActivated) return;
  gblnActivated = true;
  const QString command = commandLine().trimmed();
  if (command.isEmpty()) {
    // Recorded as offered only when the dialog was there to be shown.
    if (!modRegistry::fnFileAssocOffered() && openWindow(QStringLiteral("frmExtAssoc"))) modRegistry::fnSetFileAssocOffered();
  } else if (command.right(4).toUpper() == QStringLiteral(".KVT")) {
    openWindow(QStringLiteral("frmAlbum"), {command});
  } else {
    // A failed open is shown here rather than passed on, so the notice about files not opened
    // below still appears.
    try {
      document().open(command);
    } catch (const rt::RuntimeError& e) {
      rt::ShowError(e.Description());
    }
  }
  if (!filesNotOpened().isEmpty())
    rt::ShowInformation(QStringLiteral("One file is opened at a time. These files were not opened:") + QLatin1Char('\r') +
                        filesNotOpened().join(QLatin1Char('\r')));
}

}  // namespace ws
