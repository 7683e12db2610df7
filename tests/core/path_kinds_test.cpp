// What a path may name and how long it may be: anything but a regular file
// (a FIFO, a device, a directory) is refused at once, never waited on; a
// file name as long as the system allows still relocates; and no descriptor
// the core holds leaks into a program the process executes.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zarvo.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "core_testing.h"
#include "paths_fixture.h"

namespace zvtest {
namespace {

// Every open and create of a path naming no regular file ends at once with
// ZV_ENOTZV, and leaves what the path names alone.  Each runs in a child
// with a deadline: a FIFO opened for reading would wait for a writer forever.
TEST(PathKinds, PathsNamingNoRegularFileAreRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir.file("pipe.zv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(::symlink("pipe.zv", dir.file("to-pipe.zv").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("folder.zv").c_str(), 0755), 0);
  struct Case {
    const char* label;
    std::string path;
    bool create;
    int mode;
  };
  const std::vector<Case> cases = {
      {"FIFO, read only", fifo, false, ZV_NOWRITE},
      {"FIFO, for writing", fifo, false, ZV_WRITE},
      {"FIFO, created over", fifo, true, ZV_CLOBBER},
      {"symlink to a FIFO", dir.file("to-pipe.zv"), false, ZV_NOWRITE},
      {"character device", "/dev/null", false, ZV_NOWRITE},
      {"directory, read only", dir.file("folder.zv"), false, ZV_NOWRITE},
      {"directory, created over", dir.file("folder.zv"), true, ZV_CLOBBER},
  };
  for (const Case& c : cases) {
    int status = RunWithDeadline([&c] {
      int id = -1;
      return c.create ? zv__create(c.path.c_str(), c.mode, 0, nullptr, &id)
                      : zv__open(c.path.c_str(), c.mode, nullptr, &id);
    });
    EXPECT_NE(status, kHung) << c.label << ": the call blocked";
    EXPECT_EQ(status, ZV_ENOTZV) << c.label;
  }
  struct stat st;
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the refused create replaced the FIFO";
}

// A path whose final component is a symlink (or a chain of them) opens the
// final target, for reading and for writing; a link to nothing, a loop of
// links and a link to a directory are refused, at once.
TEST(PathKinds, SymlinksAtThePathLeadToTheFinalTargetOrAreRefused) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("a").c_str(), 0755), 0);
  MakeRecordFile(dir.file("a/data.zv"), 4);
  ASSERT_EQ(::symlink("a/data.zv", dir.file("link.zv").c_str()), 0);
  ASSERT_EQ(::symlink("../link.zv", dir.file("a/hop.zv").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("a/hop.zv").c_str(), dir.file("chain.zv").c_str()), 0);
  ASSERT_EQ(::symlink("a/missing.zv", dir.file("dangling.zv").c_str()), 0);
  ASSERT_EQ(::symlink("loop2.zv", dir.file("loop1.zv").c_str()), 0);
  ASSERT_EQ(::symlink("loop1.zv", dir.file("loop2.zv").c_str()), 0);
  ASSERT_EQ(::symlink("self.zv", dir.file("self.zv").c_str()), 0);
  ASSERT_EQ(::symlink("a", dir.file("to-folder.zv").c_str()), 0);
  struct Case {
    const char* label;
    const char* name;
    int status;  // of the open, read only and for writing alike
  };
  const Case cases[] = {
      {"relative link", "link.zv", ZV_NOERR},
      {"chain, relative and absolute", "chain.zv", ZV_NOERR},
      {"dangling link", "dangling.zv", ZV_EIO},
      {"loop of two links", "loop1.zv", ZV_EIO},
      {"link to itself", "self.zv", ZV_EIO},
      {"link to a directory", "to-folder.zv", ZV_ENOTZV},
  };
  ScopedOptions quiet(0);
  for (const Case& c : cases) {
    for (int mode : {ZV_NOWRITE, ZV_WRITE}) {
      SCOPED_TRACE(std::string(c.label) + (mode == ZV_WRITE ? ", for writing" : ", read only"));
      const std::string path = dir.file(c.name);
      int status = RunWithDeadline([&path, mode] {
        int id = -1;
        int opened = zv__open(path.c_str(), mode, nullptr, &id);
        if (opened != ZV_NOERR) return opened;
        long records = -1;
        zvdiminq(id, 0, nullptr, &records);
        zvclose(id);
        return records == 4 ? ZV_NOERR : -99;
      });
      EXPECT_EQ(status, c.status);
    }
  }
  EXPECT_FALSE(PathExists(dir.file("a/missing.zv"))) << "an open made the dangling link's target";
}

