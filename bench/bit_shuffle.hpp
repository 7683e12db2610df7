// bit_shuffle.hpp - a bit-level transposition, measured against the byte
// shuffle as a filter before the chunk codecs (it is no part of the file
// format: it lost).  For n bytes of elements of width w (1, 2, 4, 8), with
// count = n / w and m = count - count % 8: bit j of byte b of element i
// (i < m) goes to bit (i % 8) of out[(8 * b + j) * (m / 8) + i / 8], i.e.
// 8 * w planes of m / 8 bytes; the bytes from element m on follow
// unchanged.  `in` and `out` must not overlap.
#ifndef ZARVO_BENCH_BIT_SHUFFLE_HPP
#define ZARVO_BENCH_BIT_SHUFFLE_HPP

#include <cstddef>

namespace zvbench {

void BitShuffle(const void* in, size_t n, int width, void* out);
void BitUnshuffle(const void* in, size_t n, int width, void* out);

// True when BitShuffle agrees with the definition above, bit by bit, on n
// bytes at in (a self-check that the figures measure what they claim).
bool BitShuffleMatchesDefinition(const void* in, size_t n, int width);

}  // namespace zvbench

#endif  // ZARVO_BENCH_BIT_SHUFFLE_HPP
