// One zlib stream (RFC 1950: a two-byte header, deflate data, Adler-32)
// per chunk, with zlib's default window (32 KiB) and memory level.
// Inflating stops when the caller's buffer is full: a stream that wants to
// go on (a bomb) or that ends early is damage.
#include <zarvo.h>
#include <zlib.h>

#include <climits>

#include "codec/codec_backends.h"

namespace zarvo {
namespace internal {
namespace {

unsigned char kNoBytes[1] = {0};

uInt Clamp(size_t n) { return n > UINT_MAX ? UINT_MAX : static_cast<uInt>(n); }

}  // namespace

size_t DeflateBound(size_t n) { return compressBound(static_cast<uLong>(n)); }

int DeflateCompress(int level, const void* in, size_t n, void* out, size_t capacity,
                    size_t* written) {
  z_stream z{};
  int r = deflateInit(&z, level);
  if (r != Z_OK) return r == Z_MEM_ERROR ? ZV_ENOMEM : ZV_EINVAL;
  z.next_in = n ? static_cast<Bytef*>(const_cast<void*>(in)) : kNoBytes;
  z.avail_in = static_cast<uInt>(n);
  z.next_out = capacity ? static_cast<Bytef*>(out) : kNoBytes;
  z.avail_out = Clamp(capacity);
  r = deflate(&z, Z_FINISH);
  size_t produced = z.total_out;
  deflateEnd(&z);
  if (r != Z_STREAM_END) return ZV_EINVAL;  // out of room
  *written = produced;
  return ZV_NOERR;
}

int DeflateDecompress(const void* in, size_t n, void* out, size_t expected) {
  if (n > UINT_MAX) return ZV_ECORRUPT;
  z_stream z{};
  int r = inflateInit(&z);
  if (r != Z_OK) return r == Z_MEM_ERROR ? ZV_ENOMEM : ZV_EINVAL;
  z.next_in = n ? static_cast<Bytef*>(const_cast<void*>(in)) : kNoBytes;
  z.avail_in = static_cast<uInt>(n);
  unsigned char spare;
  z.next_out = expected ? static_cast<Bytef*>(out) : &spare;
  z.avail_out = static_cast<uInt>(expected);
  r = inflate(&z, Z_FINISH);
  bool whole = r == Z_STREAM_END && z.total_out == expected && z.avail_in == 0;
  inflateEnd(&z);
  if (r == Z_MEM_ERROR) return ZV_ENOMEM;
  return whole ? ZV_NOERR : ZV_ECORRUPT;
}

}  // namespace internal
}  // namespace zarvo
