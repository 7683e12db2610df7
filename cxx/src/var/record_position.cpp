// record_position.cpp - which dimension a record runs along, the current
// record per dimension (set_rec), and the length of one record (rec_size).
//
// A dimension is matched to the variable's dimensions by name alone, so a
// dimension object of another file with the same name selects that
// dimension here.  Forms without a dimension use the variable's first
// dimension, not the file's record dimension.  Sizes are asked of the core at
// every call.  One variable belongs to one thread at a time.
#include <cstring>
#include <memory>

#include <zarvo.hpp>

#include "var/variable_internals.h"

int ZvVar::dim_position(ZvDim* dim) {
  int n = num_dims();
  if (n <= 0) return -1;
  if (dim == nullptr || dim->name() == nullptr) return -1;
  for (int i = 0; i < n; ++i) {
    ZvDim* mine = get_dim(i);
    if (mine != nullptr && mine->name() != nullptr && std::strcmp(mine->name(), dim->name()) == 0) {
      return i;
    }
  }
  return -1;
}

// A record beyond a fixed dimension's end is ignored without a word; along
// the record dimension any number is kept, so that the next put_rec can
// append.  There is no lower bound.
void ZvVar::set_rec(ZvDim* dim, long rec) {
  int k = dim_position(dim);
  if (k < 0) return;
  ZvDim* along = get_dim(k);
  if (along == nullptr) return;
  if (rec < along->size() || along->is_unlimited() == 1) rec_index[k] = rec;
}

void ZvVar::set_rec(long rec) { set_rec(get_dim(0), rec); }

// The product of the current sizes of every dimension but the chosen one: a
// variable without dimensions has records of 1 value, and a dimension that is
// not the variable's excludes nothing.
long ZvVar::rec_size(ZvDim* dim) {
  int k = dim_position(dim);
  int n = num_dims();
  std::unique_ptr<long[]> sizes(edges());
  long product = 1;
  for (int i = 0; i < n; ++i) {
    // Saturates as num_vals does.
    if (i != k) product = zarvo::cxx::saturating_product(product, sizes[i]);
  }
  return product;
}

long ZvVar::rec_size() { return rec_size(get_dim(0)); }
