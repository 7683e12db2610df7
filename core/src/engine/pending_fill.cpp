#include "engine/pending_fill.h"

#include <zarvo.h>

#include <algorithm>
#include <vector>

#include "engine/fill.h"
#include "engine/hyperslab.h"

namespace zarvo {
namespace internal {

void PendingFill::Begin(const Layout& layout, uint64_t numrecs) {
  active_ = true;
  written_to_.assign(layout.record_vars.size(), numrecs);
}

void PendingFill::Wrote(int record_index, uint64_t end) {
  uint64_t& mark = written_to_[static_cast<size_t>(record_index)];
  mark = std::max(mark, end);
}

int PendingFill::Pay(FileIo* io, const Schema& schema, const Layout& layout, uint64_t numrecs) {
  if (!active_) return ZV_NOERR;
  uint64_t lowest = numrecs;
  for (uint64_t mark : written_to_) lowest = std::min(lowest, mark);
  if (lowest >= numrecs) {
    active_ = false;
    written_to_.clear();
    return ZV_NOERR;
  }
  std::vector<FillElement> fills;
  fills.reserve(written_to_.size());
  for (int v : layout.record_vars)
    fills.push_back(VariableFill(schema.vars[static_cast<size_t>(v)]));
  // Record by record, so that the fill values reach the write buffer in
  // file order.
  for (uint64_t r = lowest; r < numrecs; ++r) {
    for (size_t i = 0; i < written_to_.size(); ++i) {
      if (r < written_to_[i]) continue;
      const int v = layout.record_vars[i];
      const VarPlace& place = layout.vars[static_cast<size_t>(v)];
      if (place.size == 0) continue;
      int status = FillRange(io, place.begin + r * layout.record_size, place.size, fills[i]);
      if (status != ZV_NOERR) return status;
    }
  }
  active_ = false;
  written_to_.clear();
  return ZV_NOERR;
}

void PendingFill::PatchRead(const Hyperslab& slab, const Layout& layout, int varid,
                            const FillElement& fill, unsigned char* out) const {
  if (!active_ || !slab.is_record()) return;
  const VarPlace& place = layout.vars[static_cast<size_t>(varid)];
  const uint64_t mark = written_to_[static_cast<size_t>(place.record_index)];
  if (slab.record_end() <= mark) return;
  // A variable's bytes at or past its slice of record `mark` all lie in
  // records from `mark` on, which owe fill.
  const uint64_t owed = place.begin + mark * layout.record_size;
  slab.ForEachRun([&](uint64_t offset, uint64_t n, uint64_t memory) {
    if (offset + n <= owed) return 0;
    const uint64_t skip = offset < owed ? owed - offset : 0;
    // Runs start on an element, and so does the owed part of one.
    RepeatElement(fill, 0, out + memory + skip, static_cast<size_t>(n - skip));
    return 0;
  });
}

}  // namespace internal
}  // namespace zarvo
