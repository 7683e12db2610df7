// A writer's decoded chunks are cached by where their stored bytes lie and
// their check value.  Pages freed by a chunk rewritten elsewhere are reused
// once no root can name them; another variable's chunk stored there with the
// very same bytes (one record of equal values, no codec) must still read its
// missing records as its own fill, not as the fill of the chunk that was
// cached from those pages before.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <string>
#include <vector>

#include "core_testing.h"

namespace zvtest {
namespace {

constexpr long kX = 1024, kChunkRecords = 4;
constexpr int kFillOfB = 5;

std::vector<int> Record(int seed) {
  std::vector<int> values(static_cast<size_t>(kX));
  for (long x = 0; x < kX; ++x)
    values[static_cast<size_t>(x)] = seed * 100000 + static_cast<int>(x);
  return values;
}

int PutRecord(int id, int varid, long r, const std::vector<int>& values) {
  long start[2] = {r, 0}, count[2] = {1, kX};
  return zvvarput(id, varid, start, count, values.data());
}

// Commits that change the header, so that both slots move past the commit
// that freed the first chunk's pages.
int CommitTimes(int id, int times) {
  for (int i = 0; i < times; ++i) {
    const int n = i;
    if (zvredef(id) != 0 || zvattput(id, -1, "step", ZV_INT, 1, &n) != 0 || zvendef(id) != 0 ||
        zvsync(id) != 0)
      return -1;
  }
  return 0;
}

TEST(ChunkCacheReuse, ReusedPagesWithEqualBytesReadAsTheirOwnVariablesFill) {
  for (int commits = 0; commits <= 8; ++commits) {
    SCOPED_TRACE("commits between: " + std::to_string(commits));
    TempDir dir;
    const std::string path = dir.file("reuse.zv");
    int id = -1;
    ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
    int dims[2] = {zvdimdef(id, "time", ZV_UNLIMITED), zvdimdef(id, "x", kX)};
    const long chunk[2] = {kChunkRecords, kX};
    ASSERT_EQ(zvvardef(id, "a", ZV_INT, 2, dims), 0);
    ASSERT_EQ(zvvardef(id, "b", ZV_INT, 2, dims), 1);
    for (int v = 0; v < 2; ++v) ASSERT_EQ(zvvardefchunk(id, v, chunk), 0);
    ASSERT_EQ(zvattput(id, 1, "_FillValue", ZV_INT, 1, &kFillOfB), 0);
    ASSERT_EQ(zvattput(id, -1, "step", ZV_INT, 1, &kFillOfB), 0);
    ASSERT_EQ(zvendef(id), 0);
    const std::vector<int> same = Record(1);
    // a's first chunk, stored with its one record and cached.
    ASSERT_EQ(PutRecord(id, 0, 0, same), 0);
    ASSERT_EQ(zvsync(id), 0);
    // Rewritten elsewhere with more records: its old pages are freed.
    for (long r = 1; r <= kChunkRecords; ++r) ASSERT_EQ(PutRecord(id, 0, r, Record(2)), 0);
    ASSERT_EQ(zvsync(id), 0);
    ASSERT_EQ(CommitTimes(id, commits), 0);
    // b's second chunk holds one record, bytes equal to a's first chunk's
    // old ones: it may land on the freed pages.
    ASSERT_EQ(PutRecord(id, 1, kChunkRecords, same), 0);
    ASSERT_EQ(zvsync(id), 0);
    // More records: b's chunk keeps its one record, the rest read as fill.
    for (long r = kChunkRecords + 1; r < 2 * kChunkRecords; ++r)
      ASSERT_EQ(PutRecord(id, 0, r, Record(3)), 0);
    ASSERT_EQ(zvsync(id), 0);
    std::vector<int> got(static_cast<size_t>(kX * (kChunkRecords - 1)));
    long start[2] = {kChunkRecords + 1, 0}, count[2] = {kChunkRecords - 1, kX};
    ASSERT_EQ(zvvarget(id, 1, start, count, got.data()), 0);
    EXPECT_EQ(got, std::vector<int>(got.size(), kFillOfB)) << "in the writer";
    ASSERT_EQ(zvclose(id), 0);
    ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
    ASSERT_EQ(zvvarget(id, 1, start, count, got.data()), 0);
    EXPECT_EQ(got, std::vector<int>(got.size(), kFillOfB)) << "reopened";
    ASSERT_EQ(zvclose(id), 0);
  }
}

}  // namespace
}  // namespace zvtest
