// One zstd frame per chunk, with its content size and without zstd's own
// checksum (the stored chunk has a CRC-32C).  Decoding is single-shot into
// the caller's buffer, so zstd needs no window of its own: what a frame
// claims for its window cannot make it allocate.
#include <zarvo.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <memory>

#include "codec/codec_backends.h"
#include "format/little_endian.h"

namespace zarvo {
namespace internal {
namespace {

struct FreeCCtx {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct FreeDCtx {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

constexpr uint32_t kZstdFrameMagic = 0xFD2FB528;  // a skippable frame has another
const unsigned char kNoBytes[1] = {0};

int StatusOf(size_t zstd_result) {
  if (ZSTD_getErrorCode(zstd_result) == ZSTD_error_memory_allocation) return ZV_ENOMEM;
  return ZV_EINVAL;
}

}  // namespace

size_t ZstdBound(size_t n) { return ZSTD_compressBound(n); }

int ZstdCompress(int level, const void* in, size_t n, void* out, size_t capacity, size_t* written,
                 CodecContext* context) {
  std::unique_ptr<ZSTD_CCtx, FreeCCtx> own;
  auto* cctx = static_cast<ZSTD_CCtx*>(context ? context->zstd_compressor() : nullptr);
  if (context == nullptr) {
    own.reset(ZSTD_createCCtx());
    cctx = own.get();
  }
  if (cctx == nullptr) return ZV_ENOMEM;
  ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
  size_t r = ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
  if (!ZSTD_isError(r)) r = ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 1);
  if (!ZSTD_isError(r)) r = ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 0);
  if (!ZSTD_isError(r)) r = ZSTD_compress2(cctx, out, capacity, n ? in : kNoBytes, n);
  if (ZSTD_isError(r)) return StatusOf(r);
  *written = r;
  return ZV_NOERR;
}

int ZstdDecompress(const void* in, size_t n, void* out, size_t expected, CodecContext* context) {
  const auto* bytes = static_cast<const unsigned char*>(in);
  if (n < 4 || GetLe(bytes, 4) != kZstdFrameMagic) return ZV_ECORRUPT;
  // Exactly one frame, claiming exactly the size expected: concatenated
  // frames and trailing bytes are damage, not data.
  if (ZSTD_findFrameCompressedSize(in, n) != n) return ZV_ECORRUPT;
  if (ZSTD_getFrameContentSize(in, n) != expected) return ZV_ECORRUPT;
  std::unique_ptr<ZSTD_DCtx, FreeDCtx> own;
  auto* dctx = static_cast<ZSTD_DCtx*>(context ? context->zstd_decompressor() : nullptr);
  if (context == nullptr) {
    own.reset(ZSTD_createDCtx());
    dctx = own.get();
  }
  if (dctx == nullptr) return ZV_ENOMEM;
  ZSTD_DCtx_reset(dctx, ZSTD_reset_session_and_parameters);
  unsigned char spare;
  size_t r = ZSTD_decompressDCtx(dctx, expected ? out : &spare, expected, in, n);
  if (ZSTD_isError(r)) {
    return ZSTD_getErrorCode(r) == ZSTD_error_memory_allocation ? ZV_ENOMEM : ZV_ECORRUPT;
  }
  return r == expected ? ZV_NOERR : ZV_ECORRUPT;
}

}  // namespace internal
}  // namespace zarvo
