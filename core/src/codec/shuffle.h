// shuffle.h - the byte shuffle, the filter that runs before a codec.  It
// regroups the bytes of a chunk so that bytes of equal significance sit
// together, which is what makes smooth numeric data compress: a float
// field's sign and exponent bytes barely change from one element to the next.
// (A bit-level transposition was measured and loses to it on smooth float
// fields, in size and speed: docs/performance.md, "Chunk codecs".)
//
// Byte shuffle, for n bytes of elements of width w (1, 2, 4 or 8): with
// count = n / w elements, byte b of element i goes to out[b * count + i];
// the n % w bytes that make no whole element follow unchanged at
// out[count * w ...].  Width 1 is a copy.
//
// `in` and `out` must not overlap.  Thread safety: pure functions.
#ifndef ZARVO_CODEC_SHUFFLE_H
#define ZARVO_CODEC_SHUFFLE_H

#include <cstddef>

namespace zarvo {
namespace internal {

// True for the element widths the filters take: 1, 2, 4, 8.
bool IsFilterWidth(int width);

void ByteShuffle(const void* in, size_t n, int width, void* out);
void ByteUnshuffle(const void* in, size_t n, int width, void* out);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_CODEC_SHUFFLE_H
