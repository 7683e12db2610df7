// values_of.cpp - the element conversions of ZvValuesOf<T>, and the one
// place where the template is instantiated for every element type (its
// storage and text members come from the private headers included here).
//
// Every conversion is a cell of the matrix in convert.h; the members only
// pick the element and the target.
#include <zarvo.hpp>

#include "values/element_traits.h"

#include "values/convert.h"
#include "values/values_of_storage.h"
#include "values/values_of_text.h"

using namespace zarvo::cxx;

template <class T>
zvbyte ZvValuesOf<T>::as_zvbyte(long n) const {
  return convert<ToZvbyte>(data[n]);
}

template <class T>
char ZvValuesOf<T>::as_char(long n) const {
  return convert<ToChar>(data[n]);
}

template <class T>
short ZvValuesOf<T>::as_short(long n) const {
  return convert<ToShort>(data[n]);
}

template <class T>
int ZvValuesOf<T>::as_int(long n) const {
  return convert<ToInt>(data[n]);
}

template <class T>
zvlong ZvValuesOf<T>::as_zvlong(long n) const {
  return convert<ToZvlong>(data[n]);
}

template <class T>
long ZvValuesOf<T>::as_long(long n) const {
  return convert<ToLong>(data[n]);
}

template <class T>
float ZvValuesOf<T>::as_float(long n) const {
  return convert<ToFloat>(data[n]);
}

template <class T>
double ZvValuesOf<T>::as_double(long n) const {
  return convert<ToDouble>(data[n]);
}

#define ZV_INSTANTIATE_VALUES_OF(T) template class ZvValuesOf<T>;
ZV_ELEMENT_TYPES(ZV_INSTANTIATE_VALUES_OF)
#undef ZV_INSTANTIATE_VALUES_OF
