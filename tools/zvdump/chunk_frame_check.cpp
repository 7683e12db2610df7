// chunk_frame_check.cpp - the header, check value and payload of a stored
// chunk.
#include "chunk_frame_check.hpp"

#include <lz4.h>
#include <zlib.h>
#include <zstd.h>

#include <climits>

#include "crc32c.hpp"
#include "slot_check.hpp"

namespace zvdump {
namespace {

// Judges one stored chunk held in memory. ChunkFrameChecker::problem goes from the cheap tests to
// the costly one: length, check value, header fields, and last the decoding of the payload. The
// order matters, because decode sizes its buffer from a header field that must first have been
// held against the chunk size. Each step returns a phrase naming the fault, and an empty string
// means that none was found.
constexpr size_t kHeaderBytes = 12;
constexpr size_t kFrameBytes = kHeaderBytes + 4;

// One zlib stream of exactly `expected` bytes ending at the payload's end.
bool inflate_exactly(const unsigned char* payload, size_t size, unsigned char* out,
                     size_t expected) {
  // zlib counts its input and output in unsigned int, so longer sizes would be cut short by the
  // casts below.
  if (size > UINT_MAX || expected > UINT_MAX) return false;
  z_stream stream = {};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<unsigned char*>(payload);
  stream.avail_in = static_cast<unsigned>(size);
  stream.next_out = out;
  stream.avail_out = static_cast<unsigned>(expected);
  int status = inflate(&stream, Z_FINISH);
  // All three conditions are needed: the stream reached its end, no input is left after it, and it
  // filled the output. With 100 bytes expected, a stream that ends properly after 90 fails only
  // the last one.
  bool whole = status == Z_STREAM_END && stream.avail_in == 0 && stream.total_out == expected;
  inflateEnd(&stream);
  return whole;
}

}  // namespace

std::string ChunkFrameChecker::decode(int codec, const unsigned char* payload, size_t size,
                                      size_t expected) {
  // The buffer is a member so that its capacity carries over from chunk to chunk.
  decoded_.resize(expected);
  unsigned char* out = decoded_.data();
  switch (codec) {
    case 1: {
      // zstd reports an unknown or unreadable size as values near 2^64, which cannot equal the
      // expected size, as that comes from a 32-bit field.
      unsigned long long content = ZSTD_getFrameContentSize(payload, size);
      if (content != expected) return "its zstd frame does not state the chunk's size";
      // ZSTD_decompress accepts several frames in a row, so the length of the first frame must
      // equal the whole payload.
      size_t frame = ZSTD_findFrameCompressedSize(payload, size);
      if (ZSTD_isError(frame) || frame != size) return "its payload is not one whole zstd frame";
      size_t got = ZSTD_decompress(out, expected, payload, size);
      if (ZSTD_isError(got) || got != expected) return "its zstd frame does not decode";
      return "";
    }
    case 2: {
      if (size > INT_MAX || expected > INT_MAX) return "its lz4 block is too long";
      int got =
          LZ4_decompress_safe(reinterpret_cast<const char*>(payload), reinterpret_cast<char*>(out),
                              static_cast<int>(size), static_cast<int>(expected));
      // A negative result means a malformed block; a smaller count means one that decodes but ends
      // early.
      if (got < 0 || static_cast<size_t>(got) != expected) return "its lz4 block does not decode";
      return "";
    }
    case 3:
      if (!inflate_exactly(payload, size, out, expected))
        return "its zlib stream does not decode to the chunk's size";
      return "";
    default:
      return "unknown codec " + std::to_string(codec);
  }
}

std::string ChunkFrameChecker::problem(const unsigned char* stored, size_t size, uint32_t check,
                                       uint64_t chunk_bytes, uint64_t record_bytes,
                                       uint64_t element_width) {
  // Has to come first: the reads below take the last 4 bytes and the 12 header bytes without
  // further tests.
  if (size < kFrameBytes) return "shorter than a chunk frame";
  // A chunk that is sound in itself but not the one the index entry describes is caught here,
  // where recomputing the CRC alone would pass it.
  uint32_t last = static_cast<uint32_t>(little_endian(stored + size - 4, 4));
  if (last != check) return "its check value is not the one its index entry names";
  uint32_t crc = crc32c_end(crc32c_update(crc32c_begin(), stored, size - 4));
  if (crc != last) return "check value does not match";
  // The header holds codec, filter, element width and a zero byte, then the decompressed length
  // and the payload length in 4 bytes each, low byte first.
  int codec = stored[0], filter = stored[1];
  uint64_t width = stored[2];
  uint64_t decompressed = little_endian(stored + 4, 4);
  uint64_t payload = little_endian(stored + 8, 4);
  if (codec > 3 || filter > 1 || width != element_width || stored[3] != 0)
    return "header fields not valid (codec " + std::to_string(codec) + ", filter " +
           std::to_string(filter) + ", width " + std::to_string(width) + ")";
  // With chunks of 160 bytes and records of 40, the lengths 40, 80, 120 and 160 pass and 100 does
  // not. A record_bytes of 0 leaves only the full chunk size.
  const bool whole_records = record_bytes != 0 && decompressed >= record_bytes &&
                             decompressed <= chunk_bytes && decompressed % record_bytes == 0;
  if (decompressed != chunk_bytes && !whole_records)
    return "it states " + std::to_string(decompressed) + " bytes for a chunk of " +
           std::to_string(chunk_bytes);
  if (payload != size - kFrameBytes)
    return "its payload length " + std::to_string(payload) + " is not its stored length less 16";
  if (codec == 0 && (payload != decompressed || filter != 0))
    return "an uncompressed chunk of the wrong length or with a filter";
  // An uncompressed payload is the values themselves, already covered by the CRC and the length
  // tests.
  if (codec == 0) return "";
  // Only the decoded length is judged, so a filter is not undone.
  return decode(codec, stored + kHeaderBytes, static_cast<size_t>(payload),
                static_cast<size_t>(decompressed));
}

}  // namespace zvdump
