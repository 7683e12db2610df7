// record_write.cpp - writing one record from an array (put_rec).
//
// The cursor moves to the record first; the values then go through the
// edge-array put of the same element type, which checks the variable's type
// and the file, switches to data mode and makes the one core write.  So a
// put_rec that put refuses still leaves the cursor at the record.  Along the
// record dimension a record at or beyond the current end appends.  One
// variable belongs to one thread at a time.
#include <zarvo.hpp>

#include "values/element_traits.h"
#include "var/record_slab.h"

using zarvo::cxx::enter_record;
using zarvo::cxx::RecordSlab;

namespace {

template <class T>
unsigned int write_record(ZvVar& var, int k, const T* values, long rec) {
  if (k < 0) return 0;
  RecordSlab slab;
  if (!enter_record(var, k, rec, slab)) return 0;
  return var.put(values, slab.edges.get());
}

}  // namespace

#define ZV_DEFINE_PUT_REC(T)                                           \
  unsigned int ZvVar::put_rec(ZvDim* dim, const T* values, long rec) { \
    return write_record(*this, dim_position(dim), values, rec);        \
  }                                                                    \
  unsigned int ZvVar::put_rec(const T* values, long rec) {             \
    return put_rec(get_dim(0), values, rec);                           \
  }                                                                    \
  unsigned int ZvVar::put_rec(ZvDim* dim, const T* values) {           \
    int k = dim_position(dim);                                         \
    return write_record(*this, k, values, k < 0 ? 0 : rec_index[k]);   \
  }                                                                    \
  unsigned int ZvVar::put_rec(const T* values) { return put_rec(get_dim(0), values, rec_index[0]); }
ZV_ELEMENT_TYPES(ZV_DEFINE_PUT_REC)
#undef ZV_DEFINE_PUT_REC
