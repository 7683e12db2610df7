/*
 * Turns a chunk of raw bytes into a self-checking frame and back. Encoding filters into scratch,
 * compresses straight into the output behind the space left for the header, and falls back to the
 * raw bytes when that saves nothing. Header and CRC are written last, once the payload length is
 * known. Decoding checks the whole frame before it decompresses, and a filtered payload passes
 * through scratch before it is unshuffled into the caller's buffer.
 */
#include "codec/chunk_frame.h"

#include <zarvo.h>

#include <cstring>
#include <new>

#include "codec/shuffle.h"
#include "format/crc32c.h"
#include "format/little_endian.h"

namespace zarvo {
namespace internal {
namespace {

// The filtered bytes' buffer, grown to n; false when memory is short.
bool Reserve(std::vector<unsigned char>* buffer, size_t n) {
  try {
    // The buffer only grows here, so it may be longer than n and hold an earlier chunk's bytes;
    // callers must go by their own length.
    if (buffer->size() < n) buffer->resize(n);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void WriteHeader(const ChunkHeader& h, unsigned char* out) {
  out[0] = static_cast<unsigned char>(h.codec);
  out[1] = static_cast<unsigned char>(h.filter);
  out[2] = static_cast<unsigned char>(h.width);
  out[3] = 0;
  PutLe(out + 4, h.decompressed, 4);
  PutLe(out + 8, h.payload, 4);
}

void WriteFrame(const ChunkHeader& h, unsigned char* out, size_t* stored) {
  WriteHeader(h, out);
  // The payload must already be in place, as the CRC covers header and payload together. With a
  // payload of 100 bytes the CRC lies at 112 to 115 and the stored length is 116.
  size_t end = kChunkHeaderBytes + h.payload;
  PutLe(out + end, Crc32c(out, end), 4);
  *stored = end + 4;
}

bool ReadFrame(const unsigned char* in, size_t n, ChunkHeader* h) {
  // Must come first: it keeps the subtractions from wrapping and the header reads inside the
  // input.
  if (n < kChunkFrameBytes) return false;
  size_t end = n - 4;
  if (GetLe(in + end, 4) != Crc32c(in, end)) return false;
  if (!IsCodecId(in[0]) || in[1] > 1 || !IsFilterWidth(in[2]) || in[3] != 0) return false;
  h->codec = static_cast<Codec>(in[0]);
  h->filter = static_cast<Filter>(in[1]);
  h->width = in[2];
  h->decompressed = GetLe(in + 4, 4);
  h->payload = GetLe(in + 8, 4);
  // The payload must fill the frame exactly: 116 stored bytes are accepted only with a payload
  // length of 100.
  return h->payload == n - kChunkFrameBytes && h->decompressed <= kMaxChunkBytes;
}

}  // namespace

int CheckEncoding(const ChunkEncoding& e) {
  bool ok = IsCodecId(static_cast<int>(e.codec)) && LevelInEffect(e.codec, e.level) == e.level &&
            static_cast<int>(e.filter) <= 1 && IsFilterWidth(e.width);
  return ok ? ZV_NOERR : ZV_EINVAL;
}

size_t StoredChunkBound(const ChunkEncoding& encoding, size_t n) {
  // The raw length counts too, because EncodeChunk may store the chunk uncompressed.
  size_t bound = CompressBound(encoding.codec, n);
  return kChunkFrameBytes + (bound > n ? bound : n);
}

int EncodeChunk(const ChunkEncoding& e, const void* raw, size_t n, void* out, size_t capacity,
                size_t* stored, ChunkScratch* scratch) {
  if (CheckEncoding(e) != ZV_NOERR || n > kMaxChunkBytes || stored == nullptr ||
      scratch == nullptr || out == nullptr || (n > 0 && raw == nullptr) ||
      capacity < StoredChunkBound(e, n))
    return ZV_EINVAL;
  auto* frame = static_cast<unsigned char*>(out);
  ChunkHeader h{e.codec, e.filter, e.width, n, 0};
  const void* source = raw;
  // Without a codec the chunk is stored raw, so filtering it would be wasted work.
  if (e.filter != Filter::kNone && e.codec != Codec::kNone && n > 0) {
    if (!Reserve(&scratch->filtered, n)) return ZV_ENOMEM;
    ByteShuffle(raw, n, e.width, scratch->filtered.data());
    source = scratch->filtered.data();
  }
  if (e.codec != Codec::kNone) {
    int status = Compress(e.codec, e.level, source, n, frame + kChunkHeaderBytes,
                          capacity - kChunkFrameBytes, &h.payload, &scratch->codec);
    if (status != ZV_NOERR) return status;
  }
  // Equal length also falls back: 4096 bytes that compress to 4096 are stored raw, but 4095 is
  // kept. An empty chunk always lands here and takes 16 bytes. The copy reads raw, not source,
  // which may point at shuffled bytes.
  if (e.codec == Codec::kNone || h.payload >= n) {
    // Not worth a codec (or none asked for): the raw bytes, unfiltered.
    h = ChunkHeader{Codec::kNone, Filter::kNone, e.width, n, n};
    if (n > 0) std::memcpy(frame + kChunkHeaderBytes, raw, n);
  }
  WriteFrame(h, frame, stored);
  return ZV_NOERR;
}

uint32_t FrameRawChunk(int width, const void* raw, size_t n, unsigned char* header) {
  WriteHeader(ChunkHeader{Codec::kNone, Filter::kNone, width, n, n}, header);
  // Continues the header's CRC over the data, giving the value WriteFrame would compute over the
  // joined bytes.
  return Crc32cExtend(Crc32c(header, kChunkHeaderBytes), raw, n);
}

int CheckChunkFrame(const void* stored, size_t n, size_t expected, ChunkHeader* header) {
  if (expected > kMaxChunkBytes || header == nullptr) return ZV_EINVAL;
  if (stored == nullptr && n > 0) return ZV_EINVAL;
  const auto* bytes = static_cast<const unsigned char*>(stored);
  // A null pointer with n of 0 gets this far and is refused by length before any byte is read.
  if (!ReadFrame(bytes, n, header) || header->decompressed != expected) return ZV_ECORRUPT;
  return ZV_NOERR;
}

int DecodeCheckedChunk(const void* stored, const ChunkHeader& h, void* out, ChunkScratch* scratch) {
  const size_t expected = h.decompressed;
  if (scratch == nullptr || (expected > 0 && out == nullptr)) return ZV_EINVAL;
  const unsigned char* payload = static_cast<const unsigned char*>(stored) + kChunkHeaderBytes;
  bool filtered = h.filter != Filter::kNone && expected > 0;
  if (filtered && !Reserve(&scratch->filtered, expected)) return ZV_ENOMEM;
  // Unshuffling needs separate input and output, so only an unfiltered chunk is decompressed
  // directly into out.
  void* target = filtered ? scratch->filtered.data() : out;
  int status = Decompress(h.codec, payload, h.payload, target, expected, &scratch->codec);
  if (status != ZV_NOERR) return status;
  if (filtered) ByteUnshuffle(target, expected, h.width, out);
  return ZV_NOERR;
}

void TrimChunkScratch(ChunkScratch* scratch) {
  constexpr size_t kKeptFilterBytes = size_t{4} << 20;
  // Swapping with an empty vector releases the memory; clear() would keep the capacity. Exactly 4
  // MiB is still kept.
  if (scratch->filtered.capacity() > kKeptFilterBytes)
    std::vector<unsigned char>().swap(scratch->filtered);
}

int StoredChunkLength(const void* stored, size_t n, size_t* decompressed) {
  ChunkHeader h;
  if (stored == nullptr || !ReadFrame(static_cast<const unsigned char*>(stored), n, &h))
    return ZV_ECORRUPT;
  *decompressed = h.decompressed;
  return ZV_NOERR;
}

int DecodeChunk(const void* stored, size_t n, void* out, size_t expected, ChunkScratch* scratch,
                ChunkHeader* header) {
  if (expected > kMaxChunkBytes || scratch == nullptr || (expected > 0 && out == nullptr))
    return ZV_EINVAL;
  ChunkHeader h;
  int status = CheckChunkFrame(stored, n, expected, &h);
  if (status == ZV_NOERR) status = DecodeCheckedChunk(stored, h, out, scratch);
  // The caller's header is filled only after the payload has decoded too, so a failure leaves it
  // untouched.
  if (status == ZV_NOERR && header != nullptr) *header = h;
  return status;
}

}  // namespace internal
}  // namespace zarvo
