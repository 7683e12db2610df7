// The byte shuffle, templated on the width so that each plane's loop has a
// constant stride, which g++ and clang turn into vector shuffles.  Blocks
// of kBlock elements keep the reads of one block in the cache while each of
// the w planes is written from it.
#include <cstdint>
#include <cstring>

#include "codec/shuffle.h"

namespace zarvo {
namespace internal {
namespace {

constexpr size_t kBlock = 1024;

template <int W>
void Shuffle(const unsigned char* in, size_t count, unsigned char* out) {
  for (size_t start = 0; start < count; start += kBlock) {
    size_t end = count - start < kBlock ? count : start + kBlock;
    for (int b = 0; b < W; ++b) {
      unsigned char* plane = out + static_cast<size_t>(b) * count;
      for (size_t i = start; i < end; ++i) plane[i] = in[i * W + b];
    }
  }
}

template <int W>
void Unshuffle(const unsigned char* in, size_t count, unsigned char* out) {
  for (size_t start = 0; start < count; start += kBlock) {
    size_t end = count - start < kBlock ? count : start + kBlock;
    for (int b = 0; b < W; ++b) {
      const unsigned char* plane = in + static_cast<size_t>(b) * count;
      for (size_t i = start; i < end; ++i) out[i * W + b] = plane[i];
    }
  }
}

}  // namespace

bool IsFilterWidth(int width) { return width == 1 || width == 2 || width == 4 || width == 8; }

namespace {

// Shuffle or unshuffle: the whole elements through the width's own loop;
// the bytes past them, and every byte of an element width without one, as
// they are.
template <bool kForward>
void Transpose(const void* in, size_t n, int width, void* out) {
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  size_t count = n / static_cast<size_t>(width);
  size_t whole = count * static_cast<size_t>(width);
  switch (width) {
    case 2:
      kForward ? Shuffle<2>(src, count, dst) : Unshuffle<2>(src, count, dst);
      break;
    case 4:
      kForward ? Shuffle<4>(src, count, dst) : Unshuffle<4>(src, count, dst);
      break;
    case 8:
      kForward ? Shuffle<8>(src, count, dst) : Unshuffle<8>(src, count, dst);
      break;
    default:
      whole = 0;
  }
  if (n > whole) std::memcpy(dst + whole, src + whole, n - whole);
}

}  // namespace

void ByteShuffle(const void* in, size_t n, int width, void* out) {
  Transpose<true>(in, n, width, out);
}

void ByteUnshuffle(const void* in, size_t n, int width, void* out) {
  Transpose<false>(in, n, width, out);
}

}  // namespace internal
}  // namespace zarvo
