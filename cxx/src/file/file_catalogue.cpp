// file_catalogue.cpp - finding dimensions and variables by name, the record
// dimension, and defining new dimensions and variables.
//
// A definition stores its new object in the slot of the id the core is
// about to give it (the count before the definition).  A definition the
// core refuses still yields an object (id -1, not valid) in that slot, where
// the next definition's object displaces it.
#include <zarvo.h>
#include <zarvo.hpp>

#include <memory>

#include "file/file_internals.h"

using zarvo::cxx::FileInternals;

ZvDim* ZvFile::get_dim(const char* name) const { return get_dim(zvdimid(file_id, name)); }

ZvVar* ZvFile::get_var(const char* name) const { return get_var(zvvarid(file_id, name)); }

ZvDim* ZvFile::rec_dim() const {
  if (file_id == -1) return nullptr;
  int rec_id = -2;  // neither "none" nor a dimension id
  zvinquire(file_id, nullptr, nullptr, nullptr, &rec_id);
  if (rec_id == -1) return nullptr;
  return get_dim(rec_id);
}

ZvDim* ZvFile::add_dim(const char* name, long size) {
  if (file_id == -1) return nullptr;
  if (!define_mode()) return nullptr;
  const int slot = FileInternals::count(*this, FileInternals::kDims);
  ZvDim* dim = FileInternals::define_dim(*this, name, size);
  FileInternals::store(*this, slot, dim);
  return dim;
}

ZvDim* ZvFile::add_dim(const char* name) { return add_dim(name, ZV_UNLIMITED); }

namespace {

// Defines the variable and stores its object; `ids` holds `count` ids.
ZvVar* define_var(ZvFile& file, int file_id, const char* name, ZvType type, int count,
                  const int* ids) {
  const int slot = FileInternals::count(file, FileInternals::kVars);
  const int id = zvvardef(file_id, name, type, count, ids);
  ZvVar* var = FileInternals::make_var(file, id);
  FileInternals::store(file, slot, var);
  return var;
}

}  // namespace

ZvVar* ZvFile::add_var(const char* name, ZvType type, const ZvDim* d0, const ZvDim* d1,
                       const ZvDim* d2, const ZvDim* d3, const ZvDim* d4) {
  if (file_id == -1) return nullptr;
  if (!define_mode()) return nullptr;
  // The dimensions up to the first null pointer; any after it are ignored.
  const ZvDim* given[] = {d0, d1, d2, d3, d4};
  int ids[5] = {0, 0, 0, 0, 0};
  int count = 0;
  while (count < 5 && given[count] != nullptr) {
    ids[count] = given[count]->dim_id;
    ++count;
  }
  return define_var(*this, file_id, name, type, count, ids);
}

ZvVar* ZvFile::add_var(const char* name, ZvType type, int count, const ZvDim** dims) {
  if (file_id == -1 || count < 0) return nullptr;
  // A missing dimension would have to be read through a null pointer:
  // refuse the definition before anything is asked of the core.
  for (int i = 0; i < count; ++i)
    if (dims == nullptr || dims[i] == nullptr) return nullptr;
  if (!define_mode()) return nullptr;
  std::unique_ptr<int[]> ids(new int[count > 0 ? count : 1]);
  for (int i = 0; i < count; ++i) ids[i] = dims[i]->dim_id;
  return define_var(*this, file_id, name, type, count, ids.get());
}
