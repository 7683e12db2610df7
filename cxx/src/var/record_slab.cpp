// record_slab.cpp - building a record's corner and edges, and moving the
// cursor there.  See record_slab.h.
#include "var/record_slab.h"

namespace zarvo::cxx {

bool enter_record(ZvVar& var, int k, long rec, RecordSlab& slab) {
  int n = var.num_dims();
  if (k < 0 || k >= n) return false;
  slab.corner = std::make_unique<long[]>(n);  // zeros
  slab.corner[k] = rec;
  if (var.set_cur(slab.corner.get()) != 1) return false;
  slab.edges.reset(var.edges());
  slab.edges[k] = 1;
  return true;
}

}  // namespace zarvo::cxx
