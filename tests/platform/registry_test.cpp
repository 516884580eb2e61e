/*
 * Exercises a file-backed version of the Win32 registry calls, whose store is the text file named
 * by SetRegistryFile. The fixture binds the store to a fresh file in a temporary folder before
 * each test. Calling SetRegistryFile again on the same path makes a fresh store read the file
 * back, which is how the tests check what was kept. The tests cover names that differ only in
 * case, error codes, buffer sizing, damaged or foreign files set aside once with a notice from
 * TakeStoreNotice, two processes writing at once, full disks, named pipes and paths that cannot be
 * written.
 */
#include "platform/registry/registry.h"
#include "tests/support/full_disk.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace plat::reg;

class RegistryTest : public ::testing::Test {
 protected:
  // Each test starts on a store file that does not exist yet. TearDown rebinds the store to a path
  // in the same folder that no test writes, so no store stays bound to this test's file after it
  // ends.
  void SetUp() override { SetRegistryFile(dir.file("registry").toStdString()); }
  void TearDown() override { SetRegistryFile(dir.file("unused").toStdString()); }

  // Writes a text value the way the program does: ANSI, byte count including the terminator.
  static long setText(HKEY key, const char* name, const std::string& text) {
    // For example, "1" is written as 2 bytes, and getText's size - 1 gives back the single
    // character.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                          static_cast<uint32_t>(text.size() + 1));
  }
  // Returns an empty string on any failure. When rc is given, it receives the open error if the
  // key is missing, otherwise the query result, so a caller can tell a missing value from an empty
  // one.
  static std::string getText(HKEY root, const char* sub, const char* name, long* rc = nullptr) {
    HKEY k = nullptr;
    long r = RegOpenKeyExA(root, sub, 0, KEY_ALL_ACCESS, &k);
    std::string out;
    if (r == ERROR_SUCCESS) {
      // A value longer than this buffer makes the query fail with ERROR_MORE_DATA, and getText
      // then returns an empty string.
      uint8_t buf[256];
      uint32_t size = sizeof buf, type = 0;
      r = RegQueryValueExA(k, name, nullptr, &type, buf, &size);
      // The reader takes the byte count minus one as the length of the text.
      if (r == ERROR_SUCCESS && size > 0) out.assign(reinterpret_cast<char*>(buf), size - 1);
      RegCloseKey(k);
    }
    if (rc) *rc = r;
    return out;
  }

  testsupport::TempDir dir;
};

TEST_F(RegistryTest, CreateSetQueryAndKeepAcrossReload) {
  HKEY k = nullptr;
  uint32_t disp = 0;
  // disp reports REG_CREATED_NEW_KEY because the fixture's store file starts empty; the
  // intermediate keys are created along the way.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane\\Lumivex", 0, "1", REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  EXPECT_EQ(setText(k, "FileAssoc", "1"), ERROR_SUCCESS);
  EXPECT_EQ(setText(k, "RemoteHost", "archive.local"), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);

  // Read back from the file by a fresh store; names compare without case.
  SetRegistryFile(dir.file("registry").toStdString());
  EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "software\\quorvane\\LUMIVEX", "fileassoc"), "1");
  EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane\\Lumivex", "RemoteHost"), "archive.local");
  // The parent keys exist too.
  HKEY parent = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane", 0, KEY_READ, &parent), ERROR_SUCCESS);
  RegCloseKey(parent);
  // Creating the same path a second time opens the existing key and reports it through disp,
  // whatever options are passed.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane\\Lumivex", 0, "1", 0, KEY_ALL_ACCESS, nullptr,
                            &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  RegCloseKey(k);
}

