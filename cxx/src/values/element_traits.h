// element_traits.h - the element types of the typed families, and what each
// is tagged with: the type code stored in value_type (and asked of the core
// for the element length, and written with attributes) and the fill value
// that invalid() looks for.
//
// Compile-time constants only; no state, safe from any thread.
#ifndef ZARVO_SRC_VALUES_ELEMENT_TRAITS_H
#define ZARVO_SRC_VALUES_ELEMENT_TRAITS_H

#include <zarvo.hpp>

// The element types of the typed families (put, get, put_rec, get_index,
// add_att and the buffer template), in declaration order: the members of
// each family are generated from this list.
#define ZV_ELEMENT_TYPES(X) X(zvbyte) X(char) X(short) X(int) X(long) X(float) X(double)

namespace zarvo::cxx {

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

}  // namespace zarvo::cxx

#endif  // ZARVO_SRC_VALUES_ELEMENT_TRAITS_H
