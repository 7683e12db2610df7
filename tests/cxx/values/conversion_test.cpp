// The conversion matrix of the buffer family: every source class, every
// target, at and around each bound.  One table; each row may stand for a
// group of source classes or targets that must agree.
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zarvo.hpp>

namespace {

// Runs a table of conversions in which one stored value is read back as another type. For each
// row, expand turns a group into single classes or targets, make builds a one-element buffer of
// the source class, convert calls the matching as_ method on element 0, and same compares the
// result with the expected double. Values and results all travel as double, so one Row layout
// serves every pair of types. The two shorter tests after the matrix cover the element index and
// calls through a base pointer.
enum class Source {
  Zvbyte,
  Char,
  Short,
  Int,
  Zvlong,
  Long,
  Float,
  Double,
  // The groups stand after the eight single classes because name() uses the enumerator as an index
  // into eight strings. A group must pass through expand first: make has no case for it and
  // returns null.
  Int32Classes,  // ZvValues_int, ZvValues_zvlong and ZvValues_long
  Floating       // ZvValues_float and ZvValues_double
};

// Kept in the same order as the strings in name(Target), with the group last for the same reason
// as in Source.
enum class Target {
  Zvbyte,
  Char,
  Short,
  Int,
  Zvlong,
  Long,
  Float,
  Double,
  All32  // as_int, as_zvlong and as_long
};

// A double holds each integer in the table exactly, including the long values beyond 32 bits,
// since they all lie well below 2 to the 53rd.
struct Row {
  Source source;
  // The conversion can change the value: 0.1 in a Float row is stored as 0.1f, so that row expects
  // 0.1f widened to double, not 0.1.
  double value;  // converted to the source's element type first
  Target target;
  double expected;
};

// A single class comes back as a list of one, so the caller loops the same way in both cases. A
// row with Int32Classes and All32 grows into 3 by 3, or 9 checks.
std::vector<Source> expand(Source s) {
  if (s == Source::Int32Classes) return {Source::Int, Source::Zvlong, Source::Long};
  if (s == Source::Floating) return {Source::Float, Source::Double};
  return {s};
}

std::vector<Target> expand(Target t) {
  if (t == Target::All32) return {Target::Int, Target::Zvlong, Target::Long};
  return {t};
}

// The element is a parameter of this function, so its address is good only during the call. This
// works because the buffer copies the value into an array of its own.
template <class Class, class T>
std::unique_ptr<ZvValues> one(T element) {
  return std::make_unique<Class>(1, &element);
}

// The value must be in range for the source's element type, as converting an out-of-range double
// to an integer is undefined in C++. That is why 2147483648 appears with Long but not with
// Int32Classes.
std::unique_ptr<ZvValues> make(Source s, double v) {
  switch (s) {
    case Source::Zvbyte:
      return one<ZvValues_zvbyte>(static_cast<zvbyte>(v));
    case Source::Char:
      // Goes through signed char so that -56 is converted in range even where plain char is
      // unsigned; the buffer then holds the bits of 200.
      return one<ZvValues_char>(static_cast<char>(static_cast<signed char>(v)));
    case Source::Short:
      return one<ZvValues_short>(static_cast<short>(v));
    case Source::Int:
      return one<ZvValues_int>(static_cast<int>(v));
    case Source::Zvlong:
      return one<ZvValues_zvlong>(static_cast<zvlong>(v));
    case Source::Long:
      return one<ZvValues_long>(static_cast<long>(v));
    case Source::Float:
      return one<ZvValues_float>(static_cast<float>(v));
    case Source::Double:
      return one<ZvValues_double>(v);
    default:
      return nullptr;
  }
}

// Every result as a double (exact for all of them); char read as signed.
double convert(const ZvValues& b, Target t) {
  switch (t) {
    case Target::Zvbyte:
      return b.as_zvbyte(0);
    case Target::Char:
      // Without the cast, a platform with unsigned char would give 200 where the table expects
      // -56.
      return static_cast<signed char>(b.as_char(0));
    case Target::Short:
      return b.as_short(0);
    case Target::Int:
      return b.as_int(0);
    case Target::Zvlong:
      return b.as_zvlong(0);
    case Target::Long:
      return static_cast<double>(b.as_long(0));
    case Target::Float:
      return b.as_float(0);
    case Target::Double:
      return b.as_double(0);
    default:
      // Reached only by a group target, which expand has already replaced by the time the matrix
      // test calls this.
      return -1;
  }
}

const char* name(Source s) {
  const char* names[] = {"zvbyte", "char", "short", "int", "zvlong", "long", "float", "double"};
  // Valid for the eight single classes only; a group's enumerator would index past the end.
  return names[static_cast<int>(s)];
}

const char* name(Target t) {
  const char* names[] = {"as_zvbyte", "as_char", "as_short", "as_int",
                         "as_zvlong", "as_long", "as_float", "as_double"};
  return names[static_cast<int>(t)];
}

// Plain equality is not enough at two points. NaN never equals itself, so it is matched by kind,
// and 0.0 == -0.0 is true, so the sign bit is compared as well. A -0.0 source must therefore stay
// -0.0 as float or double, but gives plain 0 through an integer target.
bool same(double result, double expected) {
  if (std::isnan(expected)) return std::isnan(result);
  return result == expected && std::signbit(result) == std::signbit(expected);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Serves as a source and as a result: an infinite source gives the fill in integer targets, while
// 1e300, too large for float, is expected to become infinity.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Exact in float as well as double, so one constant can be the expected value for both targets.
constexpr double kFill = 9.969209968386869e36;  // float and double fill
// The fill that as_int and as_zvlong give when the value does not fit in 32 bits. As a stored
// value it is also an ordinary number and converts to itself.
constexpr double kFillInt = -2147483647;

using S = Source;
using T = Target;

// A value that does not fit gives the target's fill: 129 for zvbyte, 0 for char, -32767 for short,
// kFillInt for 32 bits. A fill can also be a true result, so 0 as char means failure for 127.5 but
// truncation for -0.5. Bounds are tested before truncation: 127.9 exceeds 127 and fails, though it
// would truncate to 127, while -127.9 lies above -128 and gives -127. Only a char source skips the
// check towards zvbyte: -1 becomes 255, where a short -1 becomes 129.
const Row kMatrix[] = {
    // zvbyte source: widens with zero bits; above 127 is no char.
    {S::Zvbyte, 0, T::Char, 0},
    {S::Zvbyte, 127, T::Char, 127},
    {S::Zvbyte, 128, T::Char, 0},
    {S::Zvbyte, 200, T::Zvbyte, 200},
    {S::Zvbyte, 200, T::Char, 0},
    {S::Zvbyte, 200, T::Short, 200},
    {S::Zvbyte, 200, T::All32, 200},
    {S::Zvbyte, 200, T::Float, 200},
    {S::Zvbyte, 200, T::Double, 200},
    {S::Zvbyte, 255, T::Char, 0},
    {S::Zvbyte, 255, T::All32, 255},
    {S::Zvbyte, 129, T::Zvbyte, 129},
    {S::Zvbyte, 129, T::Short, 129},

    // char source: the same 8 bits as zvbyte, unchecked; sign extends.
    {S::Char, -56, T::Zvbyte, 200},
    {S::Char, -56, T::Char, -56},
    {S::Char, -56, T::Short, -56},
    {S::Char, -56, T::All32, -56},
    {S::Char, -56, T::Float, -56},
    {S::Char, -56, T::Double, -56},
    {S::Char, -128, T::Zvbyte, 128},
    {S::Char, -128, T::Short, -128},
    {S::Char, -1, T::Zvbyte, 255},
    {S::Char, 127, T::Zvbyte, 127},
    {S::Char, 127, T::All32, 127},
    {S::Char, 0, T::Zvbyte, 0},
    {S::Char, 0, T::Char, 0},

    // short source.
    {S::Short, 300, T::Zvbyte, 129},
    {S::Short, 300, T::Char, 0},
    {S::Short, 300, T::Short, 300},
    {S::Short, 300, T::All32, 300},
    {S::Short, 300, T::Float, 300},
    {S::Short, 300, T::Double, 300},
    {S::Short, -1, T::Zvbyte, 129},
    {S::Short, -1, T::Char, -1},
    {S::Short, 0, T::Zvbyte, 0},
    {S::Short, 255, T::Zvbyte, 255},
    {S::Short, 256, T::Zvbyte, 129},
    {S::Short, 127, T::Char, 127},
    {S::Short, 128, T::Char, 0},
    {S::Short, -128, T::Char, -128},
    {S::Short, -129, T::Char, 0},
    {S::Short, -32768, T::Short, -32768},
    {S::Short, -32768, T::All32, -32768},
    {S::Short, -32768, T::Zvbyte, 129},
    {S::Short, 32767, T::Short, 32767},
    {S::Short, -32767, T::Short, -32767},
    {S::Short, -32767, T::Char, 0},

    // The three 32-bit classes agree on every 32-bit value.
    {S::Int32Classes, 0, T::Zvbyte, 0},
    {S::Int32Classes, 255, T::Zvbyte, 255},
    {S::Int32Classes, 256, T::Zvbyte, 129},
    {S::Int32Classes, -1, T::Zvbyte, 129},
    {S::Int32Classes, -1, T::Char, -1},
    {S::Int32Classes, 127, T::Char, 127},
    {S::Int32Classes, 128, T::Char, 0},
    {S::Int32Classes, -128, T::Char, -128},
    {S::Int32Classes, -129, T::Char, 0},
    {S::Int32Classes, 32767, T::Short, 32767},
    {S::Int32Classes, 32768, T::Short, -32767},
    {S::Int32Classes, -32768, T::Short, -32768},
    {S::Int32Classes, -32769, T::Short, -32767},
    {S::Int32Classes, 40000, T::Short, -32767},
    {S::Int32Classes, 2147483647, T::All32, 2147483647},
    {S::Int32Classes, 2147483647, T::Double, 2147483647},
    {S::Int32Classes, 2147483647, T::Float, 2147483648.0},
    {S::Int32Classes, -2147483648.0, T::All32, -2147483648.0},
    {S::Int32Classes, -2147483648.0, T::Short, -32767},
    {S::Int32Classes, -2147483648.0, T::Double, -2147483648.0},
    {S::Int32Classes, kFillInt, T::All32, kFillInt},
    {S::Int32Classes, 16777217, T::Float, 16777216},
    {S::Int32Classes, 16777217, T::Double, 16777217},

    // A C++ long beyond 32 bits: no 32-bit target holds it, but it is
    // still itself as long and as floating.
    {S::Long, 2147483648.0, T::Int, kFillInt},
    {S::Long, 2147483648.0, T::Zvlong, kFillInt},
    {S::Long, 2147483648.0, T::Long, 2147483648.0},
    {S::Long, 2147483648.0, T::Double, 2147483648.0},
    {S::Long, 2147483648.0, T::Short, -32767},
    {S::Long, 2147483648.0, T::Zvbyte, 129},
    {S::Long, -2147483649.0, T::Int, kFillInt},
    {S::Long, -2147483649.0, T::Long, -2147483649.0},
    {S::Long, 4294967301.0, T::Int, kFillInt},  // 2^32 + 5: not 5
    {S::Long, 4294967301.0, T::Char, 0},
    {S::Long, 4294967301.0, T::Long, 4294967301.0},

    // Floating sources: bounds tested on the exact value before the
    // fraction goes.  These values are exact in float and double alike.
    {S::Floating, 255.0, T::Zvbyte, 255},
    {S::Floating, 255.5, T::Zvbyte, 129},
    {S::Floating, 256.0, T::Zvbyte, 129},
    {S::Floating, 0.5, T::Zvbyte, 0},
    {S::Floating, -0.5, T::Zvbyte, 129},
    {S::Floating, -0.5, T::Char, 0},
    {S::Floating, -0.5, T::Short, 0},
    {S::Floating, -0.5, T::All32, 0},
    {S::Floating, -0.0, T::Zvbyte, 0},
    {S::Floating, -0.0, T::Char, 0},
    {S::Floating, -0.0, T::All32, 0},
    {S::Floating, -0.0, T::Float, -0.0},
    {S::Floating, -0.0, T::Double, -0.0},
    {S::Floating, 0.0, T::Double, 0.0},
    {S::Floating, 127.0, T::Char, 127},
    {S::Floating, 127.5, T::Char, 0},
    {S::Floating, 127.9, T::Char, 0},
    {S::Floating, -127.9, T::Char, -127},
    {S::Floating, -128.0, T::Char, -128},
    {S::Floating, -128.5, T::Char, 0},
    {S::Floating, 32767.0, T::Short, 32767},
    {S::Floating, 32767.5, T::Short, -32767},
    {S::Floating, -32768.0, T::Short, -32768},
    {S::Floating, -32768.5, T::Short, -32767},
    {S::Floating, 3.7, T::All32, 3},
    {S::Floating, -3.7, T::All32, -3},
    {S::Floating, 2147483520.0, T::All32, 2147483520.0},  // last float below 2^31
    {S::Floating, 2147483648.0, T::All32, kFillInt},
    {S::Floating, -2147483648.0, T::All32, -2147483648.0},
    {S::Floating, -2147483904.0, T::All32, kFillInt},  // next float below -2^31
    {S::Floating, kFill, T::All32, kFillInt},
    {S::Floating, kFill, T::Short, -32767},
    {S::Floating, kFill, T::Float, kFill},
    {S::Floating, kFill, T::Double, kFill},
    {S::Floating, kNaN, T::Zvbyte, 129},
    {S::Floating, kNaN, T::Char, 0},
    {S::Floating, kNaN, T::Short, -32767},
    {S::Floating, kNaN, T::All32, kFillInt},
    {S::Floating, kNaN, T::Float, kNaN},
    {S::Floating, kNaN, T::Double, kNaN},
    {S::Floating, kInf, T::Zvbyte, 129},
    {S::Floating, kInf, T::All32, kFillInt},
    {S::Floating, kInf, T::Double, kInf},
    {S::Floating, -kInf, T::Char, 0},
    {S::Floating, -kInf, T::All32, kFillInt},

    // Values only a double holds.
    {S::Double, 2147483647.0, T::All32, 2147483647},
    {S::Double, 2147483647.5, T::All32, kFillInt},
    {S::Double, -2147483648.5, T::All32, kFillInt},
    {S::Double, 255.000001, T::Zvbyte, 129},
    {S::Double, 0.1, T::Float, static_cast<double>(0.1f)},
    {S::Double, 0.1, T::Double, 0.1},
    {S::Double, 1e-50, T::All32, 0},
    {S::Double, 1e-50, T::Float, 0},
    {S::Double, 1e300, T::Float, kInf},
    {S::Float, 0.1, T::Double, static_cast<double>(0.1f)},
};

TEST(ValueConversion, MatrixOfSourcesTargetsAndValues) {
  for (const Row& row : kMatrix) {
    for (Source source : expand(row.source)) {
      // One buffer serves all targets of the row, so the conversions must leave the stored element
      // unchanged.
      std::unique_ptr<ZvValues> buffer = make(source, row.value);
      for (Target target : expand(row.target)) {
        const double result = convert(*buffer, target);
        // EXPECT lets the loop go on after a mismatch, so one run lists all the failing
        // combinations. The message names the expanded class and method, which the row alone does
        // not show.
        EXPECT_TRUE(same(result, row.expected))
            << name(source) << " holding " << row.value << " ." << name(target) << " gave "
            << result << ", expected " << row.expected;
      }
    }
  }
}

// The index picks the element; neighbours play no part.
TEST(ValueConversion, ConvertsTheElementAtTheIndex) {
  const short shorts[] = {1, 300, -5};
  ZvValues_short s(3, shorts);
  EXPECT_EQ(s.as_int(0), 1);
  // 300 is above 255 and gives the zvbyte fill; had element 0 or 2 been read, the result would be
  // 1 or, for -5, also 129.
  EXPECT_EQ(s.as_zvbyte(1), 129);
  EXPECT_EQ(s.as_char(2), -5);
  EXPECT_DOUBLE_EQ(s.as_double(1), 300);

  const double doubles[] = {0.25, 1e10, -7.5};
  ZvValues_double d(3, doubles);
  // 1e10 would fit a 64-bit long, yet a floating source is held to the 32-bit bounds even for
  // as_long. Only a ZvValues_long returns such large values unchanged.
  EXPECT_EQ(d.as_long(1), zvFillInt);
  // Truncation goes towards zero, so -7.5 gives -7 and not -8.
  EXPECT_EQ(d.as_short(2), -7);
  EXPECT_FLOAT_EQ(d.as_float(0), 0.25f);
}

// Conversions reach each class through the base's virtual slots.
TEST(ValueConversion, ThroughTheBaseInterface) {
  const zvbyte bytes[] = {200};
  // Held by a base pointer, so the calls below reach the zvbyte conversions by virtual dispatch.
  std::unique_ptr<ZvValues> b = std::make_unique<ZvValues_zvbyte>(1, bytes);
  // 200 is above 127 and gives the char fill. The as_long call then has to give 200, not -56,
  // which shows that the byte is widened without a sign.
  EXPECT_EQ(b->as_char(0), 0);
  EXPECT_EQ(b->as_long(0), 200);
}

}  // namespace
