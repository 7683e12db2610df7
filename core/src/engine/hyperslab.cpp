/*
 * Check turns a corner and edge lengths into per-dimension byte strides, then merges inner
 * dimensions into the longest contiguous run. ForEachRun and CoversWholeRecords work from the
 * fields it fills, so they need a Check that returned ZV_NOERR.
 */
#include "engine/hyperslab.h"

#include "format/types.h"

namespace zarvo {
namespace internal {

int Hyperslab::Check(const Schema& schema, const Layout& layout, int varid, const long* start,
                     const long* count, bool writing) {
  const Variable& var = schema.vars[static_cast<size_t>(varid)];
  const VarPlace& place = layout.vars[static_cast<size_t>(varid)];
  ndims_ = static_cast<int>(var.dims.size());
  if (ndims_ > 0 && (start == nullptr || count == nullptr)) return ZV_EINVAL;
  if (ndims_ > kInline) {
    const size_t n = static_cast<size_t>(ndims_) + 1;
    heap_.resize(4 * n);
    shape_ = heap_.data();
    stride_ = shape_ + n;
    start_ = stride_ + n;
    count_ = start_ + n;
  }
  type_length_ = TypeLength(var.type);
  is_record_ = place.is_record;
  base_ = place.begin;
  uint64_t values = 1;
  bool empty = false;
  for (int i = 0; i < ndims_; ++i) {
    if (start[i] < 0 || count[i] < 0) return ZV_EEDGE;
    uint64_t s = static_cast<uint64_t>(start[i]);
    uint64_t c = static_cast<uint64_t>(count[i]);
    const uint64_t size = schema.dims[static_cast<size_t>(var.dims[i])].size;
    const uint64_t limit =
        i == 0 && is_record_ ? (writing ? layout.max_records : schema.numrecs) : size;
    // Subtracting from limit cannot wrap, as s + c might. A start equal to limit passes only with
    // a count of zero.
    if (s > limit || c > limit - s) return ZV_EEDGE;
    if (c == 0) empty = true;
    // Products stay within 2^62 so that byte counts cannot overflow (a
    // multiply that is checked costs less here than a division).
    uint64_t product = 0;
    if (__builtin_mul_overflow(values, c, &product) || product > uint64_t{1} << 62) return ZV_EEDGE;
    values = product;
    shape_[i] = limit;
    start_[i] = s;
    count_[i] = c;
  }
  if (empty) values = 0;
  // With elements of up to 8 bytes, the request stays within 2^62 bytes.
  if (values > (uint64_t{1} << 62) / 8) return ZV_EEDGE;
  values_ = values;
  record_end_ = is_record_ && values_ > 0 ? start_[0] + count_[0] : 0;
  // Strides in bytes; the virtual innermost dimension is one element.
  shape_[ndims_] = 1;
  start_[ndims_] = 0;
  count_[ndims_] = 1;
  stride_[ndims_] = static_cast<uint64_t>(type_length_);
  for (int i = ndims_ - 1; i >= 0; --i)
    stride_[i] = (i == 0 && is_record_)
                     ? (place.record_stride ? place.record_stride : layout.record_size)
                     : stride_[i + 1] * shape_[i + 1];
  level_ = ndims_;
  // A dimension joins the run if it is taken whole and the next one out steps by exactly its size.
  // Fixed shape 4x6x10 of 4-byte values has strides 240, 40, 4: counts 2x6x10 give one run of 480
  // bytes, 2x3x10 two of 120. A record stride wider than the variable's own slice stops the merge.
  while (level_ > 0 && count_[level_] == shape_[level_] &&
         stride_[level_ - 1] == shape_[level_] * stride_[level_])
    --level_;
  run_bytes_ = count_[level_] * stride_[level_];
  return ZV_NOERR;
}

bool Hyperslab::CoversWholeRecords() const {
  // Dimension 0 is left out, as it only selects the records. A full count implies start 0, since
  // Check bounds their sum.
  for (int i = 1; i < ndims_; ++i)
    if (count_[i] != shape_[i]) return false;
  return true;
}

}  // namespace internal
}  // namespace zarvo
