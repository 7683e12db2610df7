// values_of_storage.h - member definitions of ZvValuesOf<T> that manage
// the element array: construction, copy, assignment, release, access, the
// element length and the fill-value test.  Included only by values_of.cpp,
// which instantiates the template for every element type.
//
// A buffer owns its array alone; buffers share nothing with each other.
#ifndef ZARVO_SRC_VALUES_VALUES_OF_STORAGE_H
#define ZARVO_SRC_VALUES_VALUES_OF_STORAGE_H

#include <algorithm>

#include <zarvo.h>
#include <zarvo.hpp>

#include "values/element_traits.h"

namespace zarvo::cxx {

// A negative count would wrap around to a huge array size; such a request
// gets an empty buffer instead.
inline long usable_count(long n) { return n < 0 ? 0 : n; }

}  // namespace zarvo::cxx

template <class T>
ZvValuesOf<T>::ZvValuesOf() : ZvValues(zarvo::cxx::ElementTraits<T>::code, 0), data(nullptr) {}

// The sized buffer is usually filled by the core right away; zeroing it
// still costs little next to the read and means no caller ever sees
// indeterminate values when a fill stops short.
template <class T>
ZvValuesOf<T>::ZvValuesOf(long n)
    : ZvValues(zarvo::cxx::ElementTraits<T>::code, zarvo::cxx::usable_count(n)),
      data(new T[count]()) {}

template <class T>
ZvValuesOf<T>::ZvValuesOf(long n, const T* src)
    : ZvValues(zarvo::cxx::ElementTraits<T>::code, zarvo::cxx::usable_count(n)),
      data(new T[count]) {
  std::copy_n(src, count, data);
}

template <class T>
ZvValuesOf<T>::ZvValuesOf(const ZvValuesOf& other) : ZvValues(other), data(new T[other.count]) {
  std::copy_n(other.data, other.count, data);
}

template <class T>
ZvValuesOf<T>::~ZvValuesOf() {
  delete[] data;
}

// The new array is made before the old one goes, so a failed allocation
// leaves the target as it was.
template <class T>
void ZvValuesOf<T>::assign(const ZvValuesOf& other) {
  if (&other == this) return;
  T* fresh = new T[other.count];
  std::copy_n(other.data, other.count, fresh);
  delete[] data;
  data = fresh;
  ZvValues::operator=(other);
}

template <class T>
void* ZvValuesOf<T>::base() const {
  return data;
}

template <class T>
int ZvValuesOf<T>::bytes_for_one() const {
  return zvtypelen(zarvo::cxx::ElementTraits<T>::code);
}

template <class T>
int ZvValuesOf<T>::holds_fill() const {
  const T fill = zarvo::cxx::ElementTraits<T>::fill;
  for (long i = 0; i < count; ++i) {
    if (data[i] == fill) return 1;
  }
  return 0;
}

#endif  // ZARVO_SRC_VALUES_VALUES_OF_STORAGE_H
