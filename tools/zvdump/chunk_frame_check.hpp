// chunk_frame_check.hpp - whether the bytes of one stored chunk are what a
// writer stores, after docs/format.md section 8.
//
// Concept.  A stored chunk is a 12-byte header, a payload and a CRC-32C of
// everything before it.  The check takes the index's word for the chunk's
// last 4 bytes, recomputes the CRC, checks every header field against the
// variable (its element width, its chunk size D), and decodes the payload
// with the codec the header names into exactly D bytes, refusing a stream
// that ends early, runs long or leaves bytes over.  The codecs come from
// the distribution's libraries, used here directly so that the check does
// not trust the library it is checking.
//
// Thread safety: a ChunkFrameChecker is one thread's.
#ifndef ZVDUMP_CHUNK_FRAME_CHECK_HPP
#define ZVDUMP_CHUNK_FRAME_CHECK_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zvdump {

class ChunkFrameChecker {
 public:
  // Empty when the `size` bytes at `stored` are a sound stored chunk of
  // `chunk_bytes` (D, at most 256 MiB) bytes of elements of `element_width`
  // bytes whose last 4 bytes the index gives as `check`; otherwise what is
  // wrong.  A chunk of a record variable (`record_bytes`, the bytes of one
  // of its records, nonzero) may hold any whole number of its records from
  // one on: the last chunk stores only the records written so far.
  std::string problem(const unsigned char* stored, size_t size, uint32_t check,
                      uint64_t chunk_bytes, uint64_t record_bytes, uint64_t element_width);

 private:
  std::string decode(int codec, const unsigned char* payload, size_t size, size_t expected);

  std::vector<unsigned char> decoded_;
};

}  // namespace zvdump

#endif  // ZVDUMP_CHUNK_FRAME_CHECK_HPP
