// The extent format's promises about space: a value never written costs no
// disk, a redefinition copies nothing, and rewriting the same data over and
// over (with syncs, redefinitions and reopenings between) keeps the file
// within 4 times its live data plus 1 MiB, because freed header pages are
// reused once no header that a crash could fall back to names them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zarvo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core_testing.h"
#include "engine/extent_store.h"

namespace zvtest {
namespace {

struct Space {
  uint64_t length = 0;
  uint64_t allocated = 0;  // bytes of blocks the filesystem holds
};

Space SpaceOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Space{};
  return Space{static_cast<uint64_t>(st.st_size), static_cast<uint64_t>(st.st_blocks) * 512};
}

constexpr double kDoubleFill = 9.969209968386869e36;

TEST(ExtentFormat, UnwrittenValuesCostNoDiskAndReadAsFillInEitherFillMode) {
  TempDir dir;
  std::string path = dir.file("sparse.zv");
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT | ZV_LARGE, 0, nullptr, &id), 0);
  const long n = 8L << 30;  // 64 GiB of doubles
  int d = zvdimdef(id, "n", n);
  ASSERT_EQ(zvvardef(id, "huge", ZV_DOUBLE, 1, &d), 0);
  ASSERT_EQ(zvsetfill(id, ZV_NOFILL), ZV_FILL);
  ASSERT_EQ(zvclose(id), 0);
  Space closed = SpaceOf(path);
  EXPECT_LT(closed.length, 64u << 10);
  EXPECT_LT(closed.allocated, 64u << 10);

  ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), 0);
  int format = 0;
  ASSERT_EQ(zv_inq_format(id, &format), 0);
  EXPECT_EQ(format, ZV_FORMAT_EXTENT);
  ASSERT_EQ(zvsetfill(id, ZV_NOFILL), ZV_FILL);
  long last = n - 1, one = 1, two = 2, before = n - 3;
  double value = 42.5, got[2] = {0, 0};
  ASSERT_EQ(zvvarput(id, 0, &last, &one, &value), 0);
  ASSERT_EQ(zvclose(id), 0);
  // One value at the far end maps one block of at most 64 MiB, not 64 GiB.
  EXPECT_LT(SpaceOf(path).length, (64u << 20) + (1u << 20));

  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  long zero = 0, middle = n / 2;
  ASSERT_EQ(zvvarget(id, 0, &zero, &two, got), 0);
  EXPECT_EQ(got[0], kDoubleFill);
  EXPECT_EQ(got[1], kDoubleFill);
  ASSERT_EQ(zvvarget(id, 0, &middle, &one, got), 0);
  EXPECT_EQ(got[0], kDoubleFill);
  ASSERT_EQ(zvvarget(id, 0, &before, &two, got), 0);
  EXPECT_EQ(got[0], kDoubleFill) << "the block's bytes before the value written read as fill";
  ASSERT_EQ(zvvarget(id, 0, &last, &one, got), 0);
  EXPECT_EQ(got[0], 42.5);
  ASSERT_EQ(zvclose(id), 0);
}

TEST(ExtentFormat, RedefinitionCopiesNothing) {
  TempDir dir;
  std::string path = dir.file("grow.zv");
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  const long n = 4L << 20;  // 16 MiB of ints
  int x = zvdimdef(id, "x", n), t = zvdimdef(id, "t", ZV_UNLIMITED);
  ASSERT_EQ(zvvardef(id, "big", ZV_INT, 1, &x), 0);
  ASSERT_EQ(zvvardef(id, "series", ZV_INT, 1, &t), 1);
  ASSERT_EQ(zvendef(id), 0);
  std::vector<int> values(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) values[static_cast<size_t>(i)] = static_cast<int>(i * 3 + 1);
  long zero = 0, count = n, records = 1000;
  ASSERT_EQ(zvvarput(id, 0, &zero, &count, values.data()), 0);
  ASSERT_EQ(zvvarput(id, 1, &zero, &records, values.data()), 0);
  ASSERT_EQ(zvsync(id), 0);
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const Space written = SpaceOf(path);
  // Every kind of redefinition, a big attribute included: the header grows
  // well past any reserve, yet only header pages are written.
  ASSERT_EQ(zvredef(id), 0);
  int y = zvdimdef(id, "y", 10);
  ASSERT_EQ(zvvardef(id, "added", ZV_SHORT, 1, &y), 2);
  ASSERT_EQ(zvvardef(id, "added_series", ZV_DOUBLE, 1, &t), 3);
  std::string history(100000, 'h');
  ASSERT_EQ(zvattput(id, -1, "history", ZV_CHAR, static_cast<int>(history.size()), history.data()),
            0);
  ASSERT_EQ(zvvarrename(id, 0, "renamed_to_a_longer_name"), 0);
  ASSERT_EQ(zvendef(id), 0);
  ASSERT_EQ(zvclose(id), 0);
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "the file was rewritten";
  EXPECT_LT(SpaceOf(path).allocated, written.allocated + (512u << 10));

  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  std::vector<int> back(static_cast<size_t>(n));
  ASSERT_EQ(zvvarget(id, 0, &zero, &count, back.data()), 0);
  EXPECT_EQ(back, values);
  double series[3];
  long three = 3;
  ASSERT_EQ(zvvarget(id, 3, &zero, &three, series), 0);
  EXPECT_EQ(series[2], kDoubleFill) << "a record variable added later reads fill";
  ASSERT_EQ(zvclose(id), 0);
}

