// CRC-32C: the processor's instruction where it has one (x86-64 with
// SSE4.2), else table-driven, eight bytes per step (slicing by 8).  Every
// stored chunk is checked whole when written and when read, so the check
// runs at the speed of memory or it dominates appending and reading.
#include "format/crc32c.h"

#include <array>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <nmmintrin.h>
#define ZARVO_CRC32C_SSE42 1
#endif

namespace zarvo {
namespace internal {
namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}

const Tables& CrcTables() {
  static const Tables tables = MakeTables();
  return tables;
}

uint32_t ExtendByTables(uint32_t crc, const void* data, size_t n) {
  const Tables& t = CrcTables();
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t c = crc ^ 0xFFFFFFFFu;
  while (n >= 8) {
    uint32_t lo =
        c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
  return c ^ 0xFFFFFFFFu;
}

#ifdef ZARVO_CRC32C_SSE42
#define ZARVO_CRC_TARGET __attribute__((target("sse4.2")))

ZARVO_CRC_TARGET uint64_t StepWords(uint64_t c, const unsigned char* p, size_t words) {
  for (size_t i = 0; i < words; ++i) {
    uint64_t word;
    std::memcpy(&word, p + 8 * i, 8);  // any alignment; the instruction reads little-endian
    c = _mm_crc32_u64(c, word);
  }
  return c;
}

// One instruction has a latency of several cycles but a throughput of one
// a cycle: three streams over adjacent blocks run at once, then join.  A
// stream's state carried past b zero bytes is linear in the state, so the
// join is a table lookup per state byte.
constexpr size_t kStreamBlock = 4096;
using ShiftTables = std::array<std::array<uint32_t, 256>, 4>;

ZARVO_CRC_TARGET ShiftTables MakeShiftTables() {
  uint32_t basis[32];
  for (int bit = 0; bit < 32; ++bit) {
    uint64_t c = uint64_t{1} << bit;
    for (size_t i = 0; i < kStreamBlock / 8; ++i) c = _mm_crc32_u64(c, 0);
    basis[bit] = static_cast<uint32_t>(c);
  }
  ShiftTables t{};
  for (int k = 0; k < 4; ++k)
    for (uint32_t b = 0; b < 256; ++b)
      for (int bit = 0; bit < 8; ++bit)
        if (b & (1u << bit)) t[k][b] ^= basis[8 * k + bit];
  return t;
}

uint32_t ShiftPastBlock(const ShiftTables& t, uint32_t c) {
  return t[0][c & 0xFF] ^ t[1][(c >> 8) & 0xFF] ^ t[2][(c >> 16) & 0xFF] ^ t[3][c >> 24];
}

ZARVO_CRC_TARGET uint32_t ExtendByInstruction(uint32_t crc, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t c = crc ^ 0xFFFFFFFFu;
  if (n >= 3 * kStreamBlock) {
    static const ShiftTables shift = MakeShiftTables();
    for (; n >= 3 * kStreamBlock; p += 3 * kStreamBlock, n -= 3 * kStreamBlock) {
      uint64_t a = c, b = 0, d = 0;
      for (size_t i = 0; i < kStreamBlock; i += 8) {
        uint64_t wa, wb, wd;
        std::memcpy(&wa, p + i, 8);
        std::memcpy(&wb, p + kStreamBlock + i, 8);
        std::memcpy(&wd, p + 2 * kStreamBlock + i, 8);
        a = _mm_crc32_u64(a, wa);
        b = _mm_crc32_u64(b, wb);
        d = _mm_crc32_u64(d, wd);
      }
      const uint32_t ab =
          ShiftPastBlock(shift, static_cast<uint32_t>(a)) ^ static_cast<uint32_t>(b);
      c = ShiftPastBlock(shift, ab) ^ static_cast<uint32_t>(d);
    }
  }
  c = StepWords(c, p, n / 8);
  p += n / 8 * 8;
  n %= 8;
  auto c32 = static_cast<uint32_t>(c);
  for (; n > 0; ++p, --n) c32 = _mm_crc32_u8(c32, *p);
  return c32 ^ 0xFFFFFFFFu;
}

bool HasInstruction() {
  static const bool has = __builtin_cpu_supports("sse4.2") != 0;
  return has;
}
#endif

}  // namespace

uint32_t Crc32c(const void* data, size_t n) { return Crc32cExtend(0, data, n); }

uint32_t Crc32cExtend(uint32_t crc, const void* data, size_t n) {
#ifdef ZARVO_CRC32C_SSE42
  if (HasInstruction()) return ExtendByInstruction(crc, data, n);
#endif
  return ExtendByTables(crc, data, n);
}

}  // namespace internal
}  // namespace zarvo
