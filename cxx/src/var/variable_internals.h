// variable_internals.h - what the variable and attribute sources share.
//
// Not thread-safe: a variable belongs to one thread at a time, with its file.
#ifndef ZARVO_SRC_VAR_VARIABLE_INTERNALS_H
#define ZARVO_SRC_VAR_VARIABLE_INTERNALS_H

#include <zarvo.hpp>

#include <climits>

namespace zarvo::cxx {

struct VarInternals {
  // The id of the variable's file; -1 without an owner.
  static int file_id(const ZvVar& var) { return var.owner ? var.owner->id() : -1; }

  // A variable object whose definition the core refused.  It carries id -1
  // like the global holder, which is the core's address of the file's
  // global attributes: attribute operations through it must stop short of
  // the core.
  static bool refused(const ZvVar& var) { return var.var_id == -1 && !var.global_holder; }

  // zvvarinq asked for the dimension count and the dimension ids (a list of
  // ZV_MAX_VAR_DIMS entries); false when the core does not know the variable.
  static bool dimensions(const ZvVar& var, int* count, int* ids);

  // The dimension count alone, limited as above; -1 when the variable has no
  // file (no core call then) or the core does not know it.  A refused
  // inquiry is not "no dimensions".
  static int dimension_count(const ZvVar& var);

  // A new ZvAtt, through the constructor reserved to the library.
  static ZvAtt* make_att(const ZvVar& var, const char* name);
};

// The object interface's type of a core type code: the core's wider codes
// (7 and up, the extent format's) have no element type here, so they are
// "no type", and every typed transfer refuses them.
inline ZvType interface_type(int code) {
  return code >= zvTypeByte && code <= zvTypeDouble ? static_cast<ZvType>(code) : zvTypeNone;
}

// a * b, or LONG_MAX when the product does not fit: element counts saturate
// rather than wrap round.
inline long saturating_product(long a, long b) {
  long product = 0;
  return __builtin_mul_overflow(a, b, &product) ? LONG_MAX : product;
}

}  // namespace zarvo::cxx

#endif  // ZARVO_SRC_VAR_VARIABLE_INTERNALS_H
