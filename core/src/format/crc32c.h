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

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_CRC32C_H
