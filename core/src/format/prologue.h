// prologue.h - the first 4096 bytes of a file, written once when the file
// is made and never again: magic, format version, format code and the size
// of each header slot.  Only the first 32 bytes are used; the rest is zero.
//
//   0  8  magic 89 5A 52 56 0D 0A 1A 0A
//   8  4  version (1; 2 for the extent format)
//  12  4  format code (1 compact, 2 large with version 1; 3 extent with 2)
//  16  8  slot size S (a multiple of 4096, at least 4096; 4096 in format 3)
//  24  4  CRC-32C of bytes 0..23
//  28  4  zero
//
// Thread safety: pure functions.
#ifndef ZARVO_FORMAT_PROLOGUE_H
#define ZARVO_FORMAT_PROLOGUE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarvo {
namespace internal {

constexpr uint32_t kFormatVersion = 1;        // formats 1 and 2
constexpr uint32_t kNewestFormatVersion = 2;  // format 3 (extent_codec.h)
constexpr size_t kPrologueUsed = 32;
constexpr uint64_t kMaxSlotSize = uint64_t{1} << 40;

struct Prologue {
  uint32_t version = kFormatVersion;
  int format = 1;
  uint64_t slot_size = 0;
};

// The whole 4096-byte prologue.
std::vector<unsigned char> EncodePrologue(const Prologue& prologue);

// Reads the first n bytes of a file (n may be short): ZV_NOERR, ZV_ENOTZV
// (no magic), ZV_EVERSION (a newer version) or ZV_ECORRUPT.
int DecodePrologue(const unsigned char* bytes, size_t n, Prologue* prologue);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_PROLOGUE_H
