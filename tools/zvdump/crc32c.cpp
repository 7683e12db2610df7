// crc32c.cpp - a table-driven CRC-32C; headers are small, so one byte per
// step is fast enough.
#include "crc32c.hpp"

namespace zvdump {
namespace {

struct Table {
  uint32_t entry[256];
  Table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t crc = i;
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
      entry[i] = crc;
    }
  }
};

}  // namespace

uint32_t crc32c_update(uint32_t state, const unsigned char* bytes, size_t size) {
  static const Table table;
  for (size_t i = 0; i < size; ++i) state = table.entry[(state ^ bytes[i]) & 0xFFu] ^ (state >> 8);
  return state;
}

}  // namespace zvdump
