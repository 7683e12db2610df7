// slab_walker.cpp - choosing the split dimension and stepping through it.
#include "slab_walker.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace zvcopy {
namespace {

// a * b, or SIZE_MAX when that does not fit: a variable may declare more
// bytes than any address space holds.
size_t saturating_product(size_t a, size_t b) {
  if (a != 0 && b > SIZE_MAX / a) return SIZE_MAX;
  return a * b;
}

}  // namespace

SlabWalker::SlabWalker(std::vector<long> corner, std::vector<long> edges, size_t element_size,
                       size_t budget)
    : corner_(std::move(corner)), edges_(std::move(edges)), position_(edges_.size(), 0) {
  size_t rank = edges_.size();
  for (long edge : edges_) done_ = done_ || edge <= 0;
  if (done_) return;
  // inner = bytes of dimensions [d, rank) taken whole; find the first d
  // from which they fit.
  size_t inner = element_size;
  size_t first_whole = rank;
  while (first_whole > 0) {
    size_t wider = saturating_product(inner, static_cast<size_t>(edges_[first_whole - 1]));
    if (wider > budget) break;
    inner = wider;
    --first_whole;
  }
  if (first_whole == 0) {  // the whole region fits
    split_ = 0;
    run_ = rank ? edges_[0] : 1;
    largest_ = inner;
    return;
  }
  split_ = first_whole - 1;
  run_ = static_cast<long>(std::max<size_t>(1, budget / inner));
  run_ = std::min(run_, edges_[split_]);
  largest_ = inner * static_cast<size_t>(run_);
}

bool SlabWalker::next(std::vector<long>& start, std::vector<long>& count) {
  if (done_) return false;
  size_t rank = edges_.size();
  start.resize(rank);
  count.resize(rank);
  for (size_t d = 0; d < rank; ++d) {
    start[d] = corner_[d] + position_[d];
    if (d < split_) {
      count[d] = 1;
    } else if (d == split_) {
      count[d] = std::min(run_, edges_[d] - position_[d]);
    } else {
      count[d] = edges_[d];
    }
  }
  if (rank == 0) {
    done_ = true;
    return true;
  }
  // Advance: the split dimension by a run, carrying into the leading ones.
  position_[split_] += run_;
  size_t d = split_;
  while (position_[d] >= edges_[d]) {
    position_[d] = 0;
    if (d == 0) {
      done_ = true;
      break;
    }
    --d;
    position_[d] += 1;
  }
  return true;
}

}  // namespace zvcopy
