// record_read.cpp - reading one record into a new value buffer (get_rec).
//
// The read moves the cursor to the record's corner and leaves it there,
// whether the core then delivers the values or not.  It makes no type check
// and no mode switch: the read goes to the core in whichever mode the file is
// in, and a refusal there is a null result.  The buffer is the variable's own
// type and belongs to the caller.  One variable belongs to one thread at a
// time.
#include <memory>

#include <zarvo.h>
#include <zarvo.hpp>

#include "var/record_slab.h"

using zarvo::cxx::enter_record;
using zarvo::cxx::RecordSlab;

ZvValues* ZvVar::get_rec(ZvDim* dim, long rec) {
  int k = dim_position(dim);
  if (k < 0 || owner == nullptr) return nullptr;
  RecordSlab slab;
  if (!enter_record(*this, k, rec, slab)) return nullptr;
  std::unique_ptr<ZvValues> buffer(make_buffer(rec_size(dim)));
  if (!buffer) return nullptr;
  if (zvvarget(owner->id(), var_id, slab.corner.get(), slab.edges.get(), buffer->base()) == -1) {
    return nullptr;
  }
  return buffer.release();
}

ZvValues* ZvVar::get_rec(long rec) { return get_rec(get_dim(0), rec); }

ZvValues* ZvVar::get_rec() { return get_rec(get_dim(0), rec_index[0]); }