TEST_F(RegistryTest, MissingKeysAndValuesAndBadHandles) {
  long rc = 0;
  getText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", "x", &rc);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".kvt", 0, "1", 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  uint32_t size = 0;
  // Type and data may be null when only the size is asked for; a missing value still gives
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RegQueryValueExA(k, "missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
  // Once closed, the same handle value is refused by close and by writes alike.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(setText(k, "x", "y"), ERROR_INVALID_HANDLE);
  int notAKey = 0;
  // A pointer the store never handed out is refused too.
  EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(&notAKey), "x", nullptr, nullptr, nullptr, &size),
            ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, SmallBufferGivesMoreDataAndTheSizeNeeded) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "K", 0, "1", 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  // An empty name is the key's default value; the null name in the next query addresses the same
  // value.
  setText(k, "", "default value");
  uint32_t size = 4, type = 0;
  uint8_t buf[4];
  EXPECT_EQ(RegQueryValueExA(k, nullptr, nullptr, &type, buf, &size), ERROR_MORE_DATA);
  // "default value" is 13 characters, plus the terminator setText writes, giving 14; the needed
  // size is reported even though the call fails.
  EXPECT_EQ(size, 14u);
  size = 0;
  // With a null data pointer the call succeeds and only fills in type and size.
  EXPECT_EQ(RegQueryValueExA(k, "", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 14u);
  const uint32_t dword = 7;
  EXPECT_EQ(RegSetValueExA(k, "n", 0, REG_DWORD, reinterpret_cast<const uint8_t*>(&dword), 4), ERROR_SUCCESS);
  uint32_t back = 0;
  size = 4;
  // "N" finds the value stored as "n", because value names compare without case.
  EXPECT_EQ(RegQueryValueExA(k, "N", nullptr, &type, reinterpret_cast<uint8_t*>(&back), &size), ERROR_SUCCESS);
  EXPECT_EQ(back, 7u);
  EXPECT_EQ(type, REG_DWORD);
  RegCloseKey(k);
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
  HKEY k = nullptr;
  RegCreateKeyExA(HKEY_CLASSES_ROOT, "ImageLumivex.Application.1\\shell\\open", 0, "1", 0, KEY_ALL_ACCESS, nullptr,
                  &k, nullptr);
  setText(k, "v", "1");
  // Value names match without case here too. A second delete finds nothing and reports
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RegDeleteValueA(k, "V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(k, "V"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
  // A key with sub-keys stays.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "ImageLumivex.Application.1\\shell"), ERROR_ACCESS_DENIED);
  // Deleting the child first is what lets the parent go next.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "ImageLumivex.Application.1\\shell\\open"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "ImageLumivex.Application.1\\shell"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ADamagedStoreCostsOnlyItsDamagedLines) {
  {
    QFile f(dir.file("registry"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Key "A" with value "x" = "1\0", then garbage, then key "B" with value "y".
    f.write("LUMIVEX-REGISTRY 1\n"
            "K\tHKEY_LOCAL_MACHINE\t41\t\n"
            "V\t1\t78\t3100\n"
            "V\tnotanumber\t79\t00\n"
            "garbage line\n"
            "K\tHKEY_NOWHERE\t43\t\n"
            "V\t1\t7a\t3200\n"
            "K\tHKEY_LOCAL_MACHINE\t42\t\n"
            "V\t1\t79\t3300\n");
  }
  // The load drops the garbage line, the value line whose second field is not a number, and the
  // key under an unknown root together with its value; the keys before and after it still load.
  SetRegistryFile(dir.file("registry").toStdString());
  EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "A", "x"), "1");
  EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "B", "y"), "3");
  long rc = 0;
  // The dropped value line under "A" carries the same name field as "B"'s value, so its absence
  // shows the bad line was skipped rather than read some other way.
  getText(HKEY_LOCAL_MACHINE, "A", "y", &rc);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
}

// Key "A" with value "x" = "1", key "B" with value "y" = "3", in the store's own text.
const QByteArray kRecords = "K\tHKEY_LOCAL_MACHINE\t41\t\n"
                            "V\t1\t78\t3100\n"
                            "K\tHKEY_LOCAL_MACHINE\t42\t\n"
                            "V\t1\t79\t3300\n";

TEST_F(RegistryTest, AStoreWithAnUnexpectedHeaderKeepsItsValuesAndIsSetAsideOnce) {
  const struct {
    const char* what;
    QByteArray text;
    bool setAside;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBFLUMIVEX-REGISTRY 1\n" + kRecords, false},
      // An editor on another system may have saved it: every line end of every kind is a line end.
      {"CR LF line ends", QByteArray("LUMIVEX-REGISTRY 1\n" + kRecords).replace("\n", "\r\n"), false},
      {"CR LF and a byte-order mark", "\xEF\xBB\xBF" + QByteArray("LUMIVEX-REGISTRY 1\n" + kRecords).replace("\n", "\r\n"), false},
      {"lone CR line ends", QByteArray("LUMIVEX-REGISTRY 1\n" + kRecords).replace("\n", "\r"), false},
      {"mixed line ends, the last without one", "LUMIVEX-REGISTRY 1\r\n" + kRecords.chopped(1), false},
      {"newer version", "LUMIVEX-REGISTRY 2\n" + kRecords + "X\tsomething newer\n", true},
      {"damaged byte in the header", "LUMIVEX-REGISTRY\x01 1\n" + kRecords, true},
      {"header missing", kRecords, true},
      {"damaged line", "LUMIVEX-REGISTRY 1\n" + kRecords + "V\t1\t7a\tzz\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder, so the registry.damaged-* listing counts only this case's
    // copy.
    testsupport::TempDir here;
    const QString file = here.file("registry");
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.text);
    }
    SetRegistryFile(file.toStdString());
    EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "A", "x"), "1");
    EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "B", "y"), "3");
    const QStringList aside = QDir(here.path()).entryList({"registry.damaged-*"}, QDir::Files);
    // TakeStoreNotice hands over the pending message and clears it, as the empty second call below
    // shows.
    const std::string notice = TakeStoreNotice();
    if (!c.setAside) {
      EXPECT_TRUE(aside.isEmpty());
      EXPECT_EQ(notice, "");
      continue;
    }
    // A file that cannot be read cleanly is copied aside exactly once, and that copy's name
    // appears in the notice.
    ASSERT_EQ(aside.size(), 1);
    // The file as it was, byte for byte, and the store rewritten with what could be read.
    QFile kept(here.file(aside.front()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), c.text);
    EXPECT_NE(notice.find(aside.front().toStdString()), std::string::npos) << notice;
    EXPECT_EQ(TakeStoreNotice(), "");  // said once
    // Reloading the rewritten file must raise no new notice and make no second copy, which shows
    // the rewrite is in the current format.
    SetRegistryFile(file.toStdString());
    EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "B", "y"), "3");
    EXPECT_EQ(TakeStoreNotice(), "");  // the rewritten store is sound
    EXPECT_EQ(QDir(here.path()).entryList({"registry.damaged-*"}, QDir::Files).size(), 1);
  }
}

