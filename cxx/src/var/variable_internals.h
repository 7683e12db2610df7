// variable_internals.h - what the variable and attribute sources share.
//
// Not thread-safe: a variable belongs to one thread at a time, with its file.
#ifndef ZARVO_SRC_VAR_VARIABLE_INTERNALS_H
#define ZARVO_SRC_VAR_VARIABLE_INTERNALS_H

#include <zarvo.hpp>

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

  // A new ZvAtt, through the constructor reserved to the library.
  static ZvAtt* make_att(const ZvVar& var, const char* name);
};

}  // namespace zarvo::cxx

#endif  // ZARVO_SRC_VAR_VARIABLE_INTERNALS_H
