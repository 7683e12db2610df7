// header_codec.h - one header slot's bytes <-> a Schema.
//
// Slot layout (little-endian; W = 4 in the compact format, 8 in the large):
//   0   4  slot magic "ZVHS" (5A 56 48 53)
//   4   4  CRC-32C of bytes [8, length)
//   8   8  length of the whole header in bytes (24 <= length <= slot size)
//  16   8  generation (the newest valid slot is the current header)
//  24   W  number of records
//       4  dimension count, then per dimension: name, size (W; 0 = record)
//          global attributes (an attribute list)
//       4  variable count, then per variable: name, type (4),
//          dimension count (4), dimension ids (4 each), attribute list
// name:           4-byte length (1..255), then that many bytes of UTF-8
// attribute list: 4-byte count, then per attribute: name, type (4),
//                 value count (4), the values (count * type length bytes)
// The header ends exactly at `length`.
//
// Thread safety: pure functions.
#ifndef ZARVO_FORMAT_HEADER_CODEC_H
#define ZARVO_FORMAT_HEADER_CODEC_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/schema.h"

namespace zarvo {
namespace internal {

constexpr size_t kSlotPreambleSize = 24;

// Generations of every format stay below this: a larger one is damage, and a
// commit that would reach it is refused rather than written where no reader
// would ever take it.
constexpr uint64_t kGenerationLimit = uint64_t{1} << 63;

// The encoded header of schema, generation `generation`.
std::vector<unsigned char> EncodeHeader(const Schema& schema, uint64_t generation);

// Checks the first kSlotPreambleSize bytes of a slot: magic and a length
// within the slot.  False for a slot that holds no header.
bool ReadSlotPreamble(const unsigned char* bytes, uint64_t slot_size, uint64_t* length);

// Decodes a whole header of `length` bytes of a file of that format:
// ZV_NOERR, or ZV_ECORRUPT for a wrong check value or any contradiction
// (counts, limits, names, types, ids, the record dimension's place, sizes
// too large for the format).
int DecodeHeader(const unsigned char* bytes, size_t length, int format, Schema* schema,
                 uint64_t* generation);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_HEADER_CODEC_H
