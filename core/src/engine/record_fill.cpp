// Fill values for records that a put adds.  A put that covers whole slices
// of a record variable and continues where that variable's slices stopped
// leaves the other variables' slices owed (pending_fill.h), so that
// appending variable by variable writes every byte once; any other put
// fills the new records first, all but the slices it covers whole.
#include <zarvo.h>

#include <vector>

#include "engine/fill.h"
#include "engine/hyperslab.h"
#include "engine/open_file.h"

namespace zarvo {
namespace internal {

int OpenFile::PrepareRecordFill(int varid, const Hyperslab& slab, bool* deferred) {
  *deferred = false;
  const VarPlace& place = layout_.vars[static_cast<size_t>(varid)];
  if (!place.is_record) return ZV_NOERR;
  const uint64_t numrecs = schema_.numrecs;
  const uint64_t written = pending_fill_.written_to(place.record_index, numrecs);
  const uint64_t end = slab.record_end();
  // Only slices already written (or filled) are touched.
  if (end <= written) return ZV_NOERR;
  const uint64_t first = slab.record_begin();
  if (slab.CoversWholeRecords() && first <= written &&
      (pending_fill_.active() || fill_mode_ == ZV_FILL)) {
    if (!pending_fill_.active()) pending_fill_.Begin(layout_, numrecs);
    *deferred = true;
    return ZV_NOERR;
  }
  return PayPendingFill();
}

int OpenFile::FillRecords(uint64_t from, uint64_t to, int skip_var, uint64_t skip_from) {
  std::vector<FillElement> fills;
  fills.reserve(layout_.record_vars.size());
  for (int v : layout_.record_vars)
    fills.push_back(VariableFill(schema_.vars[static_cast<size_t>(v)]));
  for (uint64_t r = from; r < to; ++r) {
    for (size_t i = 0; i < fills.size(); ++i) {
      const int v = layout_.record_vars[i];
      const VarPlace& place = layout_.vars[static_cast<size_t>(v)];
      if (place.size == 0 || (v == skip_var && r >= skip_from)) continue;
      int status =
          FillRange(io_.get(), place.begin + r * layout_.record_size, place.size, fills[i]);
      if (status != ZV_NOERR) return status;
    }
  }
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
