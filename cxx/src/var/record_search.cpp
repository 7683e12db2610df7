// record_search.cpp - finding the first record equal to a key (get_index).
//
// A plain linear scan from record 0: each record is read through get_rec and
// compared element by element, read back in the key's own type, with exact
// equality (a NaN never matches, +0 matches -0, a zero byte in a char key is
// a value like any other).  The search switches the file to data mode and
// leaves the cursor at the last record it read.  No index or cache is kept.
// One variable belongs to one thread at a time.
#include <memory>

#include <zarvo.hpp>

#include "var/transfer_elements.h"

namespace {

using zarvo::cxx::Element;

template <class T>
bool record_equals(const ZvValues& record, const T* key, long length) {
  for (long i = 0; i < length; ++i) {
    if (!(Element<T>::read_back(record, i) == key[i])) return false;
  }
  return true;
}

// position() gives the record dimension's place among the variable's
// dimensions; it is asked only once the file is in data mode.
template <class T, class Position>
long search_records(ZvVar& var, ZvFile* file, ZvDim* dim, const T* key, Position position) {
  if (var.type() != Element<T>::variable_type) return -1;
  if (file == nullptr || file->id() == -1) return -1;
  if (file->data_mode() != 1) return -1;
  int k = position();
  if (k < 0) return -1;
  ZvDim* along = var.get_dim(k);
  long records = along == nullptr ? 0 : along->size();
  long length = var.rec_size(dim);
  if (records <= 0) return -1;
  if (key == nullptr && length > 0) return -1;
  for (long r = 0; r < records; ++r) {
    std::unique_ptr<ZvValues> record(var.get_rec(dim, r));
    if (!record || record->num() < length) return -1;
    if (record_equals(*record, key, length)) return r;
  }
  return -1;
}

}  // namespace

#define ZV_DEFINE_GET_INDEX(T)                                                                \
  long ZvVar::get_index(ZvDim* dim, const T* key) {                                           \
    return search_records(*this, owner, dim, key, [this, dim] { return dim_position(dim); }); \
  }                                                                                           \
  long ZvVar::get_index(const T* key) { return get_index(get_dim(0), key); }
ZV_ELEMENT_TYPES(ZV_DEFINE_GET_INDEX)
#undef ZV_DEFINE_GET_INDEX
