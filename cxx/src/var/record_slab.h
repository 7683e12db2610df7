// record_slab.h - the slab that holds one record of a variable.
//
// A record along the variable's dimension at position k is the block in which
// that dimension is fixed at one index and every other dimension runs over
// its full current size: its corner is the index at k and 0 elsewhere, its
// edges the current sizes with 1 at k.  Both arrays are made per call and
// released by their owners; nothing is shared, but entering a record moves
// the variable's cursor, so one variable belongs to one thread at a time.
#ifndef ZARVO_SRC_VAR_RECORD_SLAB_H
#define ZARVO_SRC_VAR_RECORD_SLAB_H

#include <memory>

#include <zarvo.hpp>

namespace zarvo::cxx {

struct RecordSlab {
  std::unique_ptr<long[]> corner;
  std::unique_ptr<long[]> edges;
};

// Moves the variable's cursor to record rec along position k and fills the
// slab.  False when the cursor refuses the record (at or beyond the size of
// a fixed dimension) or k is not a position of the variable; the cursor may
// then be partly moved, as set_cur leaves it.
bool enter_record(ZvVar& var, int k, long rec, RecordSlab& slab);

}  // namespace zarvo::cxx

#endif  // ZARVO_SRC_VAR_RECORD_SLAB_H