// A writer renames a FIFO over the path of a reader's file: the reader's
// sync refuses it at once and keeps the view it had.
TEST(PathKinds, ReaderSyncRefusesAFifoAtThePath) {
  TempDir dir;
  const std::string path = dir.file("data.zv");
  MakeRecordFile(path, 3);
  int reader = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), ZV_NOERR);
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
  ASSERT_EQ(::rename(dir.file("pipe").c_str(), path.c_str()), 0);
  int status = RunWithDeadline([reader] {
    int synced = zvsync(reader) == 0 ? 0 : zverr;
    long records = -1;
    if (zvdiminq(reader, 0, nullptr, &records) != 0 || records != 3) return -99;
    return synced;
  });
  EXPECT_NE(status, kHung) << "the sync blocked on the FIFO";
  EXPECT_EQ(status, ZV_ENOTZV);
  zvclose(reader);
}

// The rewritten file is made beside the original under a name of its own,
// which must fit the system's limit however long the original's name is.
TEST(PathKinds, FilesWithTheLongestNamesStillRelocate) {
  TempDir dir;
  for (size_t length : {size_t{200}, size_t{245}, size_t{NAME_MAX}}) {
    SCOPED_TRACE(length);
    const std::string path = dir.file(std::string(length - 3, 'n') + ".zv");
    MakeRecordFile(path);
    int id = -1;
    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), ZV_NOERR);
    EXPECT_EQ(RelocateAdding(id, "v1"), 0) << zvstrerror(zverr);
    ASSERT_EQ(zvredef(id), 0);
    int t = 0;
    ASSERT_EQ(zvvardef(id, "v2", ZV_INT, 1, &t), 2);
    EXPECT_EQ(zvclose(id), 0) << "a close that relocates failed: " << zvstrerror(zverr);
    EXPECT_EQ(VariablesOf(path), 3);
    ASSERT_EQ(::unlink(path.c_str()), 0);
  }
}

// Every descriptor the core holds on a file or a directory of ours is
// close-on-exec: writers, readers and rewritten files alike.
TEST(PathKinds, EveryDescriptorIsCloseOnExec) {
  TempDir dir;
  const std::string path = dir.file("data.zv");
  MakeRecordFile(path);
  int writer = -1, reader = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &writer), ZV_NOERR);
  ASSERT_EQ(RelocateAdding(writer, "v1"), 0);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), ZV_NOERR);
  int ours = 0;
  DIR* fds = ::opendir("/proc/self/fd");
  ASSERT_NE(fds, nullptr);
  while (struct dirent* entry = ::readdir(fds)) {
    int fd = std::atoi(entry->d_name);
    char target[PATH_MAX + 1] = "";
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    ssize_t n = ::readlink(link.c_str(), target, PATH_MAX);
    if (n <= 0 || fd == ::dirfd(fds)) continue;
    target[n] = '\0';
    if (std::string(target).rfind(dir.path(), 0) != 0) continue;
    ++ours;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << target << " leaks into exec";
  }
  ::closedir(fds);
  EXPECT_GE(ours, 2);
  zvclose(reader);
  zvclose(writer);
}

}  // namespace
}  // namespace zvtest
