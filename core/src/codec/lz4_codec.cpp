// One lz4 block per chunk (no lz4 frame: the stored chunk's header already
// holds the decompressed size and its CRC-32C covers the bytes).  Level 1 is
// lz4's fast compressor, 2-12 its high-compression one; both write the same
// block format.  lz4 counts in int, which 256 MiB chunks fit.
#include <lz4.h>
#include <lz4hc.h>
#include <zarvo.h>

#include <climits>

#include "codec/codec_backends.h"

namespace zarvo {
namespace internal {
namespace {
const char kNoBytes[1] = {0};
}  // namespace

size_t Lz4Bound(size_t n) {
  return n > static_cast<size_t>(LZ4_MAX_INPUT_SIZE) ? 0
                                                     : static_cast<size_t>(LZ4_COMPRESSBOUND(n));
}

int Lz4Compress(int level, const void* in, size_t n, void* out, size_t capacity, size_t* written) {
  int room = capacity > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(capacity);
  const char* src = n ? static_cast<const char*>(in) : kNoBytes;
  char* dst = static_cast<char*>(out);
  if (room == 0) return ZV_EINVAL;
  int size = static_cast<int>(n);
  int r = level <= 1 ? LZ4_compress_default(src, dst, size, room)
                     : LZ4_compress_HC(src, dst, size, room, level);
  if (r <= 0) {
    // Given the bound, only the high-compression state's allocation fails.
    return capacity >= Lz4Bound(n) ? ZV_ENOMEM : ZV_EINVAL;
  }
  *written = static_cast<size_t>(r);
  return ZV_NOERR;
}

int Lz4Decompress(const void* in, size_t n, void* out, size_t expected) {
  if (n == 0 || n > static_cast<size_t>(INT_MAX)) return ZV_ECORRUPT;
  char spare;
  // Decoding stops at the buffer's end and fails unless the block ends
  // exactly at the end of the input.
  int r =
      LZ4_decompress_safe(static_cast<const char*>(in), expected ? static_cast<char*>(out) : &spare,
                          static_cast<int>(n), static_cast<int>(expected));
  return r >= 0 && static_cast<size_t>(r) == expected ? ZV_NOERR : ZV_ECORRUPT;
}

}  // namespace internal
}  // namespace zarvo
