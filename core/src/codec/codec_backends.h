// codec_backends.h - one pair of functions per library, called by codec.cpp
// after it has checked the codec, the level and the sizes (so a backend may
// assume n, expected <= kMaxChunkBytes and a level inside its range).  Same
// results as Compress and Decompress in codec.h.
#ifndef ZARVO_CODEC_CODEC_BACKENDS_H
#define ZARVO_CODEC_CODEC_BACKENDS_H

#include <cstddef>

#include "codec/codec.h"

namespace zarvo {
namespace internal {

size_t ZstdBound(size_t n);
int ZstdCompress(int level, const void* in, size_t n, void* out, size_t capacity, size_t* written,
                 CodecContext* context);
int ZstdDecompress(const void* in, size_t n, void* out, size_t expected, CodecContext* context);

size_t Lz4Bound(size_t n);
int Lz4Compress(int level, const void* in, size_t n, void* out, size_t capacity, size_t* written);
int Lz4Decompress(const void* in, size_t n, void* out, size_t expected);

size_t DeflateBound(size_t n);
int DeflateCompress(int level, const void* in, size_t n, void* out, size_t capacity,
                    size_t* written);
int DeflateDecompress(const void* in, size_t n, void* out, size_t expected);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_CODEC_CODEC_BACKENDS_H
