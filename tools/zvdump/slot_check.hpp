// slot_check.hpp - one header slot of a file, checked after docs/format.md
// section 3: the preamble, the check value over the header, the body.
//
// Thread safety: plain functions; reads the file with pread.
#ifndef ZVDUMP_SLOT_CHECK_HPP
#define ZVDUMP_SLOT_CHECK_HPP

#include <cstdint>
#include <string>

#include "header_body_check.hpp"

namespace zvdump {

// empty: the preamble is all zero (no header written there yet).
enum class SlotState { empty, sound, damaged };

struct SlotResult {
  SlotState state = SlotState::empty;
  uint64_t generation = 0;
  std::string problem;  // for a damaged slot: what and which bytes
};

// The slot of `slot_size` bytes at `begin` of the file open as `fd`, of
// `file_size` bytes; width and last_type as for check_header_body.
// `summary`, when given, receives the schema of a sound header.
SlotResult check_slot(int fd, uint64_t file_size, uint64_t begin, uint64_t slot_size, int width,
                      uint32_t last_type, HeaderSummary* summary = nullptr);

// The CRC-32C of the file's bytes [begin, end), read in pieces; false when
// they cannot be read.
bool range_crc(int fd, uint64_t begin, uint64_t end, uint32_t& crc);

uint64_t little_endian(const unsigned char* bytes, int width);
// "bytes FIRST..LAST" (both included).
std::string byte_range(uint64_t first, uint64_t last);

}  // namespace zvdump

#endif  // ZVDUMP_SLOT_CHECK_HPP
