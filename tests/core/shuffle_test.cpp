// The byte shuffle against its definition (byte b of element i goes to
// b * count + i; the tail that makes no whole element stays last) and as
// its own inverse, for every width, on lengths around the vector and block
// sizes the implementation works in, odd ones included.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec/shuffle.h"

namespace zvtest {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes Definition(const Bytes& in, int width) {
  size_t w = static_cast<size_t>(width), count = in.size() / w;
  Bytes out(in.size());
  for (size_t i = 0; i < count; ++i)
    for (size_t b = 0; b < w; ++b) out[b * count + i] = in[i * w + b];
  for (size_t k = count * w; k < in.size(); ++k) out[k] = in[k];
  return out;
}

TEST(ByteShuffle, MatchesTheDefinitionAndUndoesItself) {
  std::mt19937 rng(11);
  const size_t lengths[] = {0,
                            1,
                            3,
                            7,
                            8,
                            9,
                            15,
                            16,
                            17,
                            31,
                            33,
                            63,
                            65,
                            127,
                            129,
                            4095,
                            4097,
                            8191,
                            8200,
                            8 * 1024 + 5,
                            8 * 1024 * 3 + 7,
                            100003};
  for (int width : {1, 2, 4, 8})
    for (size_t n : lengths) {
      Bytes in(n);
      for (auto& c : in) c = static_cast<unsigned char>(rng());
      Bytes shuffled(n + 1, 0xEE), back(n + 1, 0xEE);  // a guard byte each
      zarvo::internal::ByteShuffle(in.data(), n, width, shuffled.data());
      ASSERT_EQ(shuffled[n], 0xEE);
      shuffled.pop_back();
      ASSERT_EQ(shuffled, Definition(in, width)) << "width " << width << " n " << n;
      zarvo::internal::ByteUnshuffle(shuffled.data(), n, width, back.data());
      ASSERT_EQ(back[n], 0xEE);
      back.pop_back();
      ASSERT_EQ(back, in) << "width " << width << " n " << n;
    }
}

TEST(ByteShuffle, WidthsAreTheElementSizes) {
  for (int w = -1; w <= 16; ++w)
    EXPECT_EQ(zarvo::internal::IsFilterWidth(w), w == 1 || w == 2 || w == 4 || w == 8) << w;
}

}  // namespace
}  // namespace zvtest
