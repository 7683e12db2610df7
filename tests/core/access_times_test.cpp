// A handle making many small reads stops the kernel's access-time check on
// each, yet the file's access time is recorded as the mount decides: by every
// open, and by a handle that stays open once per refresh period.  Seen from
// outside through stat: an access time set days back must move at an open,
// stay while the same handle reads on, and move again when the period is up.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/read_costs.h"
#include "env/access_times.h"
#include "temp_dir.h"

namespace {

namespace zi = zarvo::internal;

constexpr long kRows = 64;
constexpr long kCols = 1024;  // 8 KiB rows: a column is one read per row

double Value(long row, long col) { return static_cast<double>(row * kCols + col); }

std::string MakeGrid(const TempDir& dir) {
  const std::string path = dir.file("grid.zv");
  int id = -1;
  EXPECT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id), 0);
  int dims[2] = {zvdimdef(id, "row", kRows), zvdimdef(id, "col", kCols)};
  zvvardef(id, "grid", ZV_DOUBLE, 2, dims);
  EXPECT_EQ(zvendef(id), 0);
  std::vector<double> row(kCols);
  for (long r = 0; r < kRows; ++r) {
    for (long c = 0; c < kCols; ++c) row[static_cast<size_t>(c)] = Value(r, c);
    long start[2] = {r, 0}, count[2] = {1, kCols};
    EXPECT_EQ(zvvarput(id, 0, start, count, row.data()), 0);
  }
  EXPECT_EQ(zvclose(id), 0);
  return path;
}

void AgeAccessTime(const std::string& path) {
  struct timespec times[2];
  times[0].tv_sec = std::time(nullptr) - 3 * 24 * 3600;
  times[0].tv_nsec = 0;
  times[1].tv_sec = 0;
  times[1].tv_nsec = UTIME_OMIT;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

bool AccessTimeIsOld(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_atime < std::time(nullptr) - 24 * 3600;
}

// Whether a plain read on this mount records an access days old at all.
bool MountRecordsReads(const std::string& path) {
  AgeAccessTime(path);
  int fd = ::open(path.c_str(), O_RDONLY);
  char byte;
  EXPECT_EQ(::pread(fd, &byte, 1, 0), 1);
  ::close(fd);
  return !AccessTimeIsOld(path);
}

void ReadColumns(int id, int columns) {
  std::vector<double> column(kRows);
  for (int c = 0; c < columns; ++c) {
    long start[2] = {0, c}, count[2] = {kRows, 1};
    ASSERT_EQ(zvvarget(id, 0, start, count, column.data()), 0);
    for (long r = 0; r < kRows; ++r) ASSERT_EQ(column[static_cast<size_t>(r)], Value(r, c));
  }
}

class AccessTimesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = MakeGrid(dir_);
    if (!MountRecordsReads(path_)) GTEST_SKIP() << "this mount records no access times";
    // Prices under which no covering read pays: every value is a read of its own.
    zi::ReadCosts::ResetForTesting();
    for (int i = 0; i < 64; ++i) {
      zi::ReadCosts::NoteCalls(1, 10);
      zi::ReadCosts::NoteSpan(1 << 20, 1e9);
    }
  }
  void TearDown() override {
    zi::ReadCosts::ResetForTesting();
    zi::AccessTimes::SetRefreshForTesting(-1);
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(AccessTimesTest, AnOpenRecordsTheAccessAndLaterSmallReadsDoNot) {
  AgeAccessTime(path_);
  int id = -1;
  ASSERT_EQ(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  ReadColumns(id, 2);
  EXPECT_FALSE(AccessTimeIsOld(path_)) << "the open did not record the access";
  AgeAccessTime(path_);
  ReadColumns(id, 20);
  EXPECT_TRUE(AccessTimeIsOld(path_)) << "small reads still check the access time";
  EXPECT_EQ(zvclose(id), 0);
  // The next open records it again.
  ASSERT_EQ(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  EXPECT_FALSE(AccessTimeIsOld(path_));
  EXPECT_EQ(zvclose(id), 0);
}

TEST_F(AccessTimesTest, AHandleThatStaysOpenRecordsTheAccessOncePerPeriod) {
  zi::AccessTimes::SetRefreshForTesting(0);
  int id = -1;
  ASSERT_EQ(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  ReadColumns(id, 2);
  AgeAccessTime(path_);
  // The period (none here) is looked at every few thousand reads.
  ReadColumns(id, 80);
  EXPECT_FALSE(AccessTimeIsOld(path_)) << "a long-lived handle never records the access";
  // And it reads quietly again after that batch.
  AgeAccessTime(path_);
  zi::AccessTimes::SetRefreshForTesting(-1);
  ReadColumns(id, 20);
  EXPECT_TRUE(AccessTimeIsOld(path_));
  EXPECT_EQ(zvclose(id), 0);
}

}  // namespace
