// attribute_write.cpp - the add_att family of ZvVar: one template for every
// element type, the single values passed as a one-element array of their
// own width (a float stays 32 bits).
#include <zarvo.h>

#include <climits>
#include <cstring>

#include "var/variable_internals.h"
#include "zarvo.hpp"

namespace {

// Element type -> the core's type code.  C++ long is written as the 32-bit
// int type through zvattputlong, which refuses the whole attribute when one
// value does not fit.
template <class T>
struct AttributeType;
template <>
struct AttributeType<zvbyte> {
  static constexpr int code = ZV_BYTE;
};
template <>
struct AttributeType<char> {
  static constexpr int code = ZV_CHAR;
};
template <>
struct AttributeType<short> {
  static constexpr int code = ZV_SHORT;
};
template <>
struct AttributeType<int> {
  static constexpr int code = ZV_INT;
};
template <>
struct AttributeType<float> {
  static constexpr int code = ZV_FLOAT;
};
template <>
struct AttributeType<double> {
  static constexpr int code = ZV_DOUBLE;
};

template <class T>
int put_attribute(int file_id, int var_id, const char* name, int n, const T* values) {
  return zvattput(file_id, var_id, name, AttributeType<T>::code, n, values);
}

int put_attribute(int file_id, int var_id, const char* name, int n, const long* values) {
  return zvattputlong(file_id, var_id, name, n, values);
}

template <class T>
unsigned int write_attribute(ZvVar& var, ZvFile* file, const char* name, int n, const T* values) {
  if (file == nullptr || file->id() == -1) return 0;
  if (ZvVarInternals::refused(var)) return 0;
  if (!file->define_mode()) return 0;
  return put_attribute(file->id(), var.id(), name, n, values) == -1 ? 0 : 1;
}

}  // namespace

#define ZV_DEFINE_VAR_ADD_ATT(T)                                          \
  unsigned int ZvVar::add_att(const char* name, T value) {                \
    const T copy = value;                                                 \
    return write_attribute(*this, owner, name, 1, &copy);                 \
  }                                                                       \
  unsigned int ZvVar::add_att(const char* name, int n, const T* values) { \
    return write_attribute(*this, owner, name, n, values);                \
  }
ZV_ELEMENT_TYPES(ZV_DEFINE_VAR_ADD_ATT)
#undef ZV_DEFINE_VAR_ADD_ATT

// The text without its terminator.  A null text is no text: refused before
// the core is asked, since its length cannot be taken.
unsigned int ZvVar::add_att(const char* name, const char* text) {
  if (text == nullptr) return 0;
  const size_t length = std::strlen(text);
  if (length > static_cast<size_t>(INT_MAX)) return 0;
  return write_attribute(*this, owner, name, static_cast<int>(length), text);
}
