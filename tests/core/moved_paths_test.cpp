// A name that no longer names the file opened, and a name that is a link to
// nothing yet: a relocation never replaces or makes a directory entry that
// is not the file's, and a create that must not clobber treats a dangling
// link as the existing entry it is.
#include <dirent.h>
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

// The entries of folder whose names hold `part`.
std::vector<std::string> EntriesHolding(const std::string& folder, const std::string& part) {
  std::vector<std::string> found;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return found;
  while (dirent* e = ::readdir(d))
    if (std::string(e->d_name).find(part) != std::string::npos) found.push_back(e->d_name);
  ::closedir(d);
  return found;
}

// Renamed after open, with another file or nothing at the old name: the
// relocation is refused (the rewritten file has nowhere it may go), leaves
// no temporary file, keeps define mode, and touches neither name.
TEST(MovedPaths, RelocationOfAFileRenamedSinceOpenIsRefused) {
  for (bool other_file_at_old_name : {true, false}) {
    SCOPED_TRACE(other_file_at_old_name ? "another file at the old name" : "nothing there");
    TempDir dir;
    const std::string old_name = dir.file("a.zv"), new_name = dir.file("b.zv");
    MakeRecordFile(old_name);
    int id = -1;
    ASSERT_EQ(zv__open(old_name.c_str(), ZV_WRITE, nullptr, &id), ZV_NOERR);
    ASSERT_EQ(::rename(old_name.c_str(), new_name.c_str()), 0);
    if (other_file_at_old_name) {
      ASSERT_TRUE(WriteFileBytes(old_name, kUnrelated));
    }
    ScopedOptions quiet(0);
    EXPECT_EQ(RelocateAdding(id, "v1"), -1);
    EXPECT_EQ(zverr, ZV_EIO);
    EXPECT_EQ(zvvarinq(id, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0)
        << "the definitions were lost";
    EXPECT_EQ(zvendef(id), -1) << "a second try must be refused as well";
    EXPECT_EQ(EntriesHolding(dir.path(), ".zvtmp"), std::vector<std::string>{});
    EXPECT_EQ(zvabort(id), 0);
    if (other_file_at_old_name) {
      EXPECT_EQ(ReadFileBytes(old_name), kUnrelated) << "an unrelated file was replaced";
    } else {
      EXPECT_FALSE(PathExists(old_name)) << "a file was made at the old name";
    }
    EXPECT_EQ(VariablesOf(new_name), 1) << "the file opened changed";
  }
}

// open(O_CREAT | O_EXCL) refuses a dangling symlink; so does ZV_NOCLOBBER.
// ZV_CLOBBER follows it, as open(O_CREAT) does, and makes the target.
TEST(MovedPaths, CreateThroughADanglingLink) {
  struct Case {
    const char* label;
    int mode;
    bool chain;  // link -> hop -> target, else link -> target
  };
  for (const Case& c :
       {Case{"noclobber", ZV_NOCLOBBER, false}, Case{"noclobber, chain", ZV_NOCLOBBER, true},
        Case{"clobber", ZV_CLOBBER, false}, Case{"clobber, chain", ZV_CLOBBER, true}}) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string link = dir.file("link.zv"), target = dir.file("victim.zv");
    if (c.chain) {
      ASSERT_EQ(::symlink("victim.zv", dir.file("hop.zv").c_str()), 0);
      ASSERT_EQ(::symlink("hop.zv", link.c_str()), 0);
    } else {
      ASSERT_EQ(::symlink("victim.zv", link.c_str()), 0);
    }
    int id = -1;
    int status = zv__create(link.c_str(), c.mode, 0, nullptr, &id);
    if (c.mode == ZV_NOCLOBBER) {
      EXPECT_EQ(status, ZV_EEXIST);
      EXPECT_FALSE(PathExists(target)) << "the link's target was made";
    } else {
      ASSERT_EQ(status, ZV_NOERR);
      EXPECT_EQ(zvclose(id), 0);
      EXPECT_EQ(VariablesOf(target), 0);
    }
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
  }
}

}  // namespace
}  // namespace zvtest
