// variable_shape.cpp - the variable's type, dimensions, lengths and counts,
// asked of the core afresh at every call so that a growing record
// variable reports its new length at once.
#include <zarvo.h>
#include <zarvo.hpp>

#include "var/variable_internals.h"

using zarvo::cxx::VarInternals;

ZvType ZvVar::type() const {
  int code = zvTypeNone;
  if (zvvarinq(VarInternals::file_id(*this), var_id, nullptr, &code, nullptr, nullptr, nullptr) ==
      -1)
    return zvTypeNone;
  return zarvo::cxx::interface_type(code);
}

int ZvVar::num_dims() const {
  int count = 0;
  if (zvvarinq(VarInternals::file_id(*this), var_id, nullptr, nullptr, &count, nullptr, nullptr) ==
      -1)
    return 0;
  return count < 0 ? 0 : count;
}

ZvDim* ZvVar::get_dim(int i) const {
  int count = 0;
  int ids[ZV_MAX_VAR_DIMS];
  if (!VarInternals::dimensions(*this, &count, ids)) return nullptr;
  if (i < 0 || i >= count || owner == nullptr) return nullptr;
  return owner->get_dim(ids[i]);
}

namespace {

// A position the file has no dimension object for counts as length 0.
long length_at(const ZvVar& var, int i) {
  const ZvDim* dim = var.get_dim(i);
  return dim ? dim->size() : 0;
}

}  // namespace

long* ZvVar::edges() const {
  const int n = num_dims();
  long* lengths = new long[n];
  for (int i = 0; i < n; ++i) lengths[i] = length_at(*this, i);
  return lengths;
}

long ZvVar::num_vals() const {
  const int n = num_dims();
  long product = 1;
  for (int i = 0; i < n; ++i) {
    // The core keeps every variable's size within its format; should a
    // product still not fit, it stays at the largest count.
    product = zarvo::cxx::saturating_product(product, length_at(*this, i));
  }
  return product;
}

int ZvVar::num_atts() const {
  if (VarInternals::file_id(*this) == -1) return 0;
  // A refused definition's object has no attributes; it must not count the
  // file's global ones under its id -1.
  if (VarInternals::refused(*this)) return 0;
  int count = 0;
  if (var_id == -1) {
    // The global holder counts the file's global attributes.
    if (zvinquire(owner->file_id, nullptr, nullptr, &count, nullptr) == -1) return 0;
    return count;
  }
  if (zvvarinq(owner->file_id, var_id, nullptr, nullptr, nullptr, nullptr, &count) == -1) return 0;
  return count;
}
