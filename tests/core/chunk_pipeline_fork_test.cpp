// A writer that forks while chunks it completed are still being encoded on
// the codec threads: those threads stayed in the parent, so nothing the
// child does with its copy of the writer may wait for them.  The child's
// get still sees the newest values, and its close returns.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "core_testing.h"

namespace zvtest {
namespace {

constexpr int kChildTimeoutMs = 5000;
// Large chunks at the slowest zstd level: encoding each takes long enough
// that the ones just completed are still queued or running at the fork.
constexpr long kChunkRecords = 4, kX = 1 << 16;
constexpr long kRows = 6;

int ValueAt(long r, long x) { return static_cast<int>((r * 7919 + x * 104729) % 100003); }

struct ChildStep {
  const char* what;
  bool get_first;  // read the chunks in flight before closing
};

class ForkWithChunksInFlight : public ::testing::TestWithParam<ChildStep> {};

TEST_P(ForkWithChunksInFlight, ChildsCloseReturnsAndItsGetsSeeTheNewestValues) {
  TempDir dir;
  const std::string path = dir.file("inflight.zv");
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  int dims[2] = {zvdimdef(id, "time", ZV_UNLIMITED), zvdimdef(id, "x", kX)};
  ASSERT_EQ(zvvardef(id, "v", ZV_INT, 2, dims), 0);
  const long chunk[2] = {kChunkRecords, kX};
  ASSERT_EQ(zvvardefchunk(id, 0, chunk), 0);
  ASSERT_EQ(zvvardefcodec(id, 0, ZV_CODEC_ZSTD, 22, 1), 0);
  ASSERT_EQ(zvendef(id), 0);
  std::vector<int> values(static_cast<size_t>(kChunkRecords * kX));
  for (long row = 0; row < kRows; ++row) {
    for (long i = 0; i < kChunkRecords * kX; ++i)
      values[static_cast<size_t>(i)] = ValueAt(row * kChunkRecords + i / kX, i % kX);
    long start[2] = {row * kChunkRecords, 0}, count[2] = {kChunkRecords, kX};
    ASSERT_EQ(zvvarput(id, 0, start, count, values.data()), 0);
  }
  const bool get_first = GetParam().get_first;
  Child child([&](const Reporter&) {
    if (get_first) {
      std::vector<int> got(values.size());
      long start[2] = {(kRows - 1) * kChunkRecords, 0}, count[2] = {kChunkRecords, kX};
      if (zvvarget(id, 0, start, count, got.data()) != 0) return 2;
      for (long i = 0; i < kChunkRecords * kX; ++i)
        if (got[static_cast<size_t>(i)] != ValueAt(start[0] + i / kX, i % kX)) return 3;
    }
    zvclose(id);
    return 0;
  });
  EXPECT_EQ(child.WaitWithin(kChildTimeoutMs), 0) << "-1: the child never returned from its close";
  ASSERT_EQ(zvclose(id), 0);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  std::vector<int> got(values.size());
  long start[2] = {(kRows - 1) * kChunkRecords, 0}, count[2] = {kChunkRecords, kX};
  ASSERT_EQ(zvvarget(id, 0, start, count, got.data()), 0);
  EXPECT_EQ(got, values);
  ASSERT_EQ(zvclose(id), 0);
}

const ChildStep kSteps[] = {{"close", false}, {"get_then_close", true}};

INSTANTIATE_TEST_SUITE_P(Steps, ForkWithChunksInFlight, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<ChildStep>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
}  // namespace zvtest
