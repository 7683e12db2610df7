// crc32c.hpp - the Castagnoli CRC that guards a file's prologue and header
// slots (docs/format.md, section 6), for zvdump --check.
//
// Thread safety: pure functions.
#ifndef ZVDUMP_CRC32C_HPP
#define ZVDUMP_CRC32C_HPP

#include <cstddef>
#include <cstdint>

namespace zvdump {

// Continues a CRC over more bytes: start with crc32c_begin(), feed the
// pieces in order, finish with crc32c_end().
constexpr uint32_t crc32c_begin() { return 0xFFFFFFFFu; }
uint32_t crc32c_update(uint32_t state, const unsigned char* bytes, size_t size);
constexpr uint32_t crc32c_end(uint32_t state) { return state ^ 0xFFFFFFFFu; }

}  // namespace zvdump

#endif  // ZVDUMP_CRC32C_HPP