// Records are addressed up to 2^62 bytes per variable: one written near the
// end maps a block clipped there, and the file reopens.
TEST(ExtentFormat, RecordNearTheLastAddressableOneReopens) {
  TempDir dir;
  std::string path = dir.file("far.zv");
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  int t = zvdimdef(id, "t", ZV_UNLIMITED);
  ASSERT_EQ(zvvardef(id, "b", ZV_BYTE, 1, &t), 0);
  ASSERT_EQ(zvendef(id), 0);
  long far = (1L << 62) - 2, one = 1;
  unsigned char value = 7, got = 0;
  ASSERT_EQ(zvvarput(id, 0, &far, &one, &value), 0);
  ASSERT_EQ(zvclose(id), 0);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0) << zvstrerror(zverr);
  long records = 0;
  ASSERT_EQ(zvdiminq(id, t, nullptr, &records), 0);
  EXPECT_EQ(records, far + 1);
  ASSERT_EQ(zvvarget(id, 0, &far, &one, &got), 0);
  EXPECT_EQ(got, 7);
  long zero = 0;
  ASSERT_EQ(zvvarget(id, 0, &zero, &one, &got), 0);
  EXPECT_EQ(got, 129);
  ASSERT_EQ(zvclose(id), 0);
  EXPECT_LT(SpaceOf(path).length, 64u << 20);
}

// The live data: a 1 MiB fixed variable rewritten whole, a record variable
// that grows, and a large header that grows with every redefinition and is
// written anew at most commits.  Chunked, both variables are rewritten
// copy-on-write: the chunks replaced must be reused once no header that a
// crash could fall back to names them; with the indexes in leaves of one
// chunk each, so must every leaf replaced at nearly every commit.
enum class Layout { kContiguous, kChunked, kChunkedLeaves };
class RewriteLoop : public ::testing::TestWithParam<Layout> {
 protected:
  void TearDown() override { zarvo::internal::IndexPagingForTests() = {}; }
};

