// What a process of a group notes of its writes into a chunk, and the share
// of them it sends to the process merging the chunk.  Runs must join where
// they touch or overlap (else the notes grow with the puts, not the chunk),
// and a share that does not fit the chunk it is read for must be refused
// before any of its values is copied.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/mpi_written_runs.h"
#include "format/little_endian.h"

namespace zvtest {
namespace {

namespace zi = zarvo::internal;
using Runs = std::vector<std::pair<uint64_t, uint64_t>>;

Runs Of(const zi::WrittenRuns& w) { return Runs(w.runs().begin(), w.runs().end()); }

TEST(WrittenRuns, JoinWhereTheyTouchOrOverlap) {
  const struct {
    const char* what;
    Runs noted, kept;
  } cases[] = {
      {"apart", {{0, 2}, {5, 7}}, {{0, 2}, {5, 7}}},
      {"touching after", {{0, 2}, {2, 4}}, {{0, 4}}},
      {"touching before", {{4, 6}, {1, 4}}, {{1, 6}}},
      {"overlapping", {{3, 8}, {1, 5}}, {{1, 8}}},
      {"inside", {{1, 9}, {3, 4}}, {{1, 9}}},
      {"bridging several", {{0, 1}, {3, 4}, {6, 7}, {9, 10}, {1, 9}}, {{0, 10}}},
      {"covering several", {{2, 3}, {5, 6}, {0, 8}}, {{0, 8}}},
      {"rows of a box", {{10, 12}, {20, 22}, {0, 2}}, {{0, 2}, {10, 12}, {20, 22}}},
      {"empty", {{4, 4}, {6, 5}}, {}},
  };
  for (const auto& c : cases) {
    zi::WrittenRuns w;
    for (const auto& r : c.noted) w.Note(r.first, r.second);
    EXPECT_EQ(Of(w), c.kept) << c.what;
  }
  zi::WrittenRuns a, b;
  a.Note(0, 2);
  a.Note(6, 8);
  b.Note(2, 3);
  b.Note(5, 6);
  a.Add(b);
  EXPECT_EQ(Of(a), (Runs{{0, 3}, {5, 8}}));
}

TEST(ChunkShare, CarriesOnlyTheWrittenValues) {
  constexpr size_t kWidth = 2;
  std::vector<unsigned char> chunk(10 * kWidth);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<unsigned char>(i + 1);
  zi::WrittenRuns runs;
  runs.Note(1, 3);
  runs.Note(7, 8);
  std::vector<unsigned char> message = {0xee};  // a share may follow others
  zi::AppendShare(runs, chunk.data(), kWidth, &message);
  zi::AppendShare(zi::WrittenRuns(), chunk.data(), kWidth, &message);
  size_t at = 1;
  zi::ChunkShare share, none;
  ASSERT_TRUE(zi::ReadShare(message, &at, 10, kWidth, &share));
  ASSERT_TRUE(zi::ReadShare(message, &at, 10, kWidth, &none));
  EXPECT_EQ(at, message.size());
  EXPECT_EQ(Of(share.runs), Of(runs));
  EXPECT_TRUE(none.runs.empty());
  std::vector<unsigned char> merged(chunk.size(), 0);
  zi::ApplyShare(share, kWidth, merged.data());
  for (size_t i = 0; i < 10; ++i) {
    const bool written = (i >= 1 && i < 3) || i == 7;
    for (size_t b = 0; b < kWidth; ++b)
      EXPECT_EQ(merged[i * kWidth + b], written ? chunk[i * kWidth + b] : 0) << i;
  }
}

// A share of the given runs with `values` bytes of values after them.
std::vector<unsigned char> Forged(const Runs& runs, size_t values, uint64_t count) {
  std::vector<unsigned char> m(8 + 16 * runs.size() + values, 0);
  zi::PutLe(m.data(), count, 8);
  for (size_t i = 0; i < runs.size(); ++i) {
    zi::PutLe(m.data() + 8 + 16 * i, runs[i].first, 8);
    zi::PutLe(m.data() + 16 + 16 * i, runs[i].second, 8);
  }
  return m;
}

TEST(ChunkShare, RefusedWhenItDoesNotFitTheChunk) {
  constexpr uint64_t kElements = 8;
  const struct {
    const char* what;
    std::vector<unsigned char> message;
  } cases[] = {
      {"no count", {1, 0, 0}},
      {"more runs than sent", Forged({{0, 1}}, 1, 2)},
      {"more runs than a chunk has room for", Forged({}, 0, kElements)},
      {"a run past the chunk", Forged({{6, 9}}, 3, 1)},
      {"an empty run", Forged({{3, 3}}, 0, 1)},
      {"runs out of order", Forged({{4, 5}, {1, 2}}, 2, 2)},
      {"runs that touch", Forged({{1, 2}, {2, 3}}, 2, 2)},
      {"values cut short", Forged({{0, 4}}, 3, 1)},
      {"a count that wraps", Forged({{0, 1}}, 1, uint64_t{1} << 60)},
  };
  for (const auto& c : cases) {
    size_t at = 0;
    zi::ChunkShare share;
    EXPECT_FALSE(zi::ReadShare(c.message, &at, kElements, 1, &share)) << c.what;
    EXPECT_EQ(at, 0u) << c.what;
  }
  size_t at = 0;
  zi::ChunkShare share;
  EXPECT_TRUE(zi::ReadShare(Forged({{0, 2}, {5, 8}}, 5, 2), &at, kElements, 1, &share));
}

}  // namespace
}  // namespace zvtest
