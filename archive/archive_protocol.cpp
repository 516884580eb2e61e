/*
 * Builds the client's messages to the request and archive servers and reads their replies, all as
 * Latin-1 bytes. Every outgoing message is a fixed prefix followed by comma-joined fields, and
 * every reply is classified by comparing it against the prefixes declared in the header, whole or
 * at its start. The field readers then split the text after that prefix at commas with cutField,
 * which consumes the text as it goes. No function keeps any state between calls.
 */
#include "archive/archive_protocol.h"

#include "archive/mod_encryption.h"

#include <QStringList>
#include <algorithm>

namespace arch {
namespace {

QByteArray wire(const QString& text) { return text.toLatin1(); }

// Fields follow the prefix directly and are separated by single commas, so msgInit("U", "A", "P1",
// "P2", true) gives "INIT - U,A,P1,P2,TRUE". A field that itself holds a comma would read back as
// two.
QByteArray joined(const char* prefix, std::initializer_list<QByteArray> fields) {
  QByteArray m(prefix);
  bool first = true;
  for (const QByteArray& f : fields) {
    if (!first) m += ',';
    m += f;
    first = false;
  }
  return m;
}

bool startsWith(const QByteArray& reply, const char* prefix) { return reply.startsWith(prefix); }

// The text after a prefix, as Latin-1.
QString rest(const QByteArray& reply, const char* prefix) {
  // The prefix is skipped by its length alone; callers test that the reply starts with it, except
  // lockHolder, which relies on the classification done before it.
  return QString::fromLatin1(reply.mid(static_cast<qsizetype>(qstrlen(prefix))));
}

// Cuts the next field off text at its first comma; false when there is no comma.
bool cutField(QString& text, QString* field) {
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  if (comma < 0) return false;
  *field = text.left(comma);
  text = text.mid(comma + 1);
  return true;
}

}  // namespace

QByteArray msgLoginAttempt(const QString& login, const QByteArray& password) {
  return joined("LOGIN ATTEMPT - ", {wire(login), password});
}
QByteArray msgReqIndexDetails() { return QByteArrayLiteral("REQ INDEX DETAILS"); }
QByteArray msgPwdChg(const QString& login, const QByteArray& scrambledPassword) {
  return joined("PWD CHG - ", {wire(login), scrambledPassword});
}
QByteArray msgInit(const QString& user, const QString& achId, const QString& parm1, const QString& parm2,
                   bool update) {
  return joined("INIT - ", {wire(user), wire(achId), wire(parm1), wire(parm2),
                            update ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE")});
}
QByteArray msgAckPleaseProceed() { return QByteArrayLiteral("ACK: PLEASE PROCEED"); }
QByteArray msgLogout(const QString& user) { return "LOGOUT - " + wire(user); }
QByteArray msgUnlock(const QString& achId) { return "UNLOCK - " + wire(achId); }

QByteArray msgArchHeader(const QString& operation, const QString& id1, const QString& id2, const QString& parm1,
                         const QString& parm2, int64_t byteCount) {
  return joined(kArchHeader,
                {wire(operation), wire(id1), wire(id2), wire(parm1), wire(parm2), QByteArray::number(byteCount)});
}

QByteArray loginPassword(const QString& login, const QString& password) {
  const QByteArray typed = wire(password.trimmed());
  // The login is compared trimmed and in upper case, so case and surrounding blanks do not matter;
  // only this login's password goes unscrambled.
  if (login.trimmed().toUpper() == QLatin1String("TELMUX")) return typed;
  return modEncryption::fnScramblePassword(typed);
}

LoginReply classifyLoginReply(const QByteArray& reply) {
  if (startsWith(reply, kLoginOk)) return LoginReply::LoginOk;
  if (startsWith(reply, kIndexDetails)) return LoginReply::IndexDetails;
  if (startsWith(reply, kLoginInvalid)) return LoginReply::Invalid;
  if (startsWith(reply, kLoginExist)) return LoginReply::Exist;
  return LoginReply::Unexpected;
}

Rights parseLoginRights(const QByteArray& reply) {
  Rights r;
  // Tokens are compared in upper case; unknown tokens are ignored and a repeated one changes
  // nothing.
  const QString list = rest(reply, kLoginOk).trimmed().toUpper();
  if (list.isEmpty()) return r;
  for (const QString& token : list.split(QLatin1Char(','))) {
    const QString t = token.trimmed();
    if (t == QLatin1String("ACHVIEW")) r.view = true;
    if (t == QLatin1String("ACHUPD")) r.update = true;
  }
  return r;
}

IndexDetails parseIndexDetails(const QByteArray& reply) {
  IndexDetails d;
  QString text = rest(reply, kIndexDetails);
  QString field;
  if (!cutField(text, &field)) return d;
  d.parm1Caption = field.trimmed();
  // Without a third field the second is caption 2, as it stands; maximum length 1 keeps its value.
  if (cutField(text, &field)) {
    d.parm1MaxLen = field.trimmed();
    if (cutField(text, &field)) {
      d.parm2Caption = field.trimmed();
      d.parm2MaxLen = text.trimmed();
      return d;
    }
  }
  d.parm2Caption = text;
  return d;
}

bool isPwdChgCompleted(const QByteArray& reply) { return startsWith(reply, kPwdChgCompleted); }

RequestReply classifyRequestReply(const QByteArray& reply) {
  // The two not-found replies must match exactly, while the locked, paths and indices replies only
  // need to start with their prefix.
  if (reply == kAckPathNotFound || reply == kAckFileNotFound) return RequestReply::NotFound;
  if (startsWith(reply, kAckFileLocked)) return RequestReply::FileLocked;
  if (startsWith(reply, kAckNumPaths)) return RequestReply::NumPaths;
  if (startsWith(reply, kAckIndicesBytes)) return RequestReply::IndicesBytes;
  if (reply == kLogoutCompleted) return RequestReply::LogoutCompleted;
  if (reply == kUnlockCompleted) return RequestReply::UnlockCompleted;
  return RequestReply::Unexpected;
}

QString lockHolder(const QByteArray& reply) { return rest(reply, kAckFileLocked); }

std::vector<Keys> parseNumPaths(const QByteArray& reply) {
  std::vector<Keys> records;
  QString text = rest(reply, kAckNumPaths);
  // The count before the colon is skipped; without a colon the list is empty.
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon < 0) return records;
  text = text.mid(colon + 1);
  for (;;) {
    Keys k;
    // For "3:A,P,Q,B,R,S" the loop takes A,P,Q (Q cut at a comma), then B,R with S taken as the
    // trimmed rest. A trailing "A,P" lacking its second comma is dropped. Only the last Parm2 is
    // trimmed.
    if (!cutField(text, &k.achId) || !cutField(text, &k.parm1)) break;
    if (cutField(text, &k.parm2)) {
      records.push_back(k);
      continue;
    }
    k.parm2 = text.trimmed();
    records.push_back(k);
    break;
  }
  return records;
}

std::optional<IndicesBytes> parseIndicesBytes(const QByteArray& reply) {
  if (!startsWith(reply, kAckIndicesBytes)) return std::nullopt;
  QString text = rest(reply, kAckIndicesBytes);
  IndicesBytes r;
  if (!cutField(text, &r.keys.achId) || !cutField(text, &r.keys.parm1) || !cutField(text, &r.keys.parm2))
    return std::nullopt;
  const QString n = text.trimmed();
  if (n.isEmpty()) return std::nullopt;
  // The digit test rejects signs, blanks and points that toLongLong would otherwise accept or
  // mis-read.
  for (QChar c : n)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const qint64 value = n.toLongLong(&ok);
  // N + 1 bytes must still be counted in 32 bits.
  if (!ok || value < 0 || value >= INT32_MAX) return std::nullopt;
  r.byteCount = static_cast<int32_t>(value);
  return r;
}

ArchiveReply classifyArchiveReply(const QByteArray& reply) {
  if (reply == kArchPleaseProceed) return ArchiveReply::PleaseProceed;
  if (startsWith(reply, kArchPleaseConfirm)) return ArchiveReply::PleaseConfirm;
  if (reply == kArchTransferCompleted) return ArchiveReply::TransferCompleted;
  return ArchiveReply::Other;
}

std::optional<Keys> parseArchConfirm(const QByteArray& reply) {
  if (!startsWith(reply, kArchPleaseConfirm)) return std::nullopt;
  QString text = rest(reply, kArchPleaseConfirm);
  Keys k;
  if (!cutField(text, &k.achId) || !cutField(text, &k.parm1)) return std::nullopt;
  k.parm2 = text.trimmed();
  return k;
}

bool isFieldSafe(const QString& text) {
  for (QChar c : text)
    if (c == QLatin1Char(',') || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

bool isValidPort(const QString& text) {
  // At most five digits keeps toInt within range; "0" and "65536" still fail the range test.
  if (text.isEmpty() || text.size() > 5) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  const int port = text.toInt();
  return port >= 1 && port <= 65535;
}

QString wireText(const QByteArray& bytes) {
  // The text is cut at 80 bytes or at the sixth line end, whichever comes first; a CR LF pair
  // counts once because the LF is skipped after a CR. The suffix is added only when something was
  // cut.
  qsizetype keep = std::min(bytes.size(), kShownReplyChars);
  int lines = 1;
  for (qsizetype i = 0; i < keep; ++i) {
    // A line ends at CR, at LF, or at the two together; the text is cut where its end begins.
    if (bytes[i] == '\r' || (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))) {
      if (++lines > kShownReplyLines) {
        keep = i;
        break;
      }
    }
  }
  if (keep == bytes.size()) return QString::fromLatin1(bytes);
  return QString::fromLatin1(bytes.left(keep)) + QStringLiteral("...\r(%1 bytes in all)").arg(bytes.size());
}

}  // namespace arch
