// The pieces zvcopy puts into a chunked variable: boxes of whole chunks
// (clipped only at the region's end), so that no chunk is put in parts,
// together covering the region exactly once, within the budget whenever a
// chunk fits it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "chunk_slab_walker.hpp"

namespace {

// Runs the walker over a table of regions and checks each piece it returns for alignment, size and
// coverage. Every element of a piece is tallied under its flat position in the region, and the
// tallies are judged once the walker has no more pieces.
struct Case {
  const char* what;
  std::vector<long> edges, chunk;
  size_t element, budget;
  size_t pieces;  // expected number of pieces
};

TEST(ChunkSlabWalker, PiecesAreWholeChunksCoveringTheRegionOnce) {
  // In the run of chunk rows, a chunk takes 2 * 8 * 4 = 64 bytes, so a budget of 128 holds two and
  // the 12 rows make 3 pieces.
  const Case cases[] = {
      {"one piece holds every chunk", {6, 10}, {3, 4}, 4, 1024, 1},
      {"chunks pass both edges", {5, 7}, {4, 4}, 2, 1 << 20, 1},
      {"a run of chunk rows per piece", {12, 8}, {2, 8}, 4, 128, 3},
      {"a chunk larger than the budget", {4, 6}, {2, 3}, 8, 16, 4},
      {"records in chunks of 3, the last short", {7, 2, 5}, {3, 2, 5}, 4, 40, 3},
      {"chunk lengths past the region", {2, 3}, {100, 100}, 1, 8, 1},
      {"no records", {0, 4}, {2, 4}, 4, 64, 0},
  };
  for (const Case& c : cases) {
    zvcopy::ChunkSlabWalker walker(c.edges, c.chunk, c.element, c.budget);
    std::map<long, int> seen;
    std::vector<long> start, count;
    size_t pieces = 0;
    size_t chunk_bytes = c.element;
    for (long length : c.chunk) chunk_bytes *= static_cast<size_t>(length);
    while (walker.next(start, count)) {
      ++pieces;
      size_t bytes = c.element;
      for (size_t d = 0; d < count.size(); ++d) {
        bytes *= static_cast<size_t>(count[d]);
        EXPECT_EQ(start[d] % c.chunk[d], 0) << c.what << ": piece starts inside a chunk";
        bool ends_on_chunk = (start[d] + count[d]) % c.chunk[d] == 0;
        EXPECT_TRUE(ends_on_chunk || start[d] + count[d] == c.edges[d])
            << c.what << ": piece ends inside a chunk before the region's end";
      }
      EXPECT_LE(bytes, walker.largest_piece_bytes()) << c.what;
      // A chunk over the budget still goes whole: 2 * 3 * 8 = 48 bytes against a budget of 16.
      EXPECT_LE(bytes, std::max(c.budget, chunk_bytes)) << c.what;
      std::vector<long> at(start);
      for (size_t k = 0; k < bytes / c.element; ++k) {
        long flat = 0;
        // Row-major position: with edges 6 and 10, element (2, 3) becomes 23.
        for (size_t d = 0; d < at.size(); ++d) flat = flat * c.edges[d] + at[d];
        ++seen[flat];
        // Steps like an odometer, last dimension first; a dimension that runs out returns to its
        // start and carries into the one before.
        for (size_t d = at.size(); d-- > 0;) {
          if (++at[d] < start[d] + count[d]) break;
          at[d] = start[d];
        }
      }
    }
    long total = 1;
    for (long edge : c.edges) total *= edge;
    EXPECT_EQ(pieces, c.pieces) << c.what;
    // Finds gaps; the tallies below find overlaps.
    EXPECT_EQ(static_cast<long>(seen.size()), total) << c.what;
    for (const auto& entry : seen) EXPECT_EQ(entry.second, 1) << c.what << " at " << entry.first;
  }
}

}  // namespace
