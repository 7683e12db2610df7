/*
 * Computes file positions from a schema and decides whether a changed schema leaves written data
 * where it is. ComputeLayout sizes each variable through VariableBytes, places fixed variables and
 * record slices with two separate cursors, then moves the slices behind the fixed data.
 * KeepsExistingData compares two such results.
 */
#include "format/layout.h"

#include <zarvo.h>

#include "format/types.h"

namespace zarvo {
namespace internal {

uint64_t FormatLimit(int format) { return format == kFormatCompact ? kCompactLimit : kLargeLimit; }

bool VariableBytes(const Schema& schema, const Variable& var, uint64_t* bytes) {
  const uint64_t limit = FormatLimit(schema.format);
  uint64_t total = static_cast<uint64_t>(TypeLength(var.type));
  bool record = schema.recdim >= 0 && !var.dims.empty() && var.dims[0] == schema.recdim;
  // The record dimension is left out, so the product is one record's slice.
  for (size_t i = record ? 1 : 0; i < var.dims.size(); ++i) {
    uint64_t n = schema.dims[static_cast<size_t>(var.dims[i])].size;
    // Dividing first avoids overflow: with limit 2^32, total 4 and n 2^30, the quotient is 3 and
    // the variable is refused. A zero n would divide by zero, hence the guard.
    if (n != 0 && total > (limit - 1) / n) return false;
    total *= n;
  }
  if (total >= limit) return false;
  *bytes = total;
  return true;
}

int ComputeLayout(const Schema& schema, uint64_t slot_size, Layout* layout) {
  const uint64_t limit = FormatLimit(schema.format);
  Layout out;
  out.slot_size = slot_size;
  out.data_start = kPrologueSize + 2 * slot_size;
  if (out.data_start >= limit) return ZV_ETOOBIG;
  out.vars.resize(schema.vars.size());
  uint64_t at = out.data_start;
  uint64_t in_record = 0;
  for (size_t i = 0; i < schema.vars.size(); ++i) {
    VarPlace& place = out.vars[i];
    if (!VariableBytes(schema, schema.vars[i], &place.size)) return ZV_ETOOBIG;
    place.is_record = schema.IsRecordVar(static_cast<int>(i));
    // Record slices are placed relative to the start of a record for now, since record_start
    // depends on every fixed variable.
    uint64_t& cursor = place.is_record ? in_record : at;
    cursor = RoundUp(cursor, kVariableAlignment);
    place.begin = cursor;
    // The first test must come first: it keeps limit - place.begin from wrapping.
    if (place.begin >= limit || place.size >= limit - place.begin) return ZV_ETOOBIG;
    cursor += place.size;
  }
  out.fixed_end = at;
  out.record_start = RoundUp(at, kDataAlignment);
  // Slices of 6 and 4 bytes lie at 0 and 8 and end at 12, giving a record size of 16, so the next
  // record starts aligned too.
  out.record_size = RoundUp(in_record, kVariableAlignment);
  if (out.record_start >= limit || out.record_size >= limit) return ZV_ETOOBIG;
  if (out.record_start + out.record_size >= limit) return ZV_ETOOBIG;
  for (size_t i = 0; i < out.vars.size(); ++i) {
    if (!out.vars[i].is_record) continue;
    out.vars[i].begin += out.record_start;
    out.vars[i].record_index = static_cast<int>(out.record_vars.size());
    out.record_vars.push_back(static_cast<int>(i));
  }
  // Record offsets are 64-bit in both formats; the compact header keeps the
  // count in 32 bits.
  uint64_t by_offset =
      out.record_size == 0 ? kLargeLimit : (kLargeLimit - out.record_start) / out.record_size;
  uint64_t by_count = schema.format == kFormatLarge ? kLargeLimit : kCompactLimit - 1;
  out.max_records = by_offset < by_count ? by_offset : by_count;
  *layout = out;
  return ZV_NOERR;
}

// Variables are matched by index, so `after` must hold at least as many as `before`, in the same
// order.
bool KeepsExistingData(const Layout& before, const Layout& after, uint64_t numrecs) {
  if (before.data_start != after.data_start) return false;
  for (size_t i = 0; i < before.vars.size(); ++i) {
    const VarPlace& a = before.vars[i];
    const VarPlace& b = after.vars[i];
    if (a.is_record != b.is_record || a.size != b.size) return false;
    if (!a.is_record && a.begin != b.begin) return false;
  }
  // Without records, record variables hold no data and may move freely.
  if (numrecs == 0) return true;
  if (before.record_start != after.record_start || before.record_size != after.record_size)
    return false;
  for (size_t i = 0; i < before.vars.size(); ++i)
    if (before.vars[i].begin != after.vars[i].begin) return false;
  return true;
}

}  // namespace internal
}  // namespace zarvo
