// chunk_slab.h - the chunks a hyperslab of a chunked variable touches, and
// per chunk the box they share, as puts and gets walk them.
//
// Thread safety: a SlabChunks is one thread's.
#ifndef ZARVO_ENGINE_CHUNK_SLAB_H
#define ZARVO_ENGINE_CHUNK_SLAB_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/chunk_layout.h"

namespace zarvo {
namespace internal {

// The chunks a hyperslab touches, and per chunk the box they share.
struct SlabChunks {
  size_t ndims = 0;
  std::vector<uint64_t> start, count, first, last, corner, box_in_chunk, box_in_slab, extent;

  SlabChunks(const ChunkGrid& grid, const long* s, const long* c) : ndims(grid.ndims) {
    for (size_t d = 0; d < ndims; ++d) {
      start.push_back(static_cast<uint64_t>(s[d]));
      count.push_back(static_cast<uint64_t>(c[d]));
      first.push_back(start[d] / grid.lengths[d]);
      last.push_back((start[d] + count[d] - 1) / grid.lengths[d]);
    }
    corner.resize(ndims);
    box_in_chunk.resize(ndims);
    box_in_slab.resize(ndims);
    extent.resize(ndims);
  }
  // Sets the box for chunk k; true when it covers every value of the chunk
  // that lies in the variable's fixed dimensions (all of it along the
  // record dimension).
  bool Select(const ChunkGrid& grid, const uint64_t* k) {
    bool whole = true;
    for (size_t d = 0; d < ndims; ++d) {
      corner[d] = k[d] * grid.lengths[d];
      const uint64_t lo = std::max(start[d], corner[d]);
      const uint64_t hi = std::min(start[d] + count[d], corner[d] + grid.lengths[d]);
      box_in_chunk[d] = lo - corner[d];
      box_in_slab[d] = lo - start[d];
      extent[d] = hi - lo;
      const uint64_t chunk_end = d == 0 && grid.is_record
                                     ? corner[d] + grid.lengths[d]
                                     : std::min(corner[d] + grid.lengths[d], grid.shape[d]);
      whole = whole && lo == corner[d] && hi == chunk_end;
    }
    return whole;
  }
  // For the chunk Select chose: true when the box is the whole chunk array,
  // every byte of which a put then overwrites.
  bool CoversChunk(const ChunkGrid& grid) const {
    for (size_t d = 0; d < ndims; ++d)
      if (box_in_chunk[d] != 0 || extent[d] != grid.lengths[d]) return false;
    return true;
  }
  // For the chunk Select chose: true when the box is the whole chunk and the
  // chunk's values lie in one run of the hyperslab's (so that it can be
  // decoded where the caller wants its values); *at is where the run begins.
  bool ChunkIsOneRun(const ChunkGrid& grid, uint64_t* at) const {
    if (!CoversChunk(grid)) return false;
    uint64_t index = 0;
    for (size_t d = 0; d < ndims; ++d) {
      if (d > 0 && count[d] != grid.lengths[d]) return false;
      index = index * count[d] + box_in_slab[d];
    }
    *at = index;
    return true;
  }
  // For the chunk Select chose: true when the hyperslab covers the chunk's
  // last record and, in every other dimension, all of the chunk.
  bool CompletesRecordChunk(const ChunkGrid& grid) const {
    if (!grid.is_record || box_in_chunk[0] + extent[0] != grid.lengths[0]) return false;
    for (size_t d = 1; d < ndims; ++d)
      if (box_in_chunk[d] != 0 ||
          corner[d] + extent[d] != std::min(corner[d] + grid.lengths[d], grid.shape[d]))
        return false;
    return true;
  }
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_CHUNK_SLAB_H
