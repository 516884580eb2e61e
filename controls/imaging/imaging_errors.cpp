#include "controls/imaging/imaging_errors.h"

#include "platform/text/native_path.h"
#include "runtime/errors.h"

namespace img {

namespace {
thread_local QString tDocument;
}

// A file name kept byte for byte shows its stray bytes as replacement characters. A file refused
// while it is read (what it is, or what is damaged in it) is named, whichever reader refused it.
void fail(int number, const QString& text) {
  QString t = text;
  if ((number == kErrUnsupported || number == kErrDamaged) && !tDocument.isEmpty() && !t.contains(tDocument) &&
      !t.contains(plat::displayPath(tDocument)))
    t += QStringLiteral(": ") + tDocument;
  throw rt::RuntimeError(number, plat::displayPath(t), QString::fromLatin1(kErrorSource));
}

DocumentScope::DocumentScope(const QString& path) : previous_(tDocument) { tDocument = path; }
DocumentScope::~DocumentScope() { tDocument = previous_; }
QString currentDocument() { return tDocument; }

void failDamaged(const QString& format, const QString& why, const QString& detail) {
  QString text = tDocument.isEmpty() ? QStringLiteral("The %1 file is damaged: %2").arg(format, why)
                                     : QStringLiteral("The %1 file %2 is damaged: %3").arg(format, tDocument, why);
  if (!detail.isEmpty()) text += QStringLiteral(" (%1)").arg(detail);
  fail(kErrDamaged, text);
}

}  // namespace img