TEST_P(RewriteLoop, KeepsTheFileWithinFourTimesItsLiveData) {
  TempDir dir;
  std::string path = dir.file("rewrite.zv");
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  const long n = 256L << 10, width = 1024;
  int x = zvdimdef(id, "x", n), t = zvdimdef(id, "t", ZV_UNLIMITED), w = zvdimdef(id, "w", width);
  int rec_dims[2] = {t, w};
  ASSERT_EQ(zvvardef(id, "field", ZV_INT, 1, &x), 0);
  ASSERT_EQ(zvvardef(id, "log", ZV_DOUBLE, 2, rec_dims), 1);
  const bool chunked = GetParam() != Layout::kContiguous;
  if (GetParam() == Layout::kChunkedLeaves) zarvo::internal::IndexPagingForTests() = {0, 1};
  if (chunked) {
    const long field_chunk[1] = {n / 4}, log_chunk[2] = {4, width};
    ASSERT_EQ(zvvardefchunk(id, 0, field_chunk), 0);
    ASSERT_EQ(zvvardefchunk(id, 1, log_chunk), 0);
  }
  // A large header, so that every commit's new copy of it counts.
  std::string preface(256 << 10, 'p');
  ASSERT_EQ(zvattput(id, -1, "preface", ZV_CHAR, static_cast<int>(preface.size()), preface.data()),
            0);
  ASSERT_EQ(zvendef(id), 0);
  std::vector<int> field(static_cast<size_t>(n));
  std::vector<double> row(static_cast<size_t>(width), 1.0);
  long records = 0, header_bytes = static_cast<long>(preface.size());
  uint64_t largest = 0;
  for (int round = 0; round < 400; ++round) {
    for (long i = 0; i < n; ++i) field[static_cast<size_t>(i)] = round * 7 + static_cast<int>(i);
    long zero = 0, count = n;
    ASSERT_EQ(zvvarput(id, 0, &zero, &count, field.data()), 0) << round;
    if (round % 2 == 0) {
      long start[2] = {records, 0}, edge[2] = {1, width};
      ASSERT_EQ(zvvarput(id, 1, start, edge, row.data()), 0);
      ++records;
    }
    if (round % 3 == 0) {
      ASSERT_EQ(zvsync(id), 0);
    }
    if (round % 25 == 0) {
      ASSERT_EQ(zvredef(id), 0);
      std::string note(2000, static_cast<char>('a' + round % 26));
      std::string name = "note" + std::to_string(round);
      ASSERT_EQ(zvattput(id, -1, name.c_str(), ZV_CHAR, static_cast<int>(note.size()), note.data()),
                0);
      header_bytes += 2000 + 64;
      ASSERT_EQ(zvendef(id), 0);
    }
    if (round % 40 == 39) {
      ASSERT_EQ(zvclose(id), 0);
      ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), 0);
    }
    Space now = SpaceOf(path);
    // A chunk of records holds four, written or not.
    const long stored_records = chunked ? (records + 3) / 4 * 4 : records;
    const uint64_t live = static_cast<uint64_t>(n * 4 + stored_records * width * 8 + header_bytes);
    const uint64_t bound = 4 * live + (1u << 20);
    largest = std::max(largest, now.length);
    ASSERT_LE(now.length, bound) << "round " << round;
    ASSERT_LE(now.allocated, bound) << "round " << round;
  }
  ASSERT_EQ(zvclose(id), 0);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  std::vector<int> back(static_cast<size_t>(n));
  long zero = 0, count = n;
  ASSERT_EQ(zvvarget(id, 0, &zero, &count, back.data()), 0);
  EXPECT_EQ(back, field);
  long got_records = 0;
  ASSERT_EQ(zvdiminq(id, t, nullptr, &got_records), 0);
  EXPECT_EQ(got_records, records);
  ASSERT_EQ(zvclose(id), 0);
  std::printf("rewrite loop%s: largest file %llu bytes\n", chunked ? " (chunked)" : "",
              static_cast<unsigned long long>(largest));
}

INSTANTIATE_TEST_SUITE_P(Layouts, RewriteLoop,
                         ::testing::Values(Layout::kContiguous, Layout::kChunked,
                                           Layout::kChunkedLeaves),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return info.param == Layout::kContiguous ? "Contiguous"
                                  : info.param == Layout::kChunked  ? "Chunked"
                                                                    : "ChunkedIndexInLeaves";
                         });

// A writer session that changes the header once: its commit must reuse the
// space that older sessions freed, or every session grows the file by a
// header.
TEST(ExtentFormat, SessionsOfOneCommitEachKeepTheFileBounded) {
  TempDir dir;
  std::string path = dir.file("sessions.zv");
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  std::string preface(40000, 'p');
  ASSERT_EQ(zvattput(id, -1, "preface", ZV_CHAR, static_cast<int>(preface.size()), preface.data()),
            0);
  ASSERT_EQ(zvclose(id), 0);
  const uint64_t bound = 4 * (preface.size() + 4096) + (1u << 20);
  for (int session = 0; session < 100; ++session) {
    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), 0) << session;
    ASSERT_EQ(zvredef(id), 0);
    ASSERT_EQ(zvattput(id, -1, "session", ZV_INT, 1, &session), 0);
    ASSERT_EQ(zvendef(id), 0);
    if (session % 2 == 0) {
      ASSERT_EQ(zvsync(id), 0);
    }
    ASSERT_EQ(zvclose(id), 0);
    Space now = SpaceOf(path);
    ASSERT_LE(now.length, bound) << "session " << session;
    ASSERT_LE(now.allocated, bound) << "session " << session;
  }
}

}  // namespace
}  // namespace zvtest
