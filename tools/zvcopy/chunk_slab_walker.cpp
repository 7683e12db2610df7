// chunk_slab_walker.cpp - a SlabWalker over the chunk grid.
#include "chunk_slab_walker.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace zvcopy {
namespace {

// Walks a region in pieces of whole chunks by letting a SlabWalker step over a grid in which one
// cell is one chunk. The constructor derives the grid and the saturated byte size of a cell, and
// next() turns each box of cells back into value offsets and counts through to_values, which clips
// at the region's end.
size_t chunk_bytes(const std::vector<long>& chunk, size_t element_size) {
  size_t bytes = element_size;
  for (long length : chunk) {
    size_t along = static_cast<size_t>(std::max<long>(length, 1));
    bytes = bytes > SIZE_MAX / along ? SIZE_MAX : bytes * along;
  }
  return bytes;
}

}  // namespace

std::vector<long> ChunkSlabWalker::grid_of(const std::vector<long>& edges,
                                           const std::vector<long>& chunk) {
  // Rounds up: an edge of 10 with chunks of 4 gives (10 - 1) / 4 + 1 = 3 cells. An empty edge
  // gives 0.
  std::vector<long> grid(edges.size(), 0);
  for (size_t d = 0; d < edges.size(); ++d)
    grid[d] = edges[d] <= 0 ? 0 : (edges[d] - 1) / std::max<long>(chunk[d], 1) + 1;
  return grid;
}

// grid_ is built from the members edges_ and chunk_, as the parameters are already moved from;
// both must stay declared before it.
ChunkSlabWalker::ChunkSlabWalker(std::vector<long> edges, std::vector<long> chunk,
                                 size_t element_size, size_t budget)
    : edges_(std::move(edges)),
      chunk_(std::move(chunk)),
      grid_(std::vector<long>(edges_.size(), 0), grid_of(edges_, chunk_),
            chunk_bytes(chunk_, element_size), budget) {
  // The first piece is the largest: pieces are clipped only at the end.
  SlabWalker peek = grid_;
  // The look ahead runs on a copy, so grid_ still begins at the first piece. An empty region
  // leaves largest_ at 0.
  std::vector<long> start, count;
  if (!peek.next(start, count)) return;
  to_values(start, count, start, count);
  largest_ = element_size;
  for (long c : count) largest_ *= static_cast<size_t>(c);
}

void ChunkSlabWalker::to_values(const std::vector<long>& grid_start,
                                const std::vector<long>& grid_count, std::vector<long>& start,
                                std::vector<long>& count) const {
  // Results are built aside because the constructor passes the same two vectors as input and
  // output.
  std::vector<long> first(grid_start.size()), counts(grid_start.size());
  for (size_t d = 0; d < grid_start.size(); ++d) {
    first[d] = grid_start[d] * chunk_[d];
    // With edge 10 and chunk 4, cell 2 starts at 8 and is cut from 4 values to 2.
    counts[d] = std::min(grid_count[d] * chunk_[d], edges_[d] - first[d]);
  }
  start = std::move(first);
  count = std::move(counts);
}

bool ChunkSlabWalker::next(std::vector<long>& start, std::vector<long>& count) {
  if (!grid_.next(grid_start_, grid_count_)) return false;
  to_values(grid_start_, grid_count_, start, count);
  return true;
}

}  // namespace zvcopy
