// codec.h - the compressors of chunked variables: zstd, lz4 and deflate from
// the distribution's libraries, behind one bounded interface.  A codec turns
// the bytes of one chunk (at most kMaxChunkBytes) into a payload and back.
// Decompression trusts nothing in the payload: it writes into a buffer of
// exactly the size the caller expects, never past it, never allocates in
// proportion to what the payload claims, and answers ZV_ECORRUPT unless the
// payload is one whole, well-formed stream that yields exactly that size.
//
// Stream formats (docs/format.md, "Chunk encoding"): zstd = one zstd frame
// with its content size; lz4 = one lz4 block (no frame); deflate = one zlib
// stream (RFC 1950: deflate data with its Adler-32 trailer).
//
// Thread safety: a CodecContext is one thread's; the functions are
// thread-safe given distinct contexts.
#ifndef ZARVO_CODEC_CODEC_H
#define ZARVO_CODEC_CODEC_H

#include <cstddef>
#include <cstdint>

namespace zarvo {
namespace internal {

enum class Codec : uint8_t { kNone = 0, kZstd = 1, kLz4 = 2, kDeflate = 3 };

// The largest chunk, uncompressed, that a variable may have.
constexpr size_t kMaxChunkBytes = size_t{256} << 20;

// True for the four codec ids above.
bool IsCodecId(int id);

// The level that `level` asks for: the codec's default for 0, the level
// itself inside the codec's range (zstd 1-22, lz4 1-12, deflate 1-9; none
// takes only 0), or -1 when it is outside.  What the inquiry reports.
int LevelInEffect(Codec codec, int level);

// Reusable compressor state (zstd's contexts), made on first use.  Keeping
// one per worker thread spares an allocation of several MiB per chunk.
class CodecContext {
 public:
  CodecContext() = default;
  ~CodecContext();
  CodecContext(const CodecContext&) = delete;
  CodecContext& operator=(const CodecContext&) = delete;

  void* zstd_compressor();    // ZSTD_CCtx*, or null when memory is short
  void* zstd_decompressor();  // ZSTD_DCtx*, or null when memory is short

 private:
  void* zstd_cctx_ = nullptr;
  void* zstd_dctx_ = nullptr;
};

// The largest payload that compressing n bytes (n <= kMaxChunkBytes) can
// give: a buffer of that size never makes Compress fail for lack of room.
size_t CompressBound(Codec codec, size_t n);

// Compresses n bytes at `level` (a level in effect, from LevelInEffect) into
// out[0..capacity).  ZV_NOERR with *written set; ZV_EINVAL for a bad codec
// or level, n above kMaxChunkBytes, or too little room; ZV_ENOMEM.
int Compress(Codec codec, int level, const void* in, size_t n, void* out, size_t capacity,
             size_t* written, CodecContext* context);

// Decompresses the payload in[0..n) into exactly `expected` bytes at out
// (expected <= kMaxChunkBytes).  ZV_NOERR only when the payload is one whole
// stream of the codec that decodes to exactly `expected` bytes;
// ZV_ECORRUPT otherwise (out may then hold anything); ZV_EINVAL for a bad
// codec or an expected size above the limit; ZV_ENOMEM.
int Decompress(Codec codec, const void* in, size_t n, void* out, size_t expected,
               CodecContext* context);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_CODEC_CODEC_H
