// The pieces zvcopy moves: each within the budget, together covering the
// region exactly once, and as few as the budget allows.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "slab_walker.hpp"

namespace {

struct Case {
  const char* what;
  std::vector<long> corner, edges;
  size_t element, budget;
  size_t pieces;  // expected number of pieces
};

// Every element's flat index in the region, counted over all pieces.
std::map<long, int> covered(const Case& c, size_t& pieces, size_t& largest) {
  zvcopy::SlabWalker walker(c.corner, c.edges, c.element, c.budget);
  std::map<long, int> seen;
  std::vector<long> start, count;
  pieces = 0;
  largest = walker.largest_piece_bytes();
  while (walker.next(start, count)) {
    ++pieces;
    size_t bytes = c.element;
    for (long n : count) bytes *= static_cast<size_t>(n);
    EXPECT_LE(bytes, std::max(c.budget, c.element)) << c.what;
    EXPECT_LE(bytes, largest) << c.what;
    std::vector<long> at(start);
    size_t total = bytes / c.element;
    for (size_t k = 0; k < total; ++k) {
      long flat = 0;
      for (size_t d = 0; d < at.size(); ++d) flat = flat * c.edges[d] + (at[d] - c.corner[d]);
      ++seen[flat];
      for (size_t d = at.size(); d-- > 0;) {
        if (++at[d] < start[d] + count[d]) break;
        at[d] = start[d];
      }
    }
  }
  return seen;
}

TEST(SlabWalker, PiecesFitTheBudgetAndCoverTheRegionOnce) {
  const Case cases[] = {
      {"scalar", {}, {}, 8, 64, 1},
      {"whole variable fits", {0, 0}, {4, 5}, 4, 1024, 1},
      {"rows in runs", {0, 0}, {10, 5}, 4, 60, 4},  // 3 rows of 20 bytes per piece
      {"a record split along its next dimension", {2, 0, 0}, {3, 4, 6}, 8, 100, 6},
      {"a row larger than the budget", {0, 0}, {2, 10}, 8, 24, 8},
      {"budget below one element", {0}, {3}, 8, 4, 3},
      {"offset corner", {5, 1}, {2, 3}, 2, 6, 2},
      {"an empty record range", {0, 0}, {0, 7}, 4, 64, 0},
  };
  for (const Case& c : cases) {
    size_t pieces = 0, largest = 0;
    std::map<long, int> seen = covered(c, pieces, largest);
    long elements = 1;
    for (long e : c.edges) elements *= e;
    EXPECT_EQ(seen.size(), static_cast<size_t>(elements)) << c.what;
    for (const auto& entry : seen) EXPECT_EQ(entry.second, 1) << c.what << " at " << entry.first;
    EXPECT_EQ(pieces, c.pieces) << c.what;
  }
}

TEST(SlabWalker, ADeclaredPetabyteVariableNeedsOnlyTheBudget) {
  zvcopy::SlabWalker walker({0, 0}, {1L << 26, 1L << 26}, 8, 64 << 20);
  EXPECT_LE(walker.largest_piece_bytes(), size_t(64) << 20);
  std::vector<long> start, count;
  ASSERT_TRUE(walker.next(start, count));
  EXPECT_EQ(count[1], (64L << 20) / 8);  // a row of 512 MiB is cut in eight
  EXPECT_EQ(count[0], 1);
}

}  // namespace
