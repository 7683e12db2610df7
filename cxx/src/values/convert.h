// convert.h - the conversion of one element between element types: the
// whole conversion matrix of the buffer family in one function template.
//
// Integer targets carry the bounds a value must lie within and the fill
// value given when it does not.  Integer sources are checked against the
// bounds (both included); floating sources are checked on their exact value
// before the fraction is dropped, with strict comparisons, so 255.5 does not
// fit a byte while -0.5 fits a char (as 0).  A NaN never fits.  Floating
// targets take every value, rounded to the nearest representable one.
//
// Two cells of the matrix are not range-checked: char to byte keeps the
// same 8 bits, and a C++ long asked for as long is itself.  The three
// 32-bit targets (int, zvlong, long) all use the 32-bit bounds, so a C++
// long beyond them gives zvFillInt as int, zvlong and long alike -- except
// from a long source, whose long is the value itself.
//
// Pure functions; safe from any thread.
#ifndef ZARVO_SRC_VALUES_CONVERT_H
#define ZARVO_SRC_VALUES_CONVERT_H

#include <cstdint>
#include <type_traits>

#include <zarvo.hpp>

namespace zarvo::cxx {

template <class R, long long Lo, long long Hi, R Fill>
struct IntegerTarget {
  using result = R;
  static constexpr long long lo = Lo;
  static constexpr long long hi = Hi;
  static constexpr R fill = Fill;
};

template <class R>
struct FloatingTarget {
  using result = R;
};

using ToZvbyte = IntegerTarget<zvbyte, 0, 255, zvFillByte>;
using ToChar = IntegerTarget<char, -128, 127, zvFillChar>;
using ToShort = IntegerTarget<short, -32768, 32767, zvFillShort>;
using ToInt = IntegerTarget<int, INT32_MIN, INT32_MAX, zvFillInt>;
using ToZvlong = ToInt;  // zvlong is int
using ToLong = IntegerTarget<long, INT32_MIN, INT32_MAX, long{zvFillInt}>;
using ToFloat = FloatingTarget<float>;
using ToDouble = FloatingTarget<double>;

// char elements are signed 8-bit values whatever the platform's char is.
template <class Source>
constexpr auto widen(Source v) {
  if constexpr (std::is_same_v<Source, char>) {
    return static_cast<int>(static_cast<signed char>(v));
  } else {
    return v;
  }
}

template <class Target, class Source>
typename Target::result convert(Source v) {
  using R = typename Target::result;
  if constexpr (std::is_floating_point_v<R>) {
    return static_cast<R>(widen(v));
  } else if constexpr (std::is_same_v<Source, char> && std::is_same_v<R, zvbyte>) {
    return static_cast<zvbyte>(v);
  } else if constexpr (std::is_same_v<Source, long> && std::is_same_v<Target, ToLong>) {
    return v;
  } else if constexpr (std::is_floating_point_v<Source>) {
    // double holds every float and both 32-bit bounds exactly; written
    // this way round the test also refuses a NaN.
    const double x = v;
    if (!(x >= static_cast<double>(Target::lo) && x <= static_cast<double>(Target::hi))) {
      return Target::fill;
    }
    return static_cast<R>(static_cast<long long>(x));
  } else {
    const long long x = widen(v);
    if (x < Target::lo || x > Target::hi) return Target::fill;
    return static_cast<R>(x);
  }
}

}  // namespace zarvo::cxx

#endif  // ZARVO_SRC_VALUES_CONVERT_H
