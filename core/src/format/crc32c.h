// crc32c.h - CRC-32C (Castagnoli, reflected polynomial 0x82F63B78), the
// check value of the prologue and of each header slot.  Pure function;
// thread-safe.
#ifndef ZARVO_FORMAT_CRC32C_H
#define ZARVO_FORMAT_CRC32C_H

#include <cstddef>
#include <cstdint>

namespace zarvo {
namespace internal {

// The CRC-32C of n bytes (initial value 0xFFFFFFFF, final xor 0xFFFFFFFF;
// Crc32c("123456789") == 0xE3069283).
uint32_t Crc32c(const void* data, size_t n);

// The CRC-32C of a run of bytes extended by n more, from the run's own
// CRC-32C (0 for the empty run): what checks a long range piece by piece.
uint32_t Crc32cExtend(uint32_t crc, const void* data, size_t n);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_CRC32C_H
