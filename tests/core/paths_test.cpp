// A file is the one its path named at open: a later chdir, a symlink in the
// path or at its end, or a second hard link never make a relocation, an
// abort or a reader's sync act on another directory entry.  Each case keeps
// an unrelated file where the wrong directory entry would be, and checks it
// is untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zarvo.h>

#include <string>
#include <vector>

#include "core_testing.h"
#include "paths_fixture.h"

namespace zvtest {
namespace {

const std::vector<unsigned char> kUnrelated = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(dir.file("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("b").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileBytes(dir.file("b/data.zv"), kUnrelated));
  }
  bool UnrelatedIntact() const { return ReadFileBytes(dir.file("b/data.zv")) == kUnrelated; }

  TempDir dir;
  ScopedWorkingDirectory restore_cwd;
};

// Opened by a relative name, then the working directory moves where another
// file of that name lives: the rewritten file replaces the real one.
TEST_F(PathsTest, RelocationAfterChdirRewritesTheFileOpened) {
  MakeRecordFile(dir.file("a/data.zv"));
  ASSERT_EQ(::chdir(dir.file("a").c_str()), 0);
  int id = -1;
  ASSERT_EQ(zv__open("data.zv", ZV_WRITE, nullptr, &id), ZV_NOERR);
  ASSERT_EQ(::chdir(dir.file("b").c_str()), 0);
  EXPECT_EQ(RelocateAdding(id, "v1"), 0);
  EXPECT_EQ(zvclose(id), 0);
  EXPECT_TRUE(UnrelatedIntact()) << "an unrelated file was replaced";
  EXPECT_EQ(VariablesOf(dir.file("a/data.zv")), 2) << "the file opened kept its old schema";
}

TEST_F(PathsTest, AbortOfANewFileAfterChdirRemovesOnlyIt) {
  ASSERT_EQ(::chdir(dir.file("a").c_str()), 0);
  int id = -1;
  ASSERT_EQ(zv__create("data.zv", ZV_CLOBBER, 0, nullptr, &id), ZV_NOERR);
  ASSERT_EQ(::chdir(dir.file("b").c_str()), 0);
  EXPECT_EQ(zvabort(id), 0);
  EXPECT_TRUE(UnrelatedIntact()) << "an unrelated file was removed";
  EXPECT_FALSE(PathExists(dir.file("a/data.zv"))) << "the aborted new file is left";
}

// A reader's sync looks for a relocated file in the directory it opened in,
// not in the working directory of the moment.
TEST_F(PathsTest, ReaderSyncAfterChdirStaysWithItsFile) {
  MakeRecordFile(dir.file("a/data.zv"));
  ASSERT_EQ(::unlink(dir.file("b/data.zv").c_str()), 0);
  MakeRecordFile(dir.file("b/data.zv"), 5);  // another zarvo file under the same name
  ASSERT_EQ(::chdir(dir.file("a").c_str()), 0);
  int reader = -1;
  ASSERT_EQ(zv__open("data.zv", ZV_NOWRITE, nullptr, &reader), ZV_NOERR);
  ASSERT_EQ(::chdir(dir.file("b").c_str()), 0);
  int writer = -1;
  ASSERT_EQ(zv__open(dir.file("a/data.zv").c_str(), ZV_WRITE, nullptr, &writer), ZV_NOERR);
  ASSERT_EQ(RelocateAdding(writer, "v1"), 0);
  ASSERT_EQ(zvclose(writer), 0);
  ASSERT_EQ(zvsync(reader), 0);
  int nvars = -1;
  long records = -1;
  zvinquire(reader, nullptr, &nvars, nullptr, nullptr);
  zvdiminq(reader, 0, nullptr, &records);
  EXPECT_EQ(nvars, 2) << "the reader did not follow its own file";
  EXPECT_EQ(records, 1) << "the reader followed the working directory's file";
  zvclose(reader);
}

// Opened through a symlink in another directory, a reader's sync looks for
// a relocated file where the link's target is, not where the link is.
TEST_F(PathsTest, ReaderSyncThroughALinkFollowsTheTargetsDirectory) {
  MakeRecordFile(dir.file("a/data.zv"));
  ASSERT_EQ(::unlink(dir.file("b/data.zv").c_str()), 0);
  ASSERT_EQ(::symlink("../a/data.zv", dir.file("b/data.zv").c_str()), 0);
  int reader = -1;
  ASSERT_EQ(zv__open(dir.file("b/data.zv").c_str(), ZV_NOWRITE, nullptr, &reader), ZV_NOERR);
  int writer = -1;
  ASSERT_EQ(zv__open(dir.file("a/data.zv").c_str(), ZV_WRITE, nullptr, &writer), ZV_NOERR);
  ASSERT_EQ(RelocateAdding(writer, "v1"), 0);
  ASSERT_EQ(zvclose(writer), 0);
  ASSERT_EQ(zvsync(reader), 0);
  int nvars = -1;
  zvinquire(reader, nullptr, &nvars, nullptr, nullptr);
  EXPECT_EQ(nvars, 2) << "the reader did not follow the relocated target";
  zvclose(reader);
}

// A symlink in the directory part of the path is resolved at open: pointing
// it elsewhere later changes nothing for the open file.
TEST_F(PathsTest, RelocationAfterADirectoryLinkMovesRewritesTheFileOpened) {
  MakeRecordFile(dir.file("a/data.zv"));
  ASSERT_EQ(::symlink("a", dir.file("here").c_str()), 0);
  int id = -1;
  ASSERT_EQ(zv__open(dir.file("here/data.zv").c_str(), ZV_WRITE, nullptr, &id), ZV_NOERR);
  ASSERT_EQ(::unlink(dir.file("here").c_str()), 0);
  ASSERT_EQ(::symlink("b", dir.file("here").c_str()), 0);
  EXPECT_EQ(RelocateAdding(id, "v1"), 0);
  EXPECT_EQ(zvclose(id), 0);
  EXPECT_TRUE(UnrelatedIntact());
  EXPECT_EQ(VariablesOf(dir.file("a/data.zv")), 2);
}

// Through a symlink (or a chain of them, relative or absolute) a relocation
// rewrites the final target and keeps every link; the target stays locked
// by the writer, whatever name a second writer uses.
TEST_F(PathsTest, RelocationThroughSymlinksRewritesTheTargetAndKeepsTheLinks) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> links;  // name -> target
    std::string open_as;
  };
  const std::string absolute_target = dir.file("a/data.zv");
  const std::vector<Case> cases = {
      {"relative link", {{"link.zv", "a/data.zv"}}, "link.zv"},
      {"absolute link", {{"link.zv", absolute_target}}, "link.zv"},
      {"chain of links", {{"b/hop.zv", "../a/data.zv"}, {"link.zv", "b/hop.zv"}}, "link.zv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MakeRecordFile(absolute_target);
    for (const auto& link : c.links) {
      ::unlink(dir.file(link.first).c_str());
      ASSERT_EQ(::symlink(link.second.c_str(), dir.file(link.first).c_str()), 0);
    }
    int id = -1;
    ASSERT_EQ(zv__open(dir.file(c.open_as).c_str(), ZV_WRITE, nullptr, &id), ZV_NOERR);
    ASSERT_EQ(RelocateAdding(id, "v1"), 0);
    for (const auto& link : c.links) {
      struct stat st;
      ASSERT_EQ(::lstat(dir.file(link.first).c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.first << " is no longer a link";
    }
    int second = -1;
    EXPECT_EQ(zv__open(absolute_target.c_str(), ZV_WRITE, nullptr, &second), ZV_ELOCKED)
        << "the rewritten target is not held by the writer";
    EXPECT_EQ(zv__open(dir.file(c.open_as).c_str(), ZV_WRITE, nullptr, &second), ZV_ELOCKED);
    EXPECT_EQ(zvclose(id), 0);
    EXPECT_EQ(VariablesOf(absolute_target), 2) << "the target kept its old schema";
    EXPECT_EQ(VariablesOf(dir.file(c.open_as)), 2);
  }
  EXPECT_TRUE(UnrelatedIntact());
}

// A file with a second hard link is never split in two: a redefinition that
// would rewrite it into a new file is refused, in define mode still, and both
// names keep naming the one file as it was.
TEST_F(PathsTest, RelocatingAFileWithSeveralHardLinksIsRefused) {
  MakeRecordFile(dir.file("a/data.zv"));
  ASSERT_EQ(::link(dir.file("a/data.zv").c_str(), dir.file("b/other.zv").c_str()), 0);
  int id = -1;
  ASSERT_EQ(zv__open(dir.file("a/data.zv").c_str(), ZV_WRITE, nullptr, &id), ZV_NOERR);
  EXPECT_EQ(RelocateAdding(id, "v1"), -1);
  EXPECT_EQ(zverr, ZV_ELINKS);
  int var = -1;
  EXPECT_EQ(zvvarinq(id, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0) << "define mode kept";
  EXPECT_EQ(zvvardef(id, "v2", ZV_INT, 0, &var), 2) << "still in define mode";
  EXPECT_EQ(zvabort(id), 0);
  struct stat a, b;
  ASSERT_EQ(::stat(dir.file("a/data.zv").c_str(), &a), 0);
  ASSERT_EQ(::stat(dir.file("b/other.zv").c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino) << "the links were split";
  EXPECT_EQ(a.st_nlink, 2u);
  EXPECT_EQ(VariablesOf(dir.file("b/other.zv")), 1);
  ASSERT_EQ(zv__open(dir.file("b/other.zv").c_str(), ZV_WRITE, nullptr, &id), ZV_NOERR);
  ASSERT_EQ(zvredef(id), 0);
  ASSERT_EQ(zvattput(id, -1, "note", ZV_CHAR, 2, "in"), 0);
  EXPECT_EQ(zvendef(id), 0) << "a redefinition in place must still work";
  EXPECT_EQ(zvclose(id), 0);
  ASSERT_EQ(zv__open(dir.file("a/data.zv").c_str(), ZV_NOWRITE, nullptr, &id), ZV_NOERR);
  int ngatts = -1;
  zvinquire(id, nullptr, nullptr, &ngatts, nullptr);
  EXPECT_EQ(ngatts, 1) << "the other name does not see the redefinition";
  zvclose(id);
}

}  // namespace
}  // namespace zvtest
