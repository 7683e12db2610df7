// transfer_elements.h - what the typed transfers and record operations need
// to know about each element type: the variable type it serves, the core
// calls that move it, and how a value buffer gives one element back as it.
//
// The typed members of ZvVar (put, get, put_rec, get_index) are written once
// as templates over the element type; this header is the one place where the
// element types differ.  Everything here is stateless and may be used from
// any thread; the core calls themselves follow the core's thread rules.
#ifndef ZARVO_SRC_VAR_TRANSFER_ELEMENTS_H
#define ZARVO_SRC_VAR_TRANSFER_ELEMENTS_H

#include <zarvo.h>
#include <zarvo.hpp>

#include "values/element_traits.h"

namespace zarvo::cxx {

// Element type -> the one variable type it may be moved to and from, and the
// buffer conversion that reads a record element back for comparison.  int
// and long both serve the 32-bit int type; long is read back widened.
template <class T>
struct Element;

#define ZV_TRANSFER_ELEMENT_TABLE(X) \
  X(zvbyte, as_zvbyte)               \
  X(char, as_char)                   \
  X(short, as_short)                 \
  X(int, as_zvlong)                  \
  X(long, as_long)                   \
  X(float, as_float)                 \
  X(double, as_double)

#define ZV_TRANSFER_DEFINE_ELEMENT(T, READ_BACK)                                       \
  template <>                                                                          \
  struct Element<T> {                                                                  \
    static constexpr ZvType variable_type = ElementTraits<T>::code;                    \
    static T read_back(const ZvValues& buffer, long n) { return buffer.READ_BACK(n); } \
  };
ZV_TRANSFER_ELEMENT_TABLE(ZV_TRANSFER_DEFINE_ELEMENT)
#undef ZV_TRANSFER_DEFINE_ELEMENT
#undef ZV_TRANSFER_ELEMENT_TABLE

// One core transfer of a hyperslab or of an attribute's values.  Values
// travel in their own representation; long goes through the core's long
// calls, which check the 32-bit range on writing (all or nothing: a value
// out of range refuses the whole write) and widen on reading, so that no
// copy is made here.  This is the one place where long becomes int.
template <class T>
struct CoreTransfer {
  static int write_attribute(int file, int var, const char* name, int n, const T* values) {
    return zvattput(file, var, name, ElementTraits<T>::code, n, values);
  }
  static int write(int file, int var, const long* start, const long* count, const T* values) {
    return zvvarput(file, var, start, count, values);
  }
  static int read(int file, int var, const long* start, const long* count, T* values) {
    return zvvarget(file, var, start, count, values);
  }
};

template <>
struct CoreTransfer<long> {
  static int write_attribute(int file, int var, const char* name, int n, const long* values) {
    return zvattputlong(file, var, name, n, values);
  }
  static int write(int file, int var, const long* start, const long* count, const long* values) {
    return zvvarputlong(file, var, start, count, values);
  }
  static int read(int file, int var, const long* start, const long* count, long* values) {
    return zvvargetlong(file, var, start, count, values);
  }
};

// The direction of a transfer, carrying the caller's array.
template <class T>
struct Writing {
  using element = T;
  const T* values;
  int operator()(int file, int var, const long* start, const long* count) const {
    return CoreTransfer<T>::write(file, var, start, count, values);
  }
};

template <class T>
struct Reading {
  using element = T;
  T* values;
  int operator()(int file, int var, const long* start, const long* count) const {
    return CoreTransfer<T>::read(file, var, start, count, values);
  }
};

}  // namespace zarvo::cxx

#endif  // ZARVO_SRC_VAR_TRANSFER_ELEMENTS_H
