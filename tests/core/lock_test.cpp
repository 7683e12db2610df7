// The single-writer lock: a second writer, in this process or another, is
// refused with ZV_ELOCKED while the first is open, and so is a create over
// the path; readers are never refused; the lock dies with its process.  A
// reader in another process that loops zvsync and reads while a writer
// appends, syncs and relocates the file (a redefinition that rewrites it and
// renames it into place) sees only whole, right records, sees the count
// grow, and follows the file to its new place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "child_process.h"
#include "core_testing.h"
#include "record_workload.h"

namespace zvtest {
namespace {

int OpenStatus(const std::string& path, int mode) {
  int id = -1;
  int st = zv__open(path.c_str(), mode, nullptr, &id);
  if (st == 0) zvclose(id);
  return st;
}

int CreateStatus(const std::string& path) {
  int id = -1;
  int st = zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id);
  if (st == 0) zvclose(id);
  return st;
}

// The parameter: the create flags, classic or extent format.
class LockEveryFormat : public ::testing::TestWithParam<int> {};

TEST_P(LockEveryFormat, SecondWriterIsRefusedHereAndInAnotherProcess) {
  TempDir dir;
  std::string path = dir.file("locked.zv");
  CreateRecordFile(path, 0, GetParam());
  int writer = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &writer), 0);
  EXPECT_EQ(OpenStatus(path, ZV_WRITE), ZV_ELOCKED);
  EXPECT_EQ(zverr, ZV_ELOCKED);
  EXPECT_EQ(CreateStatus(path), ZV_ELOCKED);
  EXPECT_EQ(OpenStatus(path, ZV_NOWRITE), 0) << "readers are never refused";
  EXPECT_EQ(RunInChild([&] {
              if (OpenStatus(path, ZV_WRITE) != ZV_ELOCKED) return 1;
              if (CreateStatus(path) != ZV_ELOCKED) return 2;
              return OpenStatus(path, ZV_NOWRITE) == 0 ? 0 : 3;
            }),
            0);
  // A writer in define mode holds the lock too.
  ASSERT_EQ(zvredef(writer), 0);
  EXPECT_EQ(RunInChild([&] { return OpenStatus(path, ZV_WRITE) == ZV_ELOCKED ? 0 : 1; }), 0);
  ASSERT_EQ(zvclose(writer), 0);
  EXPECT_EQ(RunInChild([&] { return OpenStatus(path, ZV_WRITE); }), 0) << "released at close";
}

TEST_P(LockEveryFormat, LockDiesWithItsProcess) {
  TempDir dir;
  std::string path = dir.file("held.zv");
  CreateRecordFile(path, 0, GetParam());
  Child holder([&](const Reporter& out) {
    int id = -1;
    if (zv__open(path.c_str(), ZV_WRITE, nullptr, &id) != 0) return 1;
    out.Report(1);
    pause();
    return 0;
  });
  ASSERT_TRUE(holder.WaitForReports(1, 10000));
  EXPECT_EQ(OpenStatus(path, ZV_WRITE), ZV_ELOCKED);
  EXPECT_EQ(CreateStatus(path), ZV_ELOCKED);
  EXPECT_EQ(OpenStatus(path, ZV_NOWRITE), 0);
  holder.Kill();
  holder.Wait();
  EXPECT_EQ(OpenStatus(path, ZV_WRITE), 0) << "a dead writer leaves no lock";
}

// A relocation renames a new file into place: the writer holds the lock on
// that one too, so a second writer still finds the path held.
TEST(Lock, RelocatedFileStaysLocked) {
  TempDir dir;
  std::string path = dir.file("moved.zv");
  CreateRecordFile(path);
  int writer = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &writer), 0);
  for (long r = 0; r < 5; ++r) ASSERT_TRUE(AppendRecord(writer, r));
  struct stat before, after;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  int t = 0;
  ASSERT_EQ(zvredef(writer), 0);
  ASSERT_EQ(zvvardef(writer, "added", ZV_BYTE, 1, &t), 2);
  ASSERT_EQ(zvendef(writer), 0);
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ASSERT_NE(before.st_ino, after.st_ino) << "the redefinition did not relocate the file";
  EXPECT_EQ(RunInChild([&] {
              if (OpenStatus(path, ZV_WRITE) != ZV_ELOCKED) return 1;
              return CreateStatus(path) == ZV_ELOCKED ? 0 : 2;
            }),
            0);
  EXPECT_EQ(OpenStatus(path, ZV_WRITE), ZV_ELOCKED);
  ASSERT_EQ(zvclose(writer), 0);
  EXPECT_EQ(RunInChild([&] { return OpenStatus(path, ZV_WRITE); }), 0);
  long records = 0;
  EXPECT_EQ(CheckRecords(path, 5, &records), "");
}

