// variable_values.cpp - reading a whole variable, and renaming it.
#include <zarvo.h>
#include <zarvo.hpp>

#include <memory>

#include "file/owned_name.h"
#include "var/variable_internals.h"

namespace names = zarvo::cxx::names;
using zarvo::cxx::VarInternals;

// No mode switch and no type check: the read goes to the core in whichever
// mode the file is in, and a refusal there yields null.  The cursor is
// neither read nor changed.
ZvValues* ZvVar::values() const {
  const int n = VarInternals::dimension_count(*this);
  if (n < 0) return nullptr;
  std::unique_ptr<long[]> start(new long[ZV_MAX_VAR_DIMS]());
  std::unique_ptr<long[]> count(new long[ZV_MAX_VAR_DIMS]());
  for (int i = 0; i < n; ++i) {
    const ZvDim* dim = get_dim(i);
    count[i] = dim ? dim->size() : 0;
  }
  std::unique_ptr<ZvValues> buffer(make_buffer(0));
  if (!buffer) return nullptr;
  if (zvvarget(VarInternals::file_id(*this), var_id, start.get(), count.get(), buffer->base()) ==
      -1)
    return nullptr;
  return buffer.release();
}

unsigned int ZvVar::rename(const char* newname) {
  // A variable without a name (its inquiry failed) has nothing to compare
  // the new name with; the core, which does not know it, refuses the
  // rename in either mode.
  if (var_name != nullptr && names::lengthens(var_name, newname)) {
    if (owner == nullptr || !owner->define_mode()) return 0;
  }
  if (zvvarrename(VarInternals::file_id(*this), var_id, newname) == -1) return 0;
  names::replace(var_name, newname);
  return 1;
}
