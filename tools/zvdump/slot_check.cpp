// slot_check.cpp - checking one header slot.
#include "slot_check.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "crc32c.hpp"
#include "file_reader.hpp"
#include "header_body_check.hpp"

namespace zvdump {
namespace {

// Checks one header slot from the outside in: preamble, length, generation, check value and last
// the body, stopping at the first problem. Each step relies on those before it, since the length
// must be bounded before it is used to read, and the body is parsed only once its check value
// matches. The helpers for check sums, little-endian numbers and byte ranges also serve the root
// and storage map checks.
constexpr unsigned char kSlotMagic[4] = {0x5A, 0x56, 0x48, 0x53};

}  // namespace

// Sets `crc` only on success; an empty range gives the check value of no bytes.
bool range_crc(int fd, uint64_t begin, uint64_t end, uint32_t& crc) {
  FileReader reader(fd, begin, end);
  unsigned char piece[1 << 16];
  uint32_t state = crc32c_begin();
  while (reader.position() < end) {
    // The last piece is cut to what is left: 150000 bytes are read as 65536, 65536 and 18928.
    uint64_t size = std::min<uint64_t>(sizeof piece, end - reader.position());
    if (!reader.read(piece, size)) return false;
    state = crc32c_update(state, piece, size);
  }
  crc = crc32c_end(state);
  return true;
}

// Goes from the last byte, the most significant, to the first: bytes 00 30 with width 2 give
// 0x3000, or 12288. The result holds at most 8 bytes.
uint64_t little_endian(const unsigned char* bytes, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

std::string byte_range(uint64_t first, uint64_t last) {
  return "bytes " + std::to_string(first) + ".." + std::to_string(last);
}

SlotResult check_slot(int fd, uint64_t file_size, uint64_t begin, uint64_t slot_size, int width,
                      uint32_t last_type, HeaderSummary* summary) {
  SlotResult result;
  unsigned char preamble[24];
  if (!read_at(fd, begin, preamble, sizeof preamble)) {
    result.state = SlotState::damaged;
    result.problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    return result;
  }
  static const unsigned char kZeros[24] = {};
  // Only the 24 preamble bytes decide this; whatever follows them is not looked at.
  if (std::memcmp(preamble, kZeros, sizeof preamble) == 0) return result;
  // From here on the slot is damaged unless the last step turns it sound, so each branch below
  // only has to set the problem.
  result.state = SlotState::damaged;
  uint64_t length = little_endian(preamble + 8, 8);
  result.generation = little_endian(preamble + 16, 8);
  if (std::memcmp(preamble, kSlotMagic, 4) != 0) {
    result.problem = "no slot magic at " + byte_range(begin, begin + 3);
  } else if (length < 24 || length > slot_size) {
    result.problem = "header length " + std::to_string(length) + " outside 24.." +
                     std::to_string(slot_size) + " (" + byte_range(begin + 8, begin + 15) + ")";
  } else if (begin + length > file_size) {
    result.problem =
        "the header (" + byte_range(begin, begin + length - 1) + ") runs past the end of the file";
  } else if (result.generation >= (uint64_t(1) << 63)) {
    // Generation 0 passes here, while a root slot with generation 0 is refused by its own check.
    result.problem = "generation out of range (" + byte_range(begin + 16, begin + 23) + ")";
  } else {
    uint32_t crc = 0;
    // Starts at byte 8, so the length and generation fields are covered too, but not the magic or
    // the check value at bytes 4..7.
    if (!range_crc(fd, begin + 8, begin + length, crc)) {
      result.problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    } else if (crc != little_endian(preamble + 4, 4)) {
      result.problem =
          "check value does not match the header (" + byte_range(begin, begin + length - 1) + ")";
    } else {
      // The body is what follows the 24-byte preamble; a length of exactly 24 leaves it empty.
      FileReader body(fd, begin + 24, begin + length);
      if (check_header_body(body, width, last_type, result.problem, summary))
        result.state = SlotState::sound;
      else
        result.problem = "malformed header: " + result.problem;
    }
  }
  return result;
}

}  // namespace zvdump
