// transfer_cursor.cpp - moving a variable's cursor (set_cur).
//
// The cursor (corner) is where the next hyperslab put/get starts, one entry
// per dimension of the variable.  A position is refused when it is at or
// beyond the current size of a fixed dimension; along the record dimension
// any position is taken, which is how a caller positions a write that appends
// records.  Positions are stored one by one, so a refusal leaves the earlier
// ones changed.  There is no lower bound: a negative position is kept and
// left for the core to refuse at the next transfer.  The cursor belongs to
// one thread at a time, like its variable.
#include <zarvo.hpp>

#include "var/variable_internals.h"

using zarvo::cxx::VarInternals;

namespace {

constexpr int kFivePositions = 5;
constexpr long kEndOfPositions = -1;

bool position_fits(const ZvVar& var, int i, long position) {
  ZvDim* dim = var.get_dim(i);
  long size = dim == nullptr ? 0 : dim->size();
  if (position < size) return true;
  return dim != nullptr && dim->is_unlimited() == 1;
}

// Stores positions[0..n-1] into corner, stopping at the first refusal.
bool store_positions(const ZvVar& var, long* corner, const long* positions, int n) {
  for (int i = 0; i < n; ++i) {
    if (!position_fits(var, i, positions[i])) return false;
    corner[i] = positions[i];
  }
  return true;
}

}  // namespace

unsigned int ZvVar::set_cur(long c0, long c1, long c2, long c3, long c4) {
  const long given[kFivePositions] = {c0, c1, c2, c3, c4};
  int n = 0;
  while (n < kFivePositions && given[n] != kEndOfPositions) ++n;

  int num_dims = VarInternals::dimension_count(*this);
  if (num_dims < 0 || n > num_dims) return 0;
  if (!store_positions(*this, corner, given, n)) return 0;
  for (int i = n; i < num_dims; ++i) corner[i] = 0;
  return 1;
}

unsigned int ZvVar::set_cur(long* positions) {
  int num_dims = VarInternals::dimension_count(*this);
  if (num_dims < 0) return 0;
  if (num_dims > 0 && positions == nullptr) return 0;
  return store_positions(*this, corner, positions, num_dims) ? 1 : 0;
}
