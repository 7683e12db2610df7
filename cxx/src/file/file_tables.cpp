// file_tables.cpp - counts, lookups by id, and bringing the objects up to
// date with the file (sync).
#include <zarvo.h>
#include <zarvo.hpp>

#include "file/file_internals.h"

using zarvo::cxx::FileInternals;

int ZvFile::num_dims() const { return FileInternals::count(*this, FileInternals::kDims); }

int ZvFile::num_vars() const { return FileInternals::count(*this, FileInternals::kVars); }

int ZvFile::num_atts() const { return FileInternals::count(*this, FileInternals::kAtts); }

ZvDim* ZvFile::get_dim(int id) const {
  if (file_id == -1 || id < 0) return nullptr;
  if (id >= num_dims() || id >= FileInternals::kDimSlots) return nullptr;
  return dim_table[id];
}

ZvVar* ZvFile::get_var(int id) const {
  if (file_id == -1 || id < 0) return nullptr;
  if (id >= num_vars() || id >= FileInternals::kVarSlots) return nullptr;
  return var_table[id];
}

unsigned int ZvFile::sync() {
  if (file_id == -1) return 0;
  if (!data_mode()) return 0;
  if (zvsync(file_id) == -1) return 0;
  // Another handle may have added dimensions and variables since: ids
  // without an object get one, and an object that is no longer valid is
  // replaced (the old one stays owned by the file until close).
  FileInternals::refresh_objects(*this);
  return 1;
}
