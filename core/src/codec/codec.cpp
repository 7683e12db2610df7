/*
 * Checks a request to compress or decompress one chunk, then passes it to the backend of its
 * codec; kNone has no backend and is copied here. A caller resolves its level with LevelInEffect
 * first, sizes the output with CompressBound, and then calls Compress. The CodecContext keeps
 * zstd's two states between calls, and only the zstd backend receives it.
 */
#include "codec/codec.h"

#include <zarvo.h>
#include <zstd.h>

#include <cstring>

#include "codec/codec_backends.h"

namespace zarvo {
namespace internal {
namespace {

struct LevelRange {
  int low, high, fallback;
};

// lz4's level 1 is its fast compressor; 2-12 are its high-compression
// levels.  zstd's and zlib's defaults are their libraries' own.
LevelRange RangeOf(Codec codec) {
  switch (codec) {
    case Codec::kZstd:
      return {1, 22, 3};
    case Codec::kLz4:
      return {1, 12, 1};
    case Codec::kDeflate:
      return {1, 9, 6};
    case Codec::kNone:
      break;
  }
  // With this range LevelInEffect accepts only level 0 for kNone, since 0 gives the fallback and
  // any other level lies outside.
  return {0, 0, 0};
}

}  // namespace

bool IsCodecId(int id) { return id >= 0 && id <= 3; }

int LevelInEffect(Codec codec, int level) {
  // A Codec can hold any uint8_t value. Without this test an unknown id would get kNone's range,
  // and level 0 would pass for it.
  if (!IsCodecId(static_cast<int>(codec))) return -1;
  LevelRange range = RangeOf(codec);
  // Zero has to be handled before the range test, because the three library codecs start at 1: for
  // zstd, 0 gives 3, 22 stays 22 and 23 gives -1.
  if (level == 0) return range.fallback;
  return level >= range.low && level <= range.high ? level : -1;
}

CodecContext::~CodecContext() {
  // A state that was never asked for is still null, which zstd's free functions accept.
  ZSTD_freeCCtx(static_cast<ZSTD_CCtx*>(zstd_cctx_));
  ZSTD_freeDCtx(static_cast<ZSTD_DCtx*>(zstd_dctx_));
}

void* CodecContext::zstd_compressor() {
  // A failed creation leaves the pointer null, so the next call tries again.
  if (zstd_cctx_ == nullptr) zstd_cctx_ = ZSTD_createCCtx();
  return zstd_cctx_;
}

void* CodecContext::zstd_decompressor() {
  if (zstd_dctx_ == nullptr) zstd_dctx_ = ZSTD_createDCtx();
  return zstd_dctx_;
}

size_t CompressBound(Codec codec, size_t n) {
  switch (codec) {
    case Codec::kZstd:
      return ZstdBound(n);
    case Codec::kLz4:
      return Lz4Bound(n);
    case Codec::kDeflate:
      return DeflateBound(n);
    case Codec::kNone:
      break;
  }
  return n;
}

int Compress(Codec codec, int level, const void* in, size_t n, void* out, size_t capacity,
             size_t* written, CodecContext* context) {
  if (n > kMaxChunkBytes || LevelInEffect(codec, level) != level || written == nullptr)
    return ZV_EINVAL;
  if (n > 0 && (in == nullptr || out == nullptr)) return ZV_EINVAL;
  switch (codec) {
    case Codec::kZstd:
      return ZstdCompress(level, in, n, out, capacity, written, context);
    case Codec::kLz4:
      return Lz4Compress(level, in, n, out, capacity, written);
    case Codec::kDeflate:
      return DeflateCompress(level, in, n, out, capacity, written);
    case Codec::kNone:
      break;
  }
  if (capacity < n) return ZV_EINVAL;
  // Null pointers are allowed when n is 0, and memcpy must not be given them even for zero bytes.
  if (n > 0) std::memcpy(out, in, n);
  *written = n;
  return ZV_NOERR;
}

int Decompress(Codec codec, const void* in, size_t n, void* out, size_t expected,
               CodecContext* context) {
  if (!IsCodecId(static_cast<int>(codec)) || expected > kMaxChunkBytes) return ZV_EINVAL;
  if ((expected > 0 && out == nullptr) || (n > 0 && in == nullptr)) return ZV_EINVAL;
  switch (codec) {
    case Codec::kZstd:
      return ZstdDecompress(in, n, out, expected, context);
    case Codec::kLz4:
      return Lz4Decompress(in, n, out, expected);
    case Codec::kDeflate:
      return DeflateDecompress(in, n, out, expected);
    case Codec::kNone:
      break;
  }
  // A plain copy carries no size or structure of its own, so its length is all that can be checked
  // here.
  if (n != expected) return ZV_ECORRUPT;
  if (n > 0) std::memcpy(out, in, n);
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
