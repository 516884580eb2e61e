// The files of the desktop's file-type mechanism that the program writes: the desktop entry, and
// the user's mimeapps.list, which others write too and which is read as it comes.
#include "workspace/settings/ext_assoc.h"

#include "tests/support/full_disk.h"

#include <QDir>
#include <QScopeGuard>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>

namespace {

// The desktop's data and configuration folders in a folder of the test's, and no database tool
// started on them, for as long as it lives.
class DesktopHomes {
 public:
  explicit DesktopHomes(const QString& folder)
      : data_(qgetenv("XDG_DATA_HOME")),
        config_(qgetenv("XDG_CONFIG_HOME")),
        update_(std::exchange(extAssoc::databaseUpdate(), [](const char*, const QString&) {})) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
  }
  ~DesktopHomes() {
    qputenv("XDG_DATA_HOME", data_);
    qputenv("XDG_CONFIG_HOME", config_);
    extAssoc::databaseUpdate() = update_;
  }

 private:
  QByteArray data_, config_;
  extAssoc::DatabaseUpdate update_;
};

// Each file the program writes for the desktop keeps what it held when the disk is full, and is
// written whole once there is room again.
TEST(DesktopFiles, AFullDiskLeavesEachAsItWas) {
  struct Case {
    const char* name;
    QString path;
    std::function<bool()> write;
  } cases[] = {
      {"album type", QStringLiteral("data/mime/packages/kvtLumivex.xml"), [] { return extAssoc::writeAlbumType(); }},
      {"user's entry", QStringLiteral("data/applications/kvtLumivex-user.desktop"),
       [] { return extAssoc::writeUserEntry(QStringLiteral("/opt/lumivex/kvtLumivex")); }},
      {"default applications", QStringLiteral("config/mimeapps.list"), [] { return extAssoc::setDefaultApplication({"image/png"}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FullDisk disk;
    const DesktopHomes homes(disk.path());
    const QString file = disk.file(c.path);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    testsupport::writeFileBytes(file, "[Default Applications]\nimage/bmp=other.desktop\n");
    const QByteArray before = testsupport::fileBytes(file);
    disk.fill();
    EXPECT_FALSE(c.write());
    disk.makeRoom();
    EXPECT_EQ(testsupport::fileBytes(file), before);
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
    EXPECT_TRUE(c.write());
    EXPECT_NE(testsupport::fileBytes(file), before);
  }
}

// mimeapps.list holds the user's choices for every other type: one that cannot be read as a file is
// not replaced by the program's lines alone, nor waited on when it is a named pipe.
TEST(DesktopFiles, ADefaultApplicationsListThatCannotBeReadIsLeftAlone) {
  testsupport::TempDir dir;
  const DesktopHomes homes(dir.path());
  ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("config"))));
  const QByteArray list = QFile::encodeName(dir.file(QStringLiteral("config/mimeapps.list")));
  ASSERT_EQ(::mkfifo(list.constData(), 0600), 0);
  EXPECT_FALSE(extAssoc::setDefaultApplication({"image/png"}));
  struct stat st {};
  ASSERT_EQ(::lstat(list.constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(DesktopEntry, ReservedCharactersOfTheProgramPathAreEscaped) {
  const QString text = QString::fromUtf8(extAssoc::desktopEntry(QStringLiteral("/opt/my $app \"x\"/kvtLumivex")));
  EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/my \\\\$app \\\\\"x\\\\\"/kvtLumivex\" %f\n"))) << text.toStdString();
}

TEST(MimeAppsList, DefaultsAreAddedToTheirSectionOrANewOne) {
  EXPECT_EQ(extAssoc::withDefaults(QByteArray(), {"image/png"}), QByteArray("[Default Applications]\nimage/png=kvtLumivex-user.desktop\n"));
  EXPECT_EQ(extAssoc::withDefaults("[Added Associations]\na/b=x.desktop;\n", {"image/png", "image/bmp"}),
            QByteArray("[Added Associations]\na/b=x.desktop;\n\n[Default Applications]\nimage/png=kvtLumivex-user.desktop\n"
                       "image/bmp=kvtLumivex-user.desktop\n"));
  EXPECT_EQ(extAssoc::withDefaults("[Default Applications]\nimage/bmp=v.desktop\n\n[Other]\nk=v\n", {"image/bmp", "image/png"}),
            QByteArray("[Default Applications]\nimage/bmp=kvtLumivex-user.desktop\nimage/png=kvtLumivex-user.desktop\n\n[Other]\nk=v\n"));
}
TEST(MimeAppsList, ForeignTextIsKeptAsItStands) {
  struct Case {
    const char* name;
    QByteArray in, out;
  } cases[] = {
      {"no newline at the end", "[Default Applications]\nimage/png=v.desktop", "[Default Applications]\nimage/png=kvtLumivex-user.desktop\n"},
      {"lines without a key", "[Default Applications]\n=\nnonsense\n", "[Default Applications]\n=\nnonsense\nimage/png=kvtLumivex-user.desktop\n"},
      {"a section name unclosed", "[Default Applications\nimage/png=v.desktop\n",
       "[Default Applications\nimage/png=v.desktop\n\n[Default Applications]\nimage/png=kvtLumivex-user.desktop\n"},
      {"a prefix of the type is another type", "[Default Applications]\nimage/pngx=v.desktop\n",
       "[Default Applications]\nimage/pngx=v.desktop\nimage/png=kvtLumivex-user.desktop\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(extAssoc::withDefaults(c.in, {"image/png"}), c.out) << c.name;
  // Bytes that are not text, a zero among them, go through untouched.
  static const char raw[] = "[Default Applications]\n\xff\x00\x01=\x80\n";
  const QByteArray in(raw, sizeof(raw) - 1);
  EXPECT_EQ(extAssoc::withDefaults(in, {"image/png"}), in + "image/png=kvtLumivex-user.desktop\n");
}

}  // namespace
