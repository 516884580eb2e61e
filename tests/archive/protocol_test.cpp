/*
 * Tests the archive protocol helpers: password scrambling, the exact bytes of each outgoing
 * message, the classifiers and parsers for login, request and archive replies, the input checks
 * for fields and ports, how a long reply is shortened for display, and how ReplyAssembler cuts a
 * byte stream into replies. Most tests are tables of cases run in a loop, with the input streamed
 * as the failure message. The assembler tests feed arrivals in order and draw replies with
 * takeReady after each feed and with takeQuiet once no more data is coming. Replies whose keyword
 * takes trailing fields come out only through takeQuiet.
 */
#include "archive/archive_protocol.h"
#include "archive/mod_encryption.h"
#include "archive/reply_assembler.h"

#include <gtest/gtest.h>

namespace {

using namespace arch;

// Decodes a hex literal into raw bytes, so expected scrambled output can be written as readable
// text in the tables.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// Fixed input and output pairs; comparing toHex of both sides makes a failure print readable bytes
// rather than raw characters.
TEST(PasswordScrambling, KnownVectors) {
  struct Case {
    QByteArray in, out;
  } cases[] = {
      {"", "X"},
      {"abc", hex("B39CFA28")},
  };
  for (const Case& c : cases) EXPECT_EQ(modEncryption::fnScramblePassword(c.in).toHex(), c.out.toHex()) << c.in.data();
}

// For each input the output is one byte longer, and two calls give equal bytes. The third input
// holds a high byte, a NUL and a comma, and is built with an explicit length of 3 so that the NUL
// is kept.
TEST(PasswordScrambling, IsOneByteLongerAndRepeatable) {
  for (const QByteArray& in : {QByteArray("a"), QByteArray("secret12"), QByteArray("\xff\x00,", 3)}) {
    const QByteArray out = modEncryption::fnScramblePassword(in);
    EXPECT_EQ(out.size(), in.size() + 1);
    EXPECT_EQ(out, modEncryption::fnScramblePassword(in));
  }
}

TEST(PasswordScrambling, OneCharacterOnlyTheFirstTwoPassesAct) {
  // s = "aX": pass 1 changes a(2), pass 2 changes a(1); passes 3 and 4 have empty ranges.
  const unsigned a1 = 'a', x = 'X';
  // Worked through: a1 = 97 and x = 88; 97 * 159 = 15423, which is 63 mod 256; 63 ^ 97 = 94, and
  // 94 ^ 88 = 6, so a2 = 6.
  const unsigned a2 = ((a1 * 159) % 256) ^ a1 ^ x;
  // (6 * 13) % 256 = 78; 78 ^ 6 = 72; 72 ^ 97 = 41. So b1 = 41, and the expected output is the two
  // bytes 41 and 6.
  const unsigned b1 = ((a2 * 13) % 256) ^ a2 ^ a1;
  const QByteArray out = modEncryption::fnScramblePassword("a");
  ASSERT_EQ(out.size(), 2);
  // Bytes are cast to unsigned char because QByteArray hands out plain char, which would make
  // values above 127 negative.
  EXPECT_EQ(static_cast<unsigned char>(out[0]), b1);
  EXPECT_EQ(static_cast<unsigned char>(out[1]), a2);
}

// Each message is a verb, a separator and comma-joined fields, with no terminator. The password is
// built with length 3 because a plain literal would stop at its NUL, and it is appended byte for
// byte. msgInit writes its flag as TRUE or FALSE and leaves empty fields as adjacent commas.
TEST(ArchiveMessages, ExactBytes) {
  const QByteArray zeroPwd("\x00,\x01", 3);
  struct Case {
    QByteArray got, want;
  } cases[] = {
      {msgLoginAttempt("JOE", zeroPwd), QByteArray("LOGIN ATTEMPT - JOE,") + zeroPwd},
      {msgReqIndexDetails(), "REQ INDEX DETAILS"},
      {msgPwdChg("JOE", "xy"), "PWD CHG - JOE,xy"},
      {msgInit("JOE", "A1", "P", "", true), "INIT - JOE,A1,P,,TRUE"},
      {msgInit("JOE", "", "", "Q", false), "INIT - JOE,,,Q,FALSE"},
      {msgAckPleaseProceed(), "ACK: PLEASE PROCEED"},
      {msgLogout("JOE"), "LOGOUT - JOE"},
      {msgUnlock("A1"), "UNLOCK - A1"},
      {msgArchHeader("REINDEX", "OLD", "NEW", "P1", "P2", 1234), "ARCH: OPS, INDICES, BYTES - REINDEX,OLD,NEW,P1,P2,1234"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ArchiveMessages, ServiceLoginPasswordGoesAsTypedOthersScrambled) {
  // The name and the password are both trimmed first. The service name shown here, once trimmed,
  // sends the password unscrambled; any other name sends the trimmed password scrambled.
  EXPECT_EQ(loginPassword(" telmux ", " pw "), "pw");
  EXPECT_EQ(loginPassword("JOE", " pw "), modEncryption::fnScramblePassword("pw"));
}

// Fixed replies must match whole, while replies with fields match on their prefix including the "
// - " separator. So a bare "LOGIN OK" and empty input are Unexpected, while "LOGIN INVALID
// PASSWORD" still counts as Invalid.
TEST(LoginReplies, ClassifiedInOrder) {
  struct Case {
    QByteArray reply;
    LoginReply want;
  } cases[] = {
      {"LOGIN OK - ACHVIEW", LoginReply::LoginOk},     {"LOGIN OK - ", LoginReply::LoginOk},
      {"INDEX DETAILS - a,1,b,2", LoginReply::IndexDetails}, {"LOGIN INVALID", LoginReply::Invalid},
      {"LOGIN INVALID PASSWORD", LoginReply::Invalid}, {"LOGIN EXIST", LoginReply::Exist},
      {"LOGIN OK", LoginReply::Unexpected},            {"", LoginReply::Unexpected},
  };
  for (const Case& c : cases) EXPECT_EQ(classifyLoginReply(c.reply), c.want) << c.reply.data();
}

// Rights come from the comma-separated list after the prefix. Each token is trimmed and
// upper-cased and must equal a right exactly, so "ACHVIEWX" grants nothing and an empty list
// grants neither right.
TEST(LoginReplies, RightsAreTrimmedUpperCasedTokens) {
  struct Case {
    QByteArray reply;
    bool view, update;
  } cases[] = {
      {"LOGIN OK - achview , achupd ", true, true},
      {"LOGIN OK - ", false, false},
      {"LOGIN OK - ACHUPD", false, true},
      {"LOGIN OK - OTHER,ACHVIEW", true, false},
      {"LOGIN OK - ACHVIEWX", false, false},
  };
  for (const Case& c : cases) {
    const Rights r = parseLoginRights(c.reply);
    EXPECT_EQ(r.view, c.view) << c.reply.data();
    EXPECT_EQ(r.update, c.update) << c.reply.data();
  }
}

// The text after the prefix is split into at most four fields, and the fourth keeps any later
// commas ("2,extra"). With four fields all are trimmed. With three or two fields the second
// caption keeps its blanks and the missing lengths are absent. One field or none leaves every
// value absent.
TEST(LoginReplies, IndexDetailsByFieldCount) {
  using O = std::optional<QString>;
  struct Case {
    QByteArray reply;
    O c1, l1, c2, l2;
  } cases[] = {
      {"INDEX DETAILS - Name , 20 , Date ,  8 ", "Name", "20", "Date", "8"},
      {"INDEX DETAILS - Name,20, Date ", "Name", "20", " Date ", std::nullopt},
      {"INDEX DETAILS - Name , Date ", "Name", std::nullopt, " Date ", std::nullopt},
      {"INDEX DETAILS - Name", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"INDEX DETAILS - ", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"INDEX DETAILS - a,1,b,2,extra", "a", "1", "b", "2,extra"},
  };
  for (const Case& c : cases) {
    const IndexDetails d = parseIndexDetails(c.reply);
    EXPECT_EQ(d.parm1Caption, c.c1) << c.reply.data();
    EXPECT_EQ(d.parm1MaxLen, c.l1) << c.reply.data();
    EXPECT_EQ(d.parm2Caption, c.c2) << c.reply.data();
    EXPECT_EQ(d.parm2MaxLen, c.l2) << c.reply.data();
  }
}

// Fixed replies need the exact text, so a trailing blank or full stop makes them Unexpected;
// replies with fields match by prefix. The archive confirm prompt is not a request reply and falls
// to Unexpected.
TEST(RequestReplies, ClassifiedInOrder) {
  struct Case {
    QByteArray reply;
    RequestReply want;
  } cases[] = {
      {"ACK: PATH NOT FOUND", RequestReply::NotFound},
      {"ACK: FILE NOT FOUND", RequestReply::NotFound},
      {"ACK: PATH NOT FOUND ", RequestReply::Unexpected},
      {"ACK: FILE LOCKED - MARY", RequestReply::FileLocked},
      {"ACK: NUM PATHS - 2:A,B,C", RequestReply::NumPaths},
      {"ACK: INDICES, BYTES - A,B,C,5", RequestReply::IndicesBytes},
      {"LOGOUT COMPLETED", RequestReply::LogoutCompleted},
      {"UNLOCK COMPLETED", RequestReply::UnlockCompleted},
      {"UNLOCK COMPLETED.", RequestReply::Unexpected},
      {"ARCH: PLEASE CONFIRM - A,B,C", RequestReply::Unexpected},
  };
  for (const Case& c : cases) EXPECT_EQ(classifyRequestReply(c.reply), c.want) << c.reply.data();
}

// Only the prefix, with a single blank after the dash, is stripped; the rest is returned as is,
// extra blanks included.
TEST(RequestReplies, LockHolderIsUntrimmed) { EXPECT_EQ(lockHolder("ACK: FILE LOCKED -  MARY "), " MARY "); }

// The count before the colon does not bound the result. The fields after the colon are taken three
// at a time and trimmed, and an incomplete last group or an empty last field is dropped. Text
// without a colon gives no records, and "9:" followed by three fields still gives one record.
TEST(RequestReplies, NumPathsRecords) {
  struct Case {
    QByteArray reply;
    std::vector<Keys> want;
  } cases[] = {
      {"ACK: NUM PATHS - 2:A1,P1,Q1,A2,P2,Q2", {{"A1", "P1", "Q1"}, {"A2", "P2", "Q2"}}},
      {"ACK: NUM PATHS - 9:A1,P1, Q1 ", {{"A1", "P1", "Q1"}}},
      {"ACK: NUM PATHS - 1:A1", {}},
      {"ACK: NUM PATHS - A1,P1,Q1", {}},
      {"ACK: NUM PATHS - 2:A1,P1,Q1,A2", {{"A1", "P1", "Q1"}}},
      {"ACK: NUM PATHS - 2:A1,P1,Q1,", {{"A1", "P1", "Q1"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseNumPaths(c.reply), c.want) << c.reply.data();
}

// A valid reply has exactly four fields. The second key keeps its blanks, while the byte count is
// trimmed and must be plain decimal digits within a limit that already rejects 2147483647.
// Negative, suffixed, empty and overflowing counts give no result, and so does a three-field
// reply.
TEST(RequestReplies, IndicesBytesFieldsAndCount) {
  struct Case {
    QByteArray reply;
    bool valid;
    Keys keys;
    int32_t n;
  } cases[] = {
      {"ACK: INDICES, BYTES - A1, P1 ,Q1, 42 ", true, {"A1", " P1 ", "Q1"}, 42},
      {"ACK: INDICES, BYTES - A1,P1,Q1,0", true, {"A1", "P1", "Q1"}, 0},
      {"ACK: INDICES, BYTES - A1,P1,Q1,-1", false, {}, 0},
      {"ACK: INDICES, BYTES - A1,P1,Q1,12x", false, {}, 0},
      {"ACK: INDICES, BYTES - A1,P1,Q1,", false, {}, 0},
      {"ACK: INDICES, BYTES - A1,P1,42", false, {}, 0},
      {"ACK: INDICES, BYTES - A1,P1,Q1,2147483647", false, {}, 0},
      {"ACK: INDICES, BYTES - A1,P1,Q1,99999999999999999999", false, {}, 0},
  };
  for (const Case& c : cases) {
    const auto r = parseIndicesBytes(c.reply);
    // ASSERT ends the test on a mismatch, so r is never dereferenced below when it holds no value.
    ASSERT_EQ(r.has_value(), c.valid) << c.reply.data();
    if (!r) continue;
    EXPECT_EQ(r->keys, c.keys);
    EXPECT_EQ(r->byteCount, c.n);
  }
}

// Archive replies are matched exactly, so a trailing blank gives Other. The confirm prompt's three
// keys keep the middle one untrimmed, and a prompt with two keys yields nothing.
TEST(ArchiveReplies, ClassifiedAndConfirmRead) {
  EXPECT_EQ(classifyArchiveReply("ARCH: PLEASE PROCEED"), ArchiveReply::PleaseProceed);
  EXPECT_EQ(classifyArchiveReply("ARCH: PLEASE PROCEED "), ArchiveReply::Other);
  EXPECT_EQ(classifyArchiveReply("ARCH: TRANSFER COMPLETED"), ArchiveReply::TransferCompleted);
  EXPECT_EQ(classifyArchiveReply("ARCH: PLEASE CONFIRM - A, P , Q "), ArchiveReply::PleaseConfirm);
  EXPECT_EQ(parseArchConfirm("ARCH: PLEASE CONFIRM - A, P , Q "), (Keys{"A", " P ", "Q"}));
  EXPECT_FALSE(parseArchConfirm("ARCH: PLEASE CONFIRM - A,P"));
}

// A field may not contain the comma that separates message fields, nor a tab or a NUL. A port is
// accepted only as plain digits from 1 to 65535, with no sign, blanks, letters or leading zeros.
TEST(InputRules, FieldsAndPorts) {
  EXPECT_TRUE(isFieldSafe("ABC 12"));
  EXPECT_FALSE(isFieldSafe("A,B"));
  EXPECT_FALSE(isFieldSafe(QStringLiteral("A\tB")));
  EXPECT_FALSE(isFieldSafe(QString(QChar(0))));
  struct Case {
    const char* text;
    bool ok;
  } ports[] = {{"1", true}, {"65535", true}, {"0", false}, {"65536", false}, {"", false},
               {"+80", false}, {"8 0", false}, {"80a", false}, {"000080", false}};
  for (const Case& c : ports) EXPECT_EQ(isValidPort(c.text), c.ok) << c.text;
}

// A reply as a message shows it: as it came while it is short; else its start and its length, so
// that the box fits on the screen however long the reply or however many its lines.
TEST(ShownReply, ALongReplyShowsItsStartAndItsLength) {
  // A reply exactly kShownReplyChars long is the longest one shown whole; one more byte brings the
  // ellipsis and the total length.
  const QByteArray z(arch::kShownReplyChars, 'Z');
  QByteArray lines;
  // A hundred CRLF-ended lines, so the cut comes from the line count. The six-line case, broken by
  // CR, LF and CRLF, is still shown whole, while this one stops at "L5" before its line break.
  for (int i = 0; i < 100; ++i) lines += "L" + QByteArray::number(i) + "\r\n";
  struct Case {
    const char* what;
    QByteArray reply;
    QString shown;
  } cases[] = {
      {"short", "HELLO", "HELLO"},
      {"as long as is shown", z, QString::fromLatin1(z)},
      {"one longer", z + "Y", QString::fromLatin1(z) + "...\r(" + QString::number(z.size() + 1) + " bytes in all)"},
      {"64 KB", QByteArray(65536, 'Z'), QString::fromLatin1(z) + "...\r(65536 bytes in all)"},
      {"six lines", "a\rb\nc\r\nd\re\nf", "a\rb\nc\r\nd\re\nf"},
      {"a hundred lines", lines, "L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5...\r(" + QString::number(lines.size()) + " bytes in all)"},
  };
  for (const Case& c : cases) EXPECT_EQ(arch::wireText(c.reply), c.shown) << c.what;
}

// ---- Reassembly ----------------------------------------------------------------------------------

std::vector<QByteArray> assemble(const std::vector<QByteArray>& arrivals, bool quietAtEnd = true) {
  // Replays arrivals through one assembler and drains every finished reply with takeReady after
  // each feed. With quietAtEnd, the end is treated as a quiet moment, so takeQuiet releases
  // whatever can be whole.
  ReplyAssembler a;
  std::vector<QByteArray> out;
  for (const QByteArray& b : arrivals) {
    a.feed(b);
    while (auto r = a.takeReady()) out.push_back(*r);
  }
  if (quietAtEnd)
    while (auto r = a.takeQuiet()) out.push_back(*r);
  return out;
}

// Replies are found by their keywords, not by separators. A keyword split across arrivals is
// joined, a second keyword in the same arrival starts a new reply, and text matching no keyword is
// one reply. A reply with incomplete fields, or a keyword only begun, yields nothing even at the
// end.
TEST(ReplyAssembly, SplitAndBackToBackReplies) {
  using V = std::vector<QByteArray>;
  struct Case {
    const char* name;
    V arrivals, want;
  } cases[] = {
      {"whole fixed reply", {"LOGOUT COMPLETED"}, {"LOGOUT COMPLETED"}},
      {"fixed reply split", {"LOGOUT COMP", "LETED"}, {"LOGOUT COMPLETED"}},
      {"split inside a keyword", {"ACK: IND", "ICES, BYTES - A,P,Q,", "12"}, {"ACK: INDICES, BYTES - A,P,Q,12"}},
      {"two replies back to back", {"LOGIN OK - ACHVIEWINDEX DETAILS - a,1,b,2"},
       {"LOGIN OK - ACHVIEW", "INDEX DETAILS - a,1,b,2"}},
      {"fixed reply then another", {"ARCH: PLEASE PROCEEDARCH: TRANSFER COMPLETED"},
       {"ARCH: PLEASE PROCEED", "ARCH: TRANSFER COMPLETED"}},
      {"trailing blank stays part of the reply", {"ACK: PATH NOT FOUND "}, {"ACK: PATH NOT FOUND "}},
      {"unknown text is one reply", {"HELLO", " WORLD"}, {"HELLO WORLD"}},
      {"fields not all there yet", {"ACK: INDICES, BYTES - A,P"}, {}},
      {"start of a keyword only", {"ARCH: PLEASE "}, {}},
      {"index details in pieces", {"INDEX DETAILS - Name , 2", "0 , Date , 1", "0 "}, {"INDEX DETAILS - Name , 20 , Date , 10 "}},
  };
  for (const Case& c : cases) EXPECT_EQ(assemble(c.arrivals), c.want) << c.name;
}

// A reply with trailing text never comes from takeReady, even after a later arrival completes it,
// because more text could still follow. takeQuiet hands it over and leaves the assembler empty.
TEST(ReplyAssembly, ReplyWithFieldsWaitsForQuiet) {
  ReplyAssembler a;
  a.feed("LOGIN OK - ACH");
  EXPECT_FALSE(a.takeReady());
  a.feed("VIEW");
  EXPECT_FALSE(a.takeReady());
  EXPECT_EQ(a.takeQuiet(), QByteArray("LOGIN OK - ACHVIEW"));
  EXPECT_TRUE(a.empty());
}

// A reply whose keyword is followed by text of any length asks for the longer quiet moment (more of
// it may still come, however whole it looks) and is whole after it, as at the end of the
// connection; a fixed reply's beginning and text that begins no reply ask for the usual moment. One
// that cannot be whole (a field cut off after its separator, a keyword begun) is still not a reply.
TEST(ReplyAssembly, AnOpenReplyAsksForALongerQuietAndACutOneIsNoReply) {
  struct Case {
    const char* text;
    bool longerQuiet;
    std::optional<QByteArray> reply;
  } cases[] = {{"LOGIN OK - ACHVIEW, ACH", true, QByteArray("LOGIN OK - ACHVIEW, ACH")},
               {"INDEX DETAILS - Name,20, Date ", true, QByteArray("INDEX DETAILS - Name,20, Date ")},
               {"INDEX DETAILS - Name,20,Date,1", true, QByteArray("INDEX DETAILS - Name,20,Date,1")},
               {"ACK: INDICES, BYTES - A,P,Q,12", true, QByteArray("ACK: INDICES, BYTES - A,P,Q,12")},
               {"ACK: FILE LOCKED - MA", true, QByteArray("ACK: FILE LOCKED - MA")},
               {"INDEX DETAILS - Name,20,", true, std::nullopt},
               {"ACK: INDICES, BYTES - A,P", true, std::nullopt},
               {"ARCH: PLEASE ", false, std::nullopt},
               {"LOGOUT COMPL", false, std::nullopt},
               {"HELLO", false, QByteArray("HELLO")}};
  // Each case uses a fresh assembler. Nothing is ready at once; holdsOpenReply tells whether the
  // longer quiet is asked for, and takeQuiet gives the reply or nothing.
  for (const Case& c : cases) {
    ReplyAssembler a;
    a.feed(c.text);
    EXPECT_FALSE(a.takeReady()) << c.text;
    EXPECT_EQ(a.holdsOpenReply(), c.longerQuiet) << c.text;
    EXPECT_EQ(a.takeQuiet(), c.reply) << c.text;
  }
}

// Text that forms no reply is handed on once it reaches kMaxReply bytes. takeReady gives exactly
// kMaxReply of the kMaxReply + 10 bytes, and the remaining 10 come out at quiet.
TEST(ReplyAssembly, OverlongTextIsHandedOnInPieces) {
  ReplyAssembler a;
  a.feed(QByteArray(ReplyAssembler::kMaxReply + 10, 'z'));
  const auto r = a.takeReady();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), ReplyAssembler::kMaxReply);
  EXPECT_EQ(a.takeQuiet()->size(), 10);
}

}  // namespace
