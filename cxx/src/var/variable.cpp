// variable.cpp - ZvVar: identity, construction and the cursor arrays.
//
// Only the name is held; type, shape and counts are asked of the core at
// every call (variable_shape.cpp).
#include <zarvo.h>
#include <zarvo.hpp>

#include <algorithm>

#include "file/owned_name.h"
#include "var/variable_internals.h"

namespace names = zarvo::cxx::names;

ZvVar::ZvVar(ZvFile* file, int id)
    : ZvTypedComponent(file),
      var_id(id),
      corner(nullptr),
      var_name(nullptr),
      rec_index(nullptr),
      global_holder(false) {
  // Id -1 (the global holder, or a definition the core refused) names no
  // variable: asking would only record a second failure in zverr over the
  // reason the definition was refused.
  if (owner != nullptr && var_id != -1) {
    char buffer[names::kBufferSize] = "";
    if (zvvarinq(owner->file_id, var_id, buffer, nullptr, nullptr, nullptr, nullptr) != -1)
      var_name = names::copy(buffer);
  }
  try {
    alloc_cursors();
  } catch (...) {
    delete[] var_name;
    throw;
  }
}

ZvVar::~ZvVar() {
  delete[] corner;
  delete[] rec_index;
  delete[] var_name;
}

// Both cursors start at 0 in every entry.  On failure neither pointer has
// changed.
void ZvVar::alloc_cursors() {
  long* new_corner = new long[ZV_MAX_VAR_DIMS]();
  long* new_rec_index = nullptr;
  try {
    new_rec_index = new long[ZV_MAX_VAR_DIMS]();
  } catch (...) {
    delete[] new_corner;
    throw;
  }
  corner = new_corner;
  rec_index = new_rec_index;
}

const char* ZvVar::name() const { return var_name; }

int ZvVar::id() const { return var_id; }

unsigned int ZvVar::is_valid() const {
  return owner != nullptr && owner->file_id != -1 && var_id != -1 ? 1 : 0;
}

unsigned int ZvVar::sync() {
  delete[] var_name;
  var_name = nullptr;
  // Fresh cursors first: should the allocation fail, the old arrays stay
  // and the variable never holds a released one.
  long* old_corner = corner;
  long* old_rec_index = rec_index;
  alloc_cursors();
  delete[] old_corner;
  delete[] old_rec_index;
  char buffer[names::kBufferSize] = "";
  const bool known = owner != nullptr && zvvarinq(owner->file_id, var_id, buffer, nullptr, nullptr,
                                                  nullptr, nullptr) != -1;
  if (known) var_name = names::copy(buffer);
  return known ? 1 : 0;
}

bool zarvo::cxx::VarInternals::dimensions(const ZvVar& var, int* count, int* ids) {
  *count = 0;
  if (zvvarinq(file_id(var), var.var_id, nullptr, nullptr, count, ids, nullptr) == -1) {
    *count = 0;
    return false;
  }
  *count = std::clamp(*count, 0, ZV_MAX_VAR_DIMS);
  return true;
}

int zarvo::cxx::VarInternals::dimension_count(const ZvVar& var) {
  if (var.owner == nullptr) return -1;
  int count = 0;
  return dimensions(var, &count, nullptr) ? count : -1;
}
