// The public header stands alone: this file includes it before anything
// else and uses the value model with nothing more.
#include <zarvo.hpp>

namespace {

long header_alone_round_trip() {
  const zvlong values[] = {7, zvFillInt};
  ZvValues_zvlong buffer(2, values);
  ZvValues* as_base = new ZvValues_zvlong(buffer);
  const long result = as_base->as_long(0) + buffer.invalid();
  char* text = as_base->as_string(0);
  const long first_char = text[0];
  delete[] text;
  delete as_base;
  ZvType type = zvTypeDouble;
  return result + first_char + type;
}

}  // namespace

#include <gtest/gtest.h>

TEST(PublicHeader, IsSelfContained) { EXPECT_EQ(header_alone_round_trip(), 7 + 1 + '7' + 6); }
