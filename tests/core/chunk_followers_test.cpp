// Chunks that lie past the file's size as a reader first saw it are still
// the file's when the file has since grown: a reader that follows a writer
// and the writer reading its own newest chunks (some still in its write
// buffer) must get the values, not a refusal meant for entries that no file
// could hold.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core_testing.h"
#include "temp_dir.h"

namespace zvtest {
namespace {

constexpr long kWidth = 512;  // ints per record: 2 KiB
constexpr long kPerChunk = 4;

// The value of element w of record r.
int ValueAt(long r, long w) { return static_cast<int>(r * kWidth + w); }

int AppendRecords(int id, long from, long n) {
  std::vector<int> values(static_cast<size_t>(n * kWidth));
  for (long r = 0; r < n; ++r)
    for (long w = 0; w < kWidth; ++w)
      values[static_cast<size_t>(r * kWidth + w)] = ValueAt(from + r, w);
  long start[2] = {from, 0}, count[2] = {n, kWidth};
  return zvvarput(id, 0, start, count, values.data());
}

// Empty when the first n records of the variable read back right.
std::string CheckRecords(int id, long n) {
  std::vector<int> seen(static_cast<size_t>(n * kWidth), -1);
  long start[2] = {0, 0}, count[2] = {n, kWidth};
  if (zvvarget(id, 0, start, count, seen.data()) != 0) return zvstrerror(zverr);
  for (long r = 0; r < n; ++r)
    for (long w = 0; w < kWidth; ++w)
      if (seen[static_cast<size_t>(r * kWidth + w)] != ValueAt(r, w))
        return "record " + std::to_string(r) + " is wrong";
  return "";
}

// Without a cache of decoded chunks every read goes to the stored frames,
// the writer's newest ones in its write buffer.
TEST(ChunkFollowers, ReadChunksWrittenAfterTheyOpened) {
  setenv("ZARVO_CHUNK_CACHE", "0", 1);
  TempDir dir;
  const std::string path = dir.file("growing.zv");
  int writer = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &writer), 0);
  int dims[2] = {zvdimdef(writer, "time", ZV_UNLIMITED), zvdimdef(writer, "w", kWidth)};
  ASSERT_EQ(zvvardef(writer, "v", ZV_INT, 2, dims), 0);
  const long lengths[2] = {kPerChunk, kWidth};
  ASSERT_EQ(zvvardefchunk(writer, 0, lengths), 0);
  ASSERT_EQ(zvendef(writer), 0);
  ASSERT_EQ(AppendRecords(writer, 0, kPerChunk), 0);
  ASSERT_EQ(zvsync(writer), 0);
  int reader = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), 0);
  EXPECT_EQ(CheckRecords(reader, kPerChunk), "");
  long records = kPerChunk;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(AppendRecords(writer, records, 25 * kPerChunk), 0);
    records += 25 * kPerChunk;
    EXPECT_EQ(CheckRecords(writer, records), "");  // before its commit
    ASSERT_EQ(zvsync(writer), 0);
    ASSERT_EQ(zvsync(reader), 0);
    EXPECT_EQ(CheckRecords(reader, records), "");
  }
  EXPECT_EQ(zvclose(reader), 0);
  EXPECT_EQ(zvclose(writer), 0);
}

}  // namespace
}  // namespace zvtest