constexpr long kRecordsBeforeMove = 120;
constexpr long kRecordsInAll = 240;

// The writer child: appends and syncs record by record; halfway it adds a
// record variable, which rewrites the file and renames it into place (in the
// extent format: which moves nothing).
int AppendAndRelocate(const std::string& path, const Reporter& out) {
  int id = -1;
  if (zv__open(path.c_str(), ZV_WRITE, nullptr, &id) != 0) return 10;
  ino_t first_inode = 0;
  for (long r = 0; r < kRecordsInAll; ++r) {
    if (r == kRecordsBeforeMove) {
      struct stat st;
      ::stat(path.c_str(), &st);
      first_inode = st.st_ino;
      int t = 0;
      if (zvredef(id) == -1 || zvvardef(id, "added", ZV_BYTE, 1, &t) == -1 || zvendef(id) == -1)
        return 11;
      ::stat(path.c_str(), &st);
      out.Report(st.st_ino == first_inode ? -2 : -1);  // -1: the path names a new file
    }
    if (!AppendRecord(id, r) || zvsync(id) == -1) return 12;
    out.Report(r + 1);
    usleep(200);  // leaves the reader time to look, even on a busy machine
  }
  return zvclose(id) == -1 ? 13 : 0;
}

TEST_P(LockEveryFormat, ReaderFollowsAnAppendingAndRedefiningWriter) {
  TempDir dir;
  std::string path = dir.file("shared.zv");
  CreateRecordFile(path, 0, GetParam());
  const bool extent = GetParam() == ZV_EXTENT;
  int reader = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), 0);
  Child writer([&](const Reporter& out) { return AppendAndRelocate(path, out); });
  long last = 0, distinct_counts = 0;
  int vars_seen = 2;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (bool done = false; !done;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer never finished";
    done = !writer.Running() || writer.Poll().size() >= static_cast<size_t>(kRecordsInAll) + 1;
    ASSERT_EQ(zvsync(reader), 0) << zvstrerror(zverr);
    long records = 0;
    ASSERT_EQ(CheckOpenRecords(reader, last, &records), "") << "after " << last << " records";
    distinct_counts += records > last ? 1 : 0;
    last = records;
    int ndims, nvars, ngatts, recdim;
    ASSERT_EQ(zvinquire(reader, &ndims, &nvars, &ngatts, &recdim), 0);
    ASSERT_GE(nvars, vars_seen) << "a variable vanished";
    vars_seen = nvars;
    if (nvars == 2) {
      ASSERT_LE(records, kRecordsBeforeMove) << "the old file grew after the move";
    }
  }
  ASSERT_EQ(writer.Wait(), 0);
  std::vector<long> reports = writer.Poll();
  ASSERT_NE(std::find(reports.begin(), reports.end(), extent ? -2L : -1L), reports.end())
      << (extent ? "the redefinition moved an extent-format file"
                 : "the redefinition did not relocate the file; nothing here tests the reader's "
                   "reopen");
  ASSERT_EQ(zvsync(reader), 0);
  long records = 0;
  ASSERT_EQ(CheckOpenRecords(reader, kRecordsInAll, &records), "");
  EXPECT_EQ(records, kRecordsInAll);
  EXPECT_EQ(zvvarid(reader, "added"), 2) << "the reader was stranded on the old file";
  EXPECT_GT(distinct_counts, 3) << "the reader never saw the count grow";
  EXPECT_EQ(zvclose(reader), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, LockEveryFormat, ::testing::Values(ZV_CLOBBER, ZV_EXTENT),
                         [](const auto& info) { return info.param ? "Extent" : "Classic"; });

}  // namespace
}  // namespace zvtest
