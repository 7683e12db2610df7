// transfer.cpp - hyperslab put and get at a variable's cursor.
//
// Every typed put/get is one of two templates (five edge arguments, or an
// array of one edge per dimension) instantiated per element type.  A
// transfer checks, in this order: the variable's type (a mismatch changes
// nothing, not even the file's mode), that the file is open, the switch to
// data mode, and for the five-edge form the edge count; then it makes exactly
// one core transfer.  Working arrays live on the stack: a transfer allocates
// nothing, and no storage is shared between calls, so transfers on different
// files may run on different threads.  One variable (and its file) is used by
// one thread at a time: the cursor and the file's mode are shared state.
#include <array>
#include <cstddef>

#include <zarvo.hpp>

#include "var/transfer_elements.h"

namespace {

using zarvo::cxx::Element;
using zarvo::cxx::Reading;
using zarvo::cxx::Writing;

constexpr int kFiveEdges = 5;
constexpr int kMaxVarDims = ZV_MAX_VAR_DIMS;

// The checks shared by both forms, up to and including the data switch.
template <class Direction>
bool ready_for_transfer(const ZvVar& var, ZvFile* file) {
  using T = typename Direction::element;
  if (var.type() != Element<T>::variable_type) return false;
  if (file == nullptr || file->id() == -1) return false;
  return file->data_mode() == 1;
}

// Up to num_dims() + 1 leading nonzero edges pass: a variable without
// dimensions takes one edge of 1, and an edge beyond the variable's last
// dimension is ignored by the core.  Edges after the first 0 are not looked
// at.  A variable of more than five dimensions cannot be addressed with five
// start and count entries (the core would read a sixth), so it is refused.
bool five_edges_fit(int num_dims, const std::array<long, kFiveEdges>& edges) {
  if (num_dims > kFiveEdges) return false;
  for (int i = 0; i < kFiveEdges && edges[i] != 0; ++i) {
    if (num_dims < i) return false;
  }
  return true;
}

template <class Direction>
unsigned int transfer_five(const ZvVar& var, ZvFile* file, const long* corner, Direction move,
                           const std::array<long, kFiveEdges>& edges) {
  if (!ready_for_transfer<Direction>(var, file)) return 0;
  if (!five_edges_fit(var.num_dims(), edges)) return 0;
  std::array<long, kFiveEdges> start;
  for (int i = 0; i < kFiveEdges; ++i) start[i] = corner[i];
  return move(file->id(), var.id(), start.data(), edges.data()) == -1 ? 0 : 1;
}

template <class Direction>
unsigned int transfer_edges(const ZvVar& var, ZvFile* file, const long* corner, Direction move,
                            const long* edges) {
  if (!ready_for_transfer<Direction>(var, file)) return 0;
  int n = var.num_dims();
  if (n > kMaxVarDims) n = kMaxVarDims;
  std::array<long, kMaxVarDims> start;
  for (int i = 0; i < n; ++i) start[i] = corner[i];
  return move(file->id(), var.id(), start.data(), edges) == -1 ? 0 : 1;
}

}  // namespace

#define ZV_DEFINE_TRANSFER(T)                                                             \
  unsigned int ZvVar::put(const T* values, long e0, long e1, long e2, long e3, long e4) { \
    return transfer_five(*this, owner, corner, Writing<T>{values}, {e0, e1, e2, e3, e4}); \
  }                                                                                       \
  unsigned int ZvVar::put(const T* values, const long* edges) {                           \
    return transfer_edges(*this, owner, corner, Writing<T>{values}, edges);               \
  }                                                                                       \
  unsigned int ZvVar::get(T* values, long e0, long e1, long e2, long e3, long e4) const { \
    return transfer_five(*this, owner, corner, Reading<T>{values}, {e0, e1, e2, e3, e4}); \
  }                                                                                       \
  unsigned int ZvVar::get(T* values, const long* edges) const {                           \
    return transfer_edges(*this, owner, corner, Reading<T>{values}, edges);               \
  }
ZV_ELEMENT_TYPES(ZV_DEFINE_TRANSFER)
#undef ZV_DEFINE_TRANSFER
