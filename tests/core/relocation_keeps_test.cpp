// A redefinition that rewrites a file into a new one keeps what the user set
// on it: permission bits, owner and group (where the process may set them)
// and extended attributes.  Run as root, a rewrite of another user's file
// must leave it that user's; run as that user, it keeps what a user can.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zarvo.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core_testing.h"
#include "paths_fixture.h"

namespace zvtest {
namespace {

constexpr uid_t kOwner = 12345;
constexpr gid_t kGroup = 23456;
const char kAttribute[] = "user.test";
const std::string kAttributeValue = "kept across rewrites";

// Gives path to kOwner:kGroup with mode 0640 and the user attribute; false
// when the filesystem has no user attributes.
bool PrepareForeignFile(const std::string& path) {
  EXPECT_EQ(::chown(path.c_str(), kOwner, kGroup), 0);
  EXPECT_EQ(::chmod(path.c_str(), 0640), 0);
  if (::setxattr(path.c_str(), kAttribute, kAttributeValue.data(), kAttributeValue.size(), 0) == 0)
    return true;
  EXPECT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << std::strerror(errno);
  return false;
}

std::string AttributeOf(const std::string& path) {
  char value[256];
  ssize_t n = ::getxattr(path.c_str(), kAttribute, value, sizeof value);
  return n < 0 ? "<none>" : std::string(value, static_cast<size_t>(n));
}

TEST(RelocationKeeps, OwnerGroupModeAndExtendedAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);  // the owner reaches its file
  const std::string path = dir.file("theirs.zv");
  MakeRecordFile(path);
  const bool attributes = PrepareForeignFile(path);
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  int id = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), ZV_NOERR);
  ASSERT_EQ(RelocateAdding(id, "v1"), 0);
  ASSERT_EQ(zvclose(id), 0);
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ASSERT_NE(after.st_ino, before.st_ino) << "the redefinition did not rewrite the file";
  EXPECT_EQ(after.st_uid, kOwner) << "the rewrite took the file from its owner";
  EXPECT_EQ(after.st_gid, kGroup);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  if (attributes) {
    EXPECT_EQ(AttributeOf(path), kAttributeValue);
  }

  // The owner still writes its file, and may rewrite it too: what it cannot
  // keep (a group it is not in) costs it nothing but that.
  int as_owner = RunWithDeadline([&path] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOwner) != 0 || ::setuid(kOwner) != 0) return -100;
    int again = -1;
    int status = zv__open(path.c_str(), ZV_WRITE, nullptr, &again);
    if (status != ZV_NOERR) return status;
    long at = 1, one = 1;
    int value = 8;
    if (zvvarput(again, 0, &at, &one, &value) != 0) return zverr;
    return zvclose(again) == 0 ? 0 : zverr;
  });
  EXPECT_EQ(as_owner, 0) << "the owner can no longer write its file: " << zvstrerror(as_owner);

  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // the owner may make files beside it
  int rewritten_by_owner = RunWithDeadline([&path] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOwner) != 0 || ::setuid(kOwner) != 0) return -100;
    int again = -1;
    int status = zv__open(path.c_str(), ZV_WRITE, nullptr, &again);
    if (status != ZV_NOERR) return status;
    if (RelocateAdding(again, "v2") != 0) return zverr;
    return zvclose(again) == 0 ? 0 : zverr;
  });
  EXPECT_EQ(rewritten_by_owner, 0) << zvstrerror(rewritten_by_owner);
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, kOwner);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  if (attributes) {
    EXPECT_EQ(AttributeOf(path), kAttributeValue);
  }
  EXPECT_EQ(VariablesOf(path), 3);
}

}  // namespace
}  // namespace zvtest
