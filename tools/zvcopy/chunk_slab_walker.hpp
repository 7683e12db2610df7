// chunk_slab_walker.hpp - cutting a chunked variable's region into pieces
// of whole chunks.
//
// Concept.  A chunk written in parts is held, merged and perhaps stored
// more than once; a chunk written whole in one put is stored once.  So the
// region [0, edges) of a chunked output variable is walked as SlabWalker
// walks it, but over the grid of chunks (each a unit of its chunk's bytes):
// every piece is a box of whole chunks, clipped only at the region's end,
// of at most `budget` bytes whenever one chunk fits (else one chunk).
//
// Thread safety: one walker per thread.
#ifndef ZVCOPY_CHUNK_SLAB_WALKER_HPP
#define ZVCOPY_CHUNK_SLAB_WALKER_HPP

#include <cstddef>
#include <vector>

#include "slab_walker.hpp"

namespace zvcopy {

class ChunkSlabWalker {
 public:
  ChunkSlabWalker(std::vector<long> edges, std::vector<long> chunk, size_t element_size,
                  size_t budget);

  // The next piece, offsets from the region's corner; false once covered.
  bool next(std::vector<long>& start, std::vector<long>& count);

  // The byte size of the largest piece next() yields.
  size_t largest_piece_bytes() const { return largest_; }

 private:
  static std::vector<long> grid_of(const std::vector<long>& edges, const std::vector<long>& chunk);
  void to_values(const std::vector<long>& grid_start, const std::vector<long>& grid_count,
                 std::vector<long>& start, std::vector<long>& count) const;

  std::vector<long> edges_;
  std::vector<long> chunk_;
  SlabWalker grid_;
  size_t largest_ = 0;
  std::vector<long> grid_start_, grid_count_;
};

}  // namespace zvcopy

#endif  // ZVCOPY_CHUNK_SLAB_WALKER_HPP