// An empty file holds nothing to lose: it is an empty store, neither set aside nor reported.
TEST_F(RegistryTest, AnEmptyStoreIsNotDamaged) {
  // Zero bytes, a lone line end and a lone byte-order mark all load as an empty store.
  for (const QByteArray& text : {QByteArray(), QByteArray("\n"), QByteArray("\xEF\xBB\xBF")}) {
    testsupport::TempDir here;
    const QString file = here.file("registry");
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(text);
    }
    SetRegistryFile(file.toStdString());
    // The key is absent, so getText returns the empty string.
    EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "A", "x"), "");
    EXPECT_EQ(TakeStoreNotice(), "");
    EXPECT_TRUE(QDir(here.path()).entryList({"registry.damaged-*"}, QDir::Files).isEmpty());
  }
}

TEST_F(RegistryTest, AChangeByAnotherCopyOfTheProgramIsKept) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "A", 0, "", 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(setText(k, "mine", "1"), ERROR_SUCCESS);
  // Another copy writes the file in between.
  {
    // Replaces the file behind the still-open handle k with content this store never wrote.
    QFile f(dir.file("registry"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("LUMIVEX-REGISTRY 1\n" + kRecords);
  }
  // Reading "B" shows the store took up the file's new content rather than keeping its earlier
  // view.
  EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "B", "y"), "3");
  // Writing through k still succeeds after the file was replaced, because key "A" is also in the
  // replacement content.
  EXPECT_EQ(setText(k, "later", "2"), ERROR_SUCCESS);
  RegCloseKey(k);
  SetRegistryFile(dir.file("registry").toStdString());
  // After a reload, "A" holds both the other copy's "x" and this copy's "later"; "mine" is not
  // checked.
  EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "A", "x"), "1");
  EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "A", "later"), "2");
  EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "B", "y"), "3");
}

// Run by the test below in a child process: writes values of its own into the shared store.
TEST_F(RegistryTest, ChildWritesValues) {
  // Set only by the parent test; in a normal run it is empty and this test skips.
  const QByteArray file = qgetenv("LUMIVEX_REGISTRY_CHILD");
  if (file.isEmpty()) GTEST_SKIP() << "only run as the child of the two-copies test";
  SetRegistryFile(file.toStdString());
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Shared", 0, "", 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  // The count of 40 must match the parent's check loop for child values.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(setText(k, ("child" + std::to_string(i)).c_str(), "c"), ERROR_SUCCESS);
  RegCloseKey(k);
}

TEST_F(RegistryTest, TwoCopiesWritingAtOnceLoseNothing) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LUMIVEX_REGISTRY_CHILD", dir.file("registry"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Shared", 0, "", 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  // Runs this same test binary again, filtered to the child test alone.
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RegistryTest.ChildWritesValues"});
  ASSERT_TRUE(child.waitForStarted());
  // This copy keeps writing while the other one runs, and once more after it ended.
  int written = 0;
  // waitForFinished(1) waits at most 1 ms and refreshes the child's state; the cap of 100000 ends
  // the loop even if the child never exits.
  while (child.state() != QProcess::NotRunning && written < 100000) {
    ASSERT_EQ(setText(k, ("parent" + std::to_string(written)).c_str(), "p"), ERROR_SUCCESS);
    ++written;
    child.waitForFinished(1);
  }
  // This final write comes after every child write. The post-increment counts it, so the check
  // loop covers it too.
  ASSERT_EQ(setText(k, ("parent" + std::to_string(written++)).c_str(), "p"), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(child.exitCode(), 0);
  // A fresh store reads the file, so every value from both processes must be on disk, not just in
  // memory.
  SetRegistryFile(dir.file("registry").toStdString());
  for (int i = 0; i < written; ++i)
    EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "Shared", ("parent" + std::to_string(i)).c_str()), "p") << i;
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "Shared", ("child" + std::to_string(i)).c_str()), "c") << i;
}

