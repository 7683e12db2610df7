// dimension.cpp - ZvDim: one dimension of an open file.
//
// Only the name is held; size and the unlimited property are asked of the
// core at every call.
#include <zarvo.h>
#include <zarvo.hpp>

#include "file/owned_name.h"

namespace names = zarvo::cxx::names;

ZvDim::ZvDim(ZvFile* file, int id) : owner(file), dim_id(id), dim_name(nullptr) {
  if (owner == nullptr) return;
  char buffer[names::kBufferSize] = "";
  if (zvdiminq(owner->file_id, dim_id, buffer, nullptr) != -1) dim_name = names::copy(buffer);
}

ZvDim::ZvDim(ZvFile* file, const char* name, long size)
    : owner(file), dim_id(-1), dim_name(nullptr) {
  dim_id = zvdimdef(owner->file_id, name, size);
  // The name as given, not read back from the core.
  if (dim_id != -1) dim_name = names::copy(name);
}

ZvDim::~ZvDim() { delete[] dim_name; }

const char* ZvDim::name() const { return dim_name; }

int ZvDim::id() const { return dim_id; }

unsigned int ZvDim::is_valid() const {
  return owner != nullptr && owner->file_id != -1 && dim_id != -1 ? 1 : 0;
}

long ZvDim::size() const {
  if (owner == nullptr) return 0;
  long length = 0;
  zvdiminq(owner->file_id, dim_id, nullptr, &length);
  return length;
}

unsigned int ZvDim::is_unlimited() const {
  // A refused definition is no dimension at all; without this test it
  // would match the -1 that a file without a record dimension reports.
  if (owner == nullptr || dim_id == -1) return 0;
  int rec_id = -2;  // neither "none" nor a dimension id
  zvinquire(owner->file_id, nullptr, nullptr, nullptr, &rec_id);
  return dim_id == rec_id ? 1 : 0;
}

unsigned int ZvDim::rename(const char* newname) {
  if (owner == nullptr) return 0;
  // A name no longer than the current one is accepted in data mode too.
  if (names::lengthens(dim_name, newname) && !owner->define_mode()) return 0;
  if (zvdimrename(owner->file_id, dim_id, newname) == -1) return 0;
  names::replace(dim_name, newname);
  return 1;
}

unsigned int ZvDim::sync() {
  delete[] dim_name;
  dim_name = nullptr;
  if (owner == nullptr) return 0;
  char buffer[names::kBufferSize] = "";
  if (zvdiminq(owner->file_id, dim_id, buffer, nullptr) == -1) return 0;
  dim_name = names::copy(buffer);
  return 1;
}
