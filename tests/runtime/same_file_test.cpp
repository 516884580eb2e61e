// Two names are one file when they lead to one file, whatever their text: links of either kind, a
// folder reached through a link, "..", and names of a file not written yet.
#include "runtime/same_file.h"

#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class SameFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    testsupport::writeFileBytes(at("real/doc.tif"), "pages");
    testsupport::writeFileBytes(at("real/other.tif"), "pages");  // the same bytes, another file
    symlinkTo("doc.tif", "real/link.tif");
    symlinkTo("link.tif", "real/chain.tif");
    symlinkTo("real", "folder");
    symlinkTo("new.tif", "real/dangling.tif");
    ASSERT_EQ(::link(QFile::encodeName(at("real/doc.tif")).constData(), QFile::encodeName(at("real/second.tif")).constData()), 0);
  }
  QString at(const char* name) const { return dir.file(QString::fromLatin1(name)); }
  void symlinkTo(const char* target, const char* name) {
    ASSERT_EQ(::symlink(target, QFile::encodeName(at(name)).constData()), 0) << name;
  }

  testsupport::TempDir dir;
};

TEST_F(SameFileTest, NamesAreOneFileWhenTheyLeadToOne) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"real/doc.tif", "real/doc.tif", true},
      {"real/doc.tif", "real/link.tif", true},
      {"real/chain.tif", "real/doc.tif", true},
      {"real/second.tif", "real/doc.tif", true},
      {"folder/doc.tif", "real/doc.tif", true},
      {"real/../real/doc.tif", "folder/link.tif", true},
      {"real/other.tif", "real/doc.tif", false},
      // Names of a file not written yet: one place, or two.
      {"real/dangling.tif", "real/new.tif", true},
      {"folder/new.tif", "real/new.tif", true},
      {"real/dangling.tif", "real/newer.tif", false},
      {"real/new.tif", "real/doc.tif", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::sameFile(at(c.a), at(c.b)), c.same) << c.a << " and " << c.b;
    EXPECT_EQ(rt::sameFile(at(c.b), at(c.a)), c.same) << c.b << " and " << c.a;
  }
  EXPECT_FALSE(rt::sameFile(QString(), QString()));
  EXPECT_FALSE(rt::sameFile(at("real/doc.tif"), QString()));
  // A relative name is taken from the working folder.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(at("real")));
  EXPECT_TRUE(rt::sameFile(QStringLiteral("link.tif"), at("real/doc.tif")));
  QDir::setCurrent(before);
}

TEST_F(SameFileTest, WhereANameLeadsAndHowManyOtherNamesItsFileHas) {
  EXPECT_EQ(rt::whereNameLeads(at("folder/chain.tif")), QDir(at("real")).canonicalPath() + QStringLiteral("/doc.tif"));
  EXPECT_EQ(rt::whereNameLeads(at("folder/dangling.tif")), QDir(at("real")).canonicalPath() + QStringLiteral("/new.tif"));
  EXPECT_EQ(rt::otherNames(at("real/doc.tif")), 1);
  EXPECT_EQ(rt::otherNames(at("real/link.tif")), 1);  // the file the link leads to
  EXPECT_EQ(rt::otherNames(at("real/other.tif")), 0);
  EXPECT_EQ(rt::otherNames(at("real/new.tif")), 0);
  EXPECT_EQ(rt::otherNames(at("real")), 0);  // a folder is no file to save
  // A loop of links leads nowhere, and ends.
  symlinkTo("loop2.tif", "real/loop1.tif");
  symlinkTo("loop1.tif", "real/loop2.tif");
  EXPECT_FALSE(rt::sameFile(at("real/loop1.tif"), at("real/doc.tif")));
}

}  // namespace
