// Element texts (as_string) and whole-buffer output (render, operator<<).
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zarvo.hpp>

namespace {

// Takes ownership of an as_string result.
std::string take(char* text) {
  // The array form of unique_ptr releases the text with delete[], even if copying it into the
  // string throws.
  std::unique_ptr<char[]> owned(text);
  return std::string(owned.get());
}

// C cannot be deduced, so callers name it, and naming T as well converts the literal to the
// element type before its address is taken. The one-element buffer is a temporary that lives until
// the end of the full expression, and take() then frees the text.
template <class C, class T>
std::string element_text(T value) {
  return take(C(1, &value).as_string(0));
}

TEST(ValueText, NumbersInTheStreamsDefaultFormat) {
  // These cases are written as negation or subtraction because C++ has no negative literals. For
  // int, 2147483648 alone would not fit the type, hence -2147483647 - 1 below.
  EXPECT_EQ((element_text<ZvValues_short, short>(-32768)), "-32768");
  EXPECT_EQ((element_text<ZvValues_short, short>(0)), "0");
  EXPECT_EQ((element_text<ZvValues_int, int>(-2147483647 - 1)), "-2147483648");
  EXPECT_EQ((element_text<ZvValues_zvlong, zvlong>(2147483647)), "2147483647");
  EXPECT_EQ((element_text<ZvValues_long, long>(-2147483647L)), "-2147483647");
  EXPECT_EQ((element_text<ZvValues_long, long>(-9223372036854775807L - 1)), "-9223372036854775808");
  // Six significant digits, the stream default: 3.1415926 is cut to 3.14159.
  EXPECT_EQ((element_text<ZvValues_float, float>(3.1415926f)), "3.14159");
  EXPECT_EQ((element_text<ZvValues_float, float>(100.0f)), "100");
  EXPECT_EQ((element_text<ZvValues_float, float>(9.969209968386869e36f)), "9.96921e+36");
  EXPECT_EQ((element_text<ZvValues_double, double>(0.1)), "0.1");
  // The sign of a negative zero is kept.
  EXPECT_EQ((element_text<ZvValues_double, double>(-0.0)), "-0");
  EXPECT_EQ((element_text<ZvValues_double, double>(-1.7976931348623157e308)), "-1.79769e+308");
  // Seven digits before the point exceed the precision of six, so the default format turns to an
  // exponent and rounds 1234567 to 1.23457e+06.
  EXPECT_EQ((element_text<ZvValues_double, double>(1234567.0)), "1.23457e+06");
}

// The text of one element, not of its neighbours.
TEST(ValueText, NumberOfTheElementAtTheIndex) {
  const int values[] = {1, 22, 333};
  ZvValues_int b(3, values);
  EXPECT_EQ(take(b.as_string(2)), "333");
  EXPECT_EQ(take(b.as_string(0)), "1");
}

// The 8-bit buffers give the text from element n to the first NUL, in an
// array of count + 1 chars that is NUL after the text.
TEST(ValueText, EightBitBuffersReadAsText) {
  struct Case {
    std::vector<char> chars;
    // Index of the element where the text starts; it may point at a NUL, as in the case with n =
    // 3, and the text is then empty.
    long n;
    std::string expected;
  };
  const Case cases[] = {
      {{'a', 'b', 'c', '\0', 'd', 'e'}, 0, "abc"},   {{'a', 'b', 'c', '\0', 'd', 'e'}, 4, "de"},
      {{'a', 'b', 'c', '\0', 'd', 'e'}, 3, ""},      {{'a', 'b', 'c', 'd', 'e', 'f'}, 4, "ef"},
      {{'a', 'b', 'c', 'd', 'e', 'f'}, 0, "abcdef"}, {{'x'}, 0, "x"},
  };
  for (const Case& c : cases) {
    const long count = static_cast<long>(c.chars.size());
    ZvValues_char chars(count, c.chars.data());
    std::vector<zvbyte> bytes(c.chars.begin(), c.chars.end());
    ZvValues_zvbyte zvbytes(count, bytes.data());
    // Both buffer types are called through the base class, so one set of cases covers the virtual
    // as_string of each.
    for (const ZvValues* b :
         {static_cast<const ZvValues*>(&chars), static_cast<const ZvValues*>(&zvbytes)}) {
      std::unique_ptr<char[]> text(b->as_string(c.n));
      EXPECT_EQ(std::string(text.get()), c.expected)
          << std::string(c.chars.begin(), c.chars.end()) << " from " << c.n;
      // Every char up to the array's end is readable and NUL past the text.
      for (long i = static_cast<long>(c.expected.size()); i <= count; ++i) {
        // The bound is inclusive because the array holds count + 1 chars. For "de" from index 4 of
        // six elements, text[2] to text[6] must be NUL.
        EXPECT_EQ(text[i], '\0') << "at " << i;
      }
    }
  }
}

TEST(ValueText, BytesAboveTheSignedRangeStayInTheText) {
  // Two bytes above 127 and a terminator. They must come out as the same bits in a char string,
  // neither dropped nor taken for the end.
  const zvbyte bytes[] = {0xC3, 0xA9, 0};
  ZvValues_zvbyte b(3, bytes);
  EXPECT_EQ(take(b.as_string(0)), "\xC3\xA9");
}

// Takes a non-const buffer, and also checks that render hands back the very stream it was given,
// which chained output relies on.
std::string rendered(ZvValues& b) {
  std::ostringstream os;
  std::ostream& returned = b.render(os);
  EXPECT_EQ(&returned, &os);
  return os.str();
}

template <class C, class T>
std::string render_of(std::initializer_list<T> values) {
  // The vector gives the constructor contiguous elements and a count. For an empty list the count
  // is 0 and data() may be null, so the buffer has to accept that.
  std::vector<T> v(values);
  C b(static_cast<long>(v.size()), v.data());
  return rendered(b);
}

TEST(ValueRender, ElementsSeparatedByCommaAndBlank) {
  EXPECT_EQ((render_of<ZvValues_int, int>({1, 2, 3})), "1, 2, 3");
  EXPECT_EQ((render_of<ZvValues_int, int>({7})), "7");
  EXPECT_EQ((render_of<ZvValues_int, int>({})), "");
  EXPECT_EQ((render_of<ZvValues_zvlong, zvlong>({-1, 0})), "-1, 0");
  EXPECT_EQ((render_of<ZvValues_long, long>({2147483648L, -3L})), "2147483648, -3");
  EXPECT_EQ((render_of<ZvValues_short, short>({-32768, 5})), "-32768, 5");
  // Byte elements print as characters, not numbers: 65 gives A.
  EXPECT_EQ((render_of<ZvValues_zvbyte, zvbyte>({65, 66})), "A, B");
  EXPECT_EQ((render_of<ZvValues_zvbyte, zvbyte>({})), "");
  // Floats render with seven significant digits and doubles with fifteen, unlike as_string, which
  // gives six for both.
  EXPECT_EQ((render_of<ZvValues_float, float>({1.0f / 3, 2.5f})), "0.3333333, 2.5");
  EXPECT_EQ((render_of<ZvValues_double, double>({1.0 / 3})), "0.333333333333333");
  EXPECT_EQ((render_of<ZvValues_double, double>({0.1, 1e20})), "0.1, 1e+20");
  ZvValues_double empty;
  EXPECT_EQ(rendered(empty), "");
}

// Text buffers: quoted, trailing NULs dropped, inner NULs kept.
TEST(ValueRender, CharBufferAsQuotedText) {
  EXPECT_EQ((render_of<ZvValues_char, char>({'h', 'i', '\0', '\0'})), "\"hi\"");
  EXPECT_EQ((render_of<ZvValues_char, char>({'h', 'i'})), "\"hi\"");
  EXPECT_EQ((render_of<ZvValues_char, char>({'\0', '\0'})), "\"\"");
  EXPECT_EQ((render_of<ZvValues_char, char>({})), "\"\"");
  // The length of 5 is needed because the expected text has an inner NUL: quote, a, NUL, b, quote.
  // Without it the string would end after the a.
  EXPECT_EQ((render_of<ZvValues_char, char>({'a', '\0', 'b', '\0'})), std::string("\"a\0b\"", 5));
  ZvValues_char never_filled;
  EXPECT_EQ(rendered(never_filled), "\"\"");
}

// Floating buffers use their own precision only during the call; no other
// format setting of the stream is touched.
TEST(ValueRender, FloatingPrecisionIsRestored) {
  const float third_f = 1.0f / 3;
  const double third_d = 1.0 / 3;
  ZvValues_float f(1, &third_f);
  ZvValues_double d(1, &third_d);

  std::ostringstream os;
  // Differs from the default of 6 and from both buffers' own precisions, so a wrong restore would
  // show.
  os.precision(3);
  f.render(os);
  EXPECT_EQ(os.precision(), 3);
  d.render(os);
  EXPECT_EQ(os.precision(), 3);
  os << ' ' << third_d;
  // The pieces run together: seven digits from the float buffer, fifteen from the double buffer,
  // then a blank and the plain double at the restored precision of 3.
  EXPECT_EQ(os.str(), "0.33333330.333333333333333 0.333");

  std::ostringstream sci;
  sci << std::scientific;
  f.render(sci);
  // In scientific format the precision counts digits after the point, so the float buffer's 7
  // gives 3.3333334. The caller's format flag stays in force during the call.
  EXPECT_EQ(sci.str(), "3.3333334e-01");
  EXPECT_TRUE(sci.flags() & std::ios_base::scientific);
  EXPECT_EQ(sci.precision(), 6);
}

// Integer buffers leave the stream's settings alone and obey them.
TEST(ValueRender, IntegerBuffersFollowTheStreamsSettings) {
  const int values[] = {255, 16};
  ZvValues_int b(2, values);
  std::ostringstream os;
  os << std::hex;
  b.render(os);
  EXPECT_EQ(os.str(), "ff, 10");
}

TEST(ValueRender, StreamInsertionRenders) {
  const short values[] = {4, -4};
  const ZvValues_short b(2, values);
  const char text[] = {'o', 'k', '\0'};
  ZvValues_char c(3, text);
  std::ostringstream os;
  // A const buffer and a reference to the base class are both accepted. The quotes around ok show
  // that the derived class's render is reached through the base.
  os << b << " / " << static_cast<const ZvValues&>(c) << '!';
  EXPECT_EQ(os.str(), "4, -4 / \"ok\"!");
}

}  // namespace