// A full disk costs no setting: the store keeps what it held, byte for byte, and what could not be
// stored is not taken for stored either.
TEST_F(RegistryTest, AFullDiskKeepsTheStoreAsItWas) {
  testsupport::FullDisk disk;
  const std::string file = disk.file("kvtLumivex/registry").toStdString();
  ASSERT_TRUE(QDir().mkpath(disk.file("kvtLumivex")));
  SetRegistryFile(file);
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane\\Lumivex", 0, "1", 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(setText(k, "RemoteHost", "archive.local"), ERROR_SUCCESS);
  ASSERT_EQ(setText(k, "FileAssoc", "1"), ERROR_SUCCESS);
  // Snapshot of the file before filling the disk; the end of the test compares against it byte for
  // byte.
  const QByteArray before = testsupport::fileBytes(QString::fromStdString(file));
  ASSERT_FALSE(before.isEmpty());
  disk.fill();

  // Any change that would need the file rewritten fails with ERROR_WRITE_FAULT: a new value here,
  // a deletion and a new key below.
  EXPECT_EQ(setText(k, "RemoteHost", "elsewhere"), ERROR_WRITE_FAULT);
  EXPECT_EQ(setText(k, "Added", "x"), ERROR_WRITE_FAULT);
  // The same value again needs no writing, so it costs nothing on a full disk either.
  EXPECT_EQ(setText(k, "FileAssoc", "1"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(k, "FileAssoc"), ERROR_WRITE_FAULT);
  HKEY created = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "New", 0, "1", 0, KEY_ALL_ACCESS, nullptr, &created, nullptr), ERROR_WRITE_FAULT);
  RegCloseKey(k);
  // This copy of the program goes on with what the file holds.
  long rc = 0;
  // The failed change of RemoteHost is not visible in memory either: the store still holds what
  // the file holds.
  EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane\\Lumivex", "RemoteHost"), "archive.local");
  EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane\\Lumivex", "FileAssoc"), "1");
  getText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane\\Lumivex", "Added", &rc);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
  getText(HKEY_CURRENT_USER, "New", "", &rc);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);

  disk.makeRoom();
  EXPECT_EQ(testsupport::fileBytes(QString::fromStdString(file)), before);
  // Hidden files are listed too, so a dot-named temporary left beside the store would show up
  // here.
  EXPECT_EQ(QDir(disk.file("kvtLumivex")).entryList(QDir::Files | QDir::Hidden), QStringList({"registry"}));
  SetRegistryFile(file);
  EXPECT_EQ(getText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane\\Lumivex", "RemoteHost"), "archive.local");
  // Rebinds the store away from the full disk before disk is destroyed at the end of this scope.
  SetRegistryFile(dir.file("unused").toStdString());
}

// A named pipe where the store should be is no store: the settings are the defaults at once, and
// nothing is written over the pipe. Should the store wait on the pipe after all, writers that come
// after a while let it go, and the test fails instead of hanging.
TEST_F(RegistryTest, ANamedPipeAsTheStoreGivesTheDefaultsWithoutWaiting) {
  const QString pipe = dir.file("registry-pipe");
  const QByteArray native = QFile::encodeName(pipe);
  ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::atomic<bool> waited{false};
  // The watchdog does nothing if the test ends within 10 seconds. Otherwise it records that the
  // store waited and keeps opening the pipe for writing, which releases a reader blocked in open.
  std::thread watchdog([&] {
    if (finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
    waited = true;
    do {
      // A non-blocking write open of a FIFO with no reader fails, so this succeeds only while the
      // store sits in open for reading.
      const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    } while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
  });

  SetRegistryFile(pipe.toStdString());
  long rc = 0;
  getText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane\\Lumivex", "FileAssoc", &rc);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
  HKEY k = nullptr;
  // Creating a key has nowhere to store it and fails at once, with no notice about damage.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane\\Lumivex", 0, "1", 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_WRITE_FAULT);
  EXPECT_EQ(TakeStoreNotice(), "");
  done.set_value();
  watchdog.join();
  EXPECT_FALSE(waited) << "the store waited on the named pipe";
  struct stat st {};
  // lstat shows the path is still a FIFO, not replaced by a regular file.
  ASSERT_EQ(::lstat(native.constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(RegistryTest, AStoreThatCannotBeWrittenReportsAndKeepsNothing) {
  // This folder does not exist and cannot be created under /proc, so every write to the store
  // fails.
  SetRegistryFile("/proc/no-such-place/registry");
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "X", 0, "1", 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_WRITE_FAULT);
  // On failure the output handle is left null.
  EXPECT_EQ(k, nullptr);
}

}  // namespace
