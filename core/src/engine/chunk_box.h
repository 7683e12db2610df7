// chunk_box.h - walking the part of a chunk that a hyperslab covers: the
// box common to two row-major arrays (the caller's values and one chunk),
// as runs that are contiguous in both.
//
// Thread safety: pure.
#ifndef ZARVO_ENGINE_CHUNK_BOX_H
#define ZARVO_ENGINE_CHUNK_BOX_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarvo {
namespace internal {

// A box of `extent` values at `a_corner` of array a (of `a_shape`) and
// `b_corner` of array b.  Calls fn(a_index, b_index, values) per run of
// the innermost dimension, indexes counting values from each array's start.
template <typename Fn>
int ForEachBoxRun(size_t ndims, const uint64_t* extent, const uint64_t* a_shape,
                  const uint64_t* a_corner, const uint64_t* b_shape, const uint64_t* b_corner,
                  Fn fn) {
  std::vector<uint64_t> a_stride(ndims), b_stride(ndims), index(ndims, 0);
  uint64_t a = 1, b = 1;
  for (size_t d = ndims; d-- > 0;) {
    a_stride[d] = a;
    b_stride[d] = b;
    a *= a_shape[d];
    b *= b_shape[d];
  }
  for (size_t d = 0; d < ndims; ++d)
    if (extent[d] == 0) return 0;
  const uint64_t run = extent[ndims - 1];
  for (;;) {
    uint64_t ai = 0, bi = 0;
    for (size_t d = 0; d < ndims; ++d) {
      ai += (a_corner[d] + index[d]) * a_stride[d];
      bi += (b_corner[d] + index[d]) * b_stride[d];
    }
    if (int status = fn(ai, bi, run)) return status;
    size_t d = ndims - 1;
    for (;;) {
      if (d == 0) return 0;
      --d;
      if (++index[d] < extent[d]) break;
      index[d] = 0;
    }
  }
}

// Visits every chunk coordinate in [first, last] (inclusive, per dimension).
template <typename Fn>
int ForEachChunk(size_t ndims, const uint64_t* first, const uint64_t* last, Fn fn) {
  std::vector<uint64_t> k(first, first + ndims);
  for (;;) {
    if (int status = fn(k.data())) return status;
    size_t d = ndims;
    for (;;) {
      if (d == 0) return 0;
      --d;
      if (++k[d] <= last[d]) break;
      k[d] = first[d];
    }
  }
}

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_CHUNK_BOX_H
