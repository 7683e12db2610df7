// Where a format-3 variable's bytes are, logically, and which block of its
// logical space a new extent covers.
#include "format/extent_layout.h"

#include <zarvo.h>

#include <algorithm>

namespace zarvo {
namespace internal {

// Works in a local Layout, so a ZV_ETOOBIG return leaves the caller's untouched.
int ComputeExtentLayout(const Schema& schema, Layout* layout) {
  Layout out;
  out.data_start = kExtentDataStart;
  out.max_records = kLargeLimit;
  out.vars.resize(schema.vars.size());
  for (size_t i = 0; i < schema.vars.size(); ++i) {
    VarPlace& place = out.vars[i];
    if (!VariableBytes(schema, schema.vars[i], &place.size)) return ZV_ETOOBIG;
    place.is_record = schema.IsRecordVar(static_cast<int>(i));
    place.begin = 0;
    if (place.is_record) {
      place.record_stride = place.size;
      // Caps the record count so that count times slice never passes kLargeLimit; an empty slice
      // is skipped, as it would divide by zero.
      if (place.size > 0) out.max_records = std::min(out.max_records, kLargeLimit / place.size);
    }
  }
  *layout = std::move(out);
  return ZV_NOERR;
}

// Record blocks start at 0, 4096, 12288 and so on: offset 5000 fails the first test and gets begin
// 4096, length 8192. Once the doubling is used up, first is kMaxBlock - 4096, so later record
// blocks are spaced from there.
void BlockOf(bool is_record, uint64_t offset, uint64_t* begin, uint64_t* length) {
  uint64_t first = 0;
  if (is_record) {
    for (uint64_t size = kFirstRecordBlock; size < kMaxBlock; size *= 2) {
      if (offset < first + size) {
        *begin = first;
        *length = size;
        return;
      }
      first += size;
    }
  }
  *begin = first + (offset - first) / kMaxBlock * kMaxBlock;
  *length = kMaxBlock;
}

}  // namespace internal
}  // namespace zarvo
