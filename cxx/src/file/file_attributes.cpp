// file_attributes.cpp - the file's global attributes, written and read
// through the global holder (the variable object with id -1).
#include <memory>

#include <zarvo.hpp>

#include "values/element_traits.h"

// The id is tested before global_var is used: the holder is null after a failed open or a close,
// while after an abort it still exists but the id is already -1.
#define ZV_DEFINE_FILE_ADD_ATT(T)                                          \
  unsigned int ZvFile::add_att(const char* name, T value) {                \
    if (file_id == -1) return 0;                                           \
    return global_var->add_att(name, value);                               \
  }                                                                        \
  unsigned int ZvFile::add_att(const char* name, int n, const T* values) { \
    if (file_id == -1) return 0;                                           \
    return global_var->add_att(name, n, values);                           \
  }
ZV_ELEMENT_TYPES(ZV_DEFINE_FILE_ADD_ATT)
#undef ZV_DEFINE_FILE_ADD_ATT

unsigned int ZvFile::add_att(const char* name, const char* text) {
  if (file_id == -1) return 0;
  return global_var->add_att(name, text);
}

ZvAtt* ZvFile::get_att(const char* name) const {
  if (file_id == -1) return nullptr;
  return global_var->get_att(name);
}

ZvAtt* ZvFile::get_att(int n) const {
  if (file_id == -1) return nullptr;
  // The count is asked of the core at each call, so with three attributes only 0, 1 and 2 get past
  // this test.
  if (n < 0 || n >= global_var->num_atts()) return nullptr;
  // The name array is owned here and freed on every way out, including the return after a failed
  // lookup.
  std::unique_ptr<char[]> name(global_var->att_name_at(n));
  if (name == nullptr) return nullptr;
  return global_var->get_att(name.get());
}
