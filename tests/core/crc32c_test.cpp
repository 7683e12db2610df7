// CRC-32C against its bit-by-bit definition, on lengths around the word and
// block sizes the implementation works in, from unaligned starts, and
// extended piece by piece from split points that cut words and blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "format/crc32c.h"

namespace zvtest {
namespace {

// Holds a slow reference checksum, one bit per step, against which the library's Crc32c and
// Crc32cExtend are compared. Fixed vectors pin Crc32c independently of that reference; seeded
// random buffers then go through both sides, whole or split in two.
uint32_t Definition(const unsigned char* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // Low bit first, so the polynomial is in its bit-reversed form and the register shifts right.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

std::vector<unsigned char> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> bytes(n);
  // Keeps the low 8 bits of each draw; mt19937's output is fixed by the standard, so a failure
  // repeats with the same bytes.
  for (auto& b : bytes) b = static_cast<unsigned char>(rng());
  return bytes;
}

TEST(Crc32c, KnownValues) {
  const unsigned char digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(zarvo::internal::Crc32c(digits, sizeof digits), 0xE3069283u);
  EXPECT_EQ(zarvo::internal::Crc32c(digits, 0), 0u);
  const std::vector<unsigned char> zeros(32, 0), ones(32, 0xFF);
  EXPECT_EQ(zarvo::internal::Crc32c(zeros.data(), zeros.size()), 0x8A9136AAu);
  EXPECT_EQ(zarvo::internal::Crc32c(ones.data(), ones.size()), 0x62A8AB43u);
}

TEST(Crc32c, MatchesTheDefinitionAtEveryLengthAndStart) {
  const std::vector<unsigned char> bytes = RandomBytes(3 * 3 * 4096 + 64, 5);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (size_t around : {4096u, 3 * 4096u, 2 * 3 * 4096u, 3 * 3 * 4096u})
    for (size_t n = around - 9; n <= around + 9; ++n) lengths.push_back(n);
  for (size_t n : lengths)
    for (size_t offset = 0; offset < 8; ++offset) {
      SCOPED_TRACE("length " + std::to_string(n) + " from " + std::to_string(offset));
      // The largest case ends at 36873 + 7 = 36880 of 36928 bytes; a longer length needs a larger
      // buffer.
      ASSERT_LE(offset + n, bytes.size());
      EXPECT_EQ(zarvo::internal::Crc32c(bytes.data() + offset, n),
                Definition(bytes.data() + offset, n));
    }
}

TEST(Crc32c, ExtendingPieceByPieceGivesTheWhole) {
  const std::vector<unsigned char> bytes = RandomBytes(5 * 4096 * 3 + 13, 9);
  const uint32_t whole = Definition(bytes.data(), bytes.size());
  // Split 0 extends from the empty checksum, 0; the last split adds no bytes, so front must come
  // back unchanged.
  for (size_t split : {size_t{0}, size_t{1}, size_t{7}, size_t{12}, size_t{4095}, size_t{12288},
                       size_t{12300}, bytes.size() - 5, bytes.size()}) {
    SCOPED_TRACE("split at " + std::to_string(split));
    const uint32_t front = zarvo::internal::Crc32c(bytes.data(), split);
    EXPECT_EQ(zarvo::internal::Crc32cExtend(front, bytes.data() + split, bytes.size() - split),
              whole);
  }
}

}  // namespace
}  // namespace zvtest
