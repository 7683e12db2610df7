// element_traits.hpp - what each element type of the buffer family is tagged
// with: the type code stored in value_type (and asked of the core for the
// element length) and the fill value that invalid() looks for.
//
// Compile-time constants only; no state, safe from any thread.
#ifndef ZARVO_VALUES_ELEMENT_TRAITS_HPP
#define ZARVO_VALUES_ELEMENT_TRAITS_HPP

#include <zarvo.hpp>

namespace zarvo_values {

template <class T>
struct ElementTraits;

// One row per element type.  C++ long shares the 32-bit int type code: it
// is stored in files as int.
#define ZV_ELEMENT_TRAITS(X)          \
  X(zvbyte, zvTypeByte, zvFillByte)   \
  X(char, zvTypeChar, zvFillChar)     \
  X(short, zvTypeShort, zvFillShort)  \
  X(int, zvTypeInt, zvFillInt)        \
  X(long, zvTypeInt, long{zvFillInt}) \
  X(float, zvTypeFloat, zvFillFloat)  \
  X(double, zvTypeDouble, zvFillDouble)

#define ZV_DEFINE_ELEMENT_TRAITS(T, CODE, FILL) \
  template <>                                   \
  struct ElementTraits<T> {                     \
    static constexpr ZvType code = CODE;        \
    static constexpr T fill = FILL;             \
  };
ZV_ELEMENT_TRAITS(ZV_DEFINE_ELEMENT_TRAITS)
#undef ZV_DEFINE_ELEMENT_TRAITS
#undef ZV_ELEMENT_TRAITS

}  // namespace zarvo_values

#endif  // ZARVO_VALUES_ELEMENT_TRAITS_HPP
