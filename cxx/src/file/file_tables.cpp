// file_tables.cpp - counts, lookups by id, and bringing the objects up to
// date with the file (sync).
#include <zarvo.h>

#include "file/file_internals.h"
#include "zarvo.hpp"

int ZvFile::num_dims() const { return ZvFileInternals::count(*this, ZvFileInternals::kDims); }

int ZvFile::num_vars() const { return ZvFileInternals::count(*this, ZvFileInternals::kVars); }

int ZvFile::num_atts() const { return ZvFileInternals::count(*this, ZvFileInternals::kAtts); }

ZvDim* ZvFile::get_dim(int id) const {
  if (file_id == -1 || id < 0) return nullptr;
  if (id >= num_dims() || id >= ZvFileInternals::kDimSlots) return nullptr;
  return dim_table[id];
}

ZvVar* ZvFile::get_var(int id) const {
  if (file_id == -1 || id < 0) return nullptr;
  if (id >= num_vars() || id >= ZvFileInternals::kVarSlots) return nullptr;
  return var_table[id];
}

unsigned int ZvFile::sync() {
  if (file_id == -1) return 0;
  if (!data_mode()) return 0;
  if (zvsync(file_id) == -1) return 0;
  // Another handle may have added dimensions and variables since: ids
  // without an object get one, and an object that is no longer valid is
  // replaced (the old one stays owned by the file until close).
  const int dims = ZvFileInternals::slots_in_use(*this, ZvFileInternals::kDims);
  for (int i = 0; i < dims; ++i) {
    ZvDim* dim = dim_table[i];
    if (dim != nullptr && dim->is_valid())
      dim->sync();
    else
      ZvFileInternals::store(*this, i, ZvFileInternals::make_dim(*this, i));
  }
  const int vars = ZvFileInternals::slots_in_use(*this, ZvFileInternals::kVars);
  for (int i = 0; i < vars; ++i) {
    ZvVar* var = var_table[i];
    if (var != nullptr && var->is_valid())
      var->sync();
    else
      ZvFileInternals::store(*this, i, ZvFileInternals::make_var(*this, i));
  }
  return 1;
}
