// attribute_write.cpp - the add_att family of ZvVar: one template for every
// element type, the single values passed as a one-element array of their
// own width (a float stays 32 bits).
#include <climits>
#include <cstring>

#include <zarvo.hpp>

#include "var/transfer_elements.h"
#include "var/variable_internals.h"

using zarvo::cxx::CoreTransfer;
using zarvo::cxx::VarInternals;

namespace {

template <class T>
unsigned int write_attribute(ZvVar& var, ZvFile* file, const char* name, int n, const T* values) {
  if (file == nullptr || file->id() == -1) return 0;
  if (VarInternals::refused(var)) return 0;
  if (!file->define_mode()) return 0;
  return CoreTransfer<T>::write_attribute(file->id(), var.id(), name, n, values) == -1 ? 0 : 1;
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
