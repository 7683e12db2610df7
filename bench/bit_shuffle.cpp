// The bit shuffle works on groups of 8 elements: for each byte position b
// the group's 8 bytes form an 8x8 bit matrix (one row per element) whose
// transpose gives one byte for each of the 8 planes of that byte position.
// The transpose is its own inverse, so both directions share it.
#include "bit_shuffle.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace zvbench {
namespace {

// Byte k of x is row k; bit j of row k moves to bit k of byte j.
inline uint64_t Transpose8x8(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

template <int W>
void Shuffle(const unsigned char* in, size_t groups, unsigned char* out) {
  for (size_t q = 0; q < groups; ++q) {
    const unsigned char* group = in + q * 8 * W;
    for (int b = 0; b < W; ++b) {
      uint64_t rows = 0;
      for (int k = 0; k < 8; ++k) rows |= uint64_t{group[k * W + b]} << (8 * k);
      uint64_t planes = Transpose8x8(rows);
      for (int j = 0; j < 8; ++j)
        out[static_cast<size_t>(8 * b + j) * groups + q] =
            static_cast<unsigned char>(planes >> (8 * j));
    }
  }
}

template <int W>
void Unshuffle(const unsigned char* in, size_t groups, unsigned char* out) {
  for (size_t q = 0; q < groups; ++q) {
    unsigned char* group = out + q * 8 * W;
    for (int b = 0; b < W; ++b) {
      uint64_t planes = 0;
      for (int j = 0; j < 8; ++j)
        planes |= uint64_t{in[static_cast<size_t>(8 * b + j) * groups + q]} << (8 * j);
      uint64_t rows = Transpose8x8(planes);
      for (int k = 0; k < 8; ++k) group[k * W + b] = static_cast<unsigned char>(rows >> (8 * k));
    }
  }
}

template <void (*One)(const unsigned char*, size_t, unsigned char*),
          void (*Two)(const unsigned char*, size_t, unsigned char*),
          void (*Four)(const unsigned char*, size_t, unsigned char*),
          void (*Eight)(const unsigned char*, size_t, unsigned char*)>
void Run(const void* in, size_t n, int width, void* out) {
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  size_t groups = n / static_cast<size_t>(width) / 8;
  size_t whole = groups * 8 * static_cast<size_t>(width);
  switch (width) {
    case 1:
      One(src, groups, dst);
      break;
    case 2:
      Two(src, groups, dst);
      break;
    case 4:
      Four(src, groups, dst);
      break;
    case 8:
      Eight(src, groups, dst);
      break;
    default:
      whole = 0;
  }
  if (n > whole) std::memcpy(dst + whole, src + whole, n - whole);
}

}  // namespace

void BitShuffle(const void* in, size_t n, int width, void* out) {
  Run<Shuffle<1>, Shuffle<2>, Shuffle<4>, Shuffle<8>>(in, n, width, out);
}

void BitUnshuffle(const void* in, size_t n, int width, void* out) {
  Run<Unshuffle<1>, Unshuffle<2>, Unshuffle<4>, Unshuffle<8>>(in, n, width, out);
}

bool BitShuffleMatchesDefinition(const void* in, size_t n, int width) {
  const auto* src = static_cast<const unsigned char*>(in);
  std::vector<unsigned char> out(n);
  BitShuffle(in, n, width, out.data());
  size_t w = static_cast<size_t>(width), m = n / w - n / w % 8;
  for (size_t i = 0; i < m; ++i)
    for (size_t b = 0; b < w; ++b)
      for (int j = 0; j < 8; ++j) {
        int want = (src[i * w + b] >> j) & 1;
        int got = (out[(8 * b + static_cast<size_t>(j)) * (m / 8) + i / 8] >> (i % 8)) & 1;
        if (want != got) return false;
      }
  return std::memcmp(out.data() + m * w, src + m * w, n - m * w) == 0;
}

}  // namespace zvbench
