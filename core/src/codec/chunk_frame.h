// chunk_frame.h - the bytes stored for one chunk: the chunk filtered,
// compressed, and framed with a small header and a CRC-32C, as
// docs/format.md ("Chunk encoding") gives byte for byte:
//
//   0   1  codec (0 none, 1 zstd, 2 lz4, 3 deflate)
//   1   1  filter (0 none, 1 byte shuffle)
//   2   1  element width of the filter (1, 2, 4 or 8)
//   3   1  zero
//   4   4  decompressed length D (<= 256 MiB), little-endian
//   8   4  payload length P, little-endian
//  12   P  payload: the filtered chunk, compressed by the codec
//  12+P 4  CRC-32C of bytes 0 .. 12+P-1
//
// A chunk that its codec would not shrink is stored as codec 0, filter 0
// (its raw bytes), whatever the variable asked for; readers take the header's
// word.  Decoding refuses (ZV_ECORRUPT) any stored chunk whose length, check
// value or header fields disagree, and never allocates beyond D.
//
// Thread safety: a ChunkScratch is one thread's; the functions are pure
// given distinct scratch.
#ifndef ZARVO_CODEC_CHUNK_FRAME_H
#define ZARVO_CODEC_CHUNK_FRAME_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/codec.h"

namespace zarvo {
namespace internal {

enum class Filter : uint8_t { kNone = 0, kShuffle = 1 };

constexpr size_t kChunkHeaderBytes = 12;
constexpr size_t kChunkFrameBytes = kChunkHeaderBytes + 4;  // header and CRC

// How a variable's chunks are encoded; `level` is a level in effect.
struct ChunkEncoding {
  Codec codec = Codec::kNone;
  int level = 0;
  Filter filter = Filter::kNone;
  int width = 1;
};

// The header fields of a stored chunk, as decoded.
struct ChunkHeader {
  Codec codec = Codec::kNone;
  Filter filter = Filter::kNone;
  int width = 1;
  size_t decompressed = 0;
  size_t payload = 0;
};

// What encoding and decoding reuse from chunk to chunk on one thread.
struct ChunkScratch {
  CodecContext codec;
  std::vector<unsigned char> filtered;
};

// Gives back a filter buffer grown past a few MiB, so that a thread that
// once met huge chunks does not hold as much for the rest of the process;
// a smaller one stays for the next chunk.
void TrimChunkScratch(ChunkScratch* scratch);

// ZV_NOERR when the encoding can be written: a codec id, a level in effect
// for it, a filter id, a filter width of 1, 2, 4 or 8.  ZV_EINVAL otherwise.
int CheckEncoding(const ChunkEncoding& encoding);

// The most bytes that storing a chunk of n bytes (n <= kMaxChunkBytes) can take.
size_t StoredChunkBound(const ChunkEncoding& encoding, size_t n);

// Encodes the n bytes at raw into out[0..capacity) and sets *stored to the
// length written.  ZV_NOERR; ZV_EINVAL (a bad encoding, n above
// kMaxChunkBytes, capacity below StoredChunkBound); ZV_ENOMEM.
int EncodeChunk(const ChunkEncoding& encoding, const void* raw, size_t n, void* out,
                size_t capacity, size_t* stored, ChunkScratch* scratch);

// The frame that EncodeChunk makes for n raw bytes stored as they are
// (codec none, elements of `width` bytes): its header into
// header[0..kChunkHeaderBytes), and the CRC-32C that ends it returned, so
// that the header, the bytes and the check can be written where they lie,
// without copying the bytes into one buffer.  n <= kMaxChunkBytes.
uint32_t FrameRawChunk(int width, const void* raw, size_t n, unsigned char* header);

// Decodes the n stored bytes into exactly `expected` bytes at out and, when
// `header` is not null, reports the header found.  ZV_NOERR; ZV_ECORRUPT
// (length, CRC-32C, a header field, or a payload that does not decode to
// exactly `expected` bytes); ZV_EINVAL (expected above kMaxChunkBytes);
// ZV_ENOMEM.  On failure out may hold anything.
int DecodeChunk(const void* stored, size_t n, void* out, size_t expected, ChunkScratch* scratch,
                ChunkHeader* header);

// The decompressed length D that the n stored bytes' header gives, once the
// frame's length, CRC-32C and header fields hold (ZV_NOERR), so that a
// caller that admits more than one D can choose the one to expect;
// ZV_ECORRUPT otherwise.
int StoredChunkLength(const void* stored, size_t n, size_t* decompressed);

// DecodeChunk in two steps, so that a caller can refuse a damaged frame
// before it allocates the `expected` bytes to decode into.  CheckChunkFrame
// checks the n stored bytes (length, CRC-32C, header fields, a decoded
// length of exactly `expected`) and sets *header: ZV_NOERR; ZV_ECORRUPT;
// ZV_EINVAL (expected above kMaxChunkBytes, header null).
int CheckChunkFrame(const void* stored, size_t n, size_t expected, ChunkHeader* header);

// Decodes a frame that CheckChunkFrame accepted with `header` into
// header.decompressed bytes at out.  ZV_NOERR; ZV_ECORRUPT (a payload that
// does not decode to exactly that length); ZV_ENOMEM; ZV_EINVAL.
int DecodeCheckedChunk(const void* stored, const ChunkHeader& header, void* out,
                       ChunkScratch* scratch);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_CODEC_CHUNK_FRAME_H
