// hyperslab.h - a corner and edge lengths over one variable, checked, and
// cut into the largest runs that are contiguous in the file.
//
// Runs come in increasing file order; their memory offsets (in the caller's
// row-major array) follow one another without gaps.
//
// Thread safety: plain values over a const schema and layout.
#ifndef ZARVO_ENGINE_HYPERSLAB_H
#define ZARVO_ENGINE_HYPERSLAB_H

#include <zarvo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/layout.h"
#include "format/schema.h"

namespace zarvo {
namespace internal {

class Hyperslab {
 public:
  Hyperslab() = default;
  Hyperslab(const Hyperslab&) = delete;
  Hyperslab& operator=(const Hyperslab&) = delete;

  // Checks start and count (ZV_EEDGE for anything out of range, negative or
  // overflowing; ZV_EINVAL for a null array where the variable has
  // dimensions).  For a write the record dimension may run to max_records.
  int Check(const Schema& schema, const Layout& layout, int varid, const long* start,
            const long* count, bool writing);

  uint64_t values() const { return values_; }
  // One past the last record touched (record variables), else 0.
  uint64_t record_end() const { return record_end_; }
  // The first record touched (record variables), else 0.
  uint64_t record_begin() const { return is_record_ ? start_[0] : 0; }
  bool is_record() const { return is_record_; }
  // True when every value of the variable in the records touched is covered.
  bool CoversWholeRecords() const;

  // Calls fn(file_offset, bytes, memory_offset) for each run; stops at the
  // first non-zero result and returns it.
  template <typename Fn>
  int ForEachRun(Fn fn) const;

 private:
  int ndims_ = 0;
  int level_ = 0;  // dimensions [level_, ndims_] form one run
  int type_length_ = 0;
  bool is_record_ = false;
  uint64_t base_ = 0;
  uint64_t values_ = 0;
  uint64_t record_end_ = 0;
  uint64_t run_bytes_ = 0;
  // Per dimension; index ndims_ is a virtual innermost dimension of one
  // element.  Few dimensions live inline, more on the heap, so that a call
  // costs little stack and usually no allocation.
  static constexpr int kInline = 8;
  uint64_t inline_[4][kInline + 1];
  std::vector<uint64_t> heap_;
  uint64_t* shape_ = inline_[0];
  uint64_t* stride_ = inline_[1];
  uint64_t* start_ = inline_[2];
  uint64_t* count_ = inline_[3];
};

template <typename Fn>
int Hyperslab::ForEachRun(Fn fn) const {
  if (values_ == 0) return 0;
  // Zeroed by their definitions: a loop here becomes a call to memset.
  uint64_t inline_index[kInline + 1] = {};
  std::vector<uint64_t> heap_index;
  uint64_t* index = inline_index;
  if (level_ > kInline) {
    heap_index.resize(static_cast<size_t>(level_));
    index = heap_index.data();
  }
  uint64_t offset = base_;
  for (int i = 0; i <= ndims_; ++i) offset += start_[i] * stride_[i];
  uint64_t memory = 0;
  for (;;) {
    int r = fn(offset, run_bytes_, memory);
    if (r != 0) return r;
    memory += run_bytes_;
    // Odometer over the dimensions before the run, last fastest.
    int d = level_ - 1;
    while (d >= 0) {
      if (++index[d] < count_[d]) {
        offset += stride_[d];
        break;
      }
      offset -= (count_[d] - 1) * stride_[d];
      index[d] = 0;
      --d;
    }
    if (d < 0) return 0;
  }
}

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_HYPERSLAB_H
