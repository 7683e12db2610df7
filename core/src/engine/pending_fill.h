// pending_fill.h - fill values owed to records that were added with fill on
// but not yet written whole.
//
// Appending writes each record variable's slice of a new record in turn, so
// filling every other slice the moment a record appears is work that the
// next puts overwrite.  Instead, from the record count at which tracking
// began, each record variable keeps how far its slices have been written
// without a gap: slices below that mark hold written values, slices
// from it to the record count are owed fill values.  A put that continues a
// variable's written run just moves its mark; any other put into the owed
// slices pays the debt first.  Commit points pay it before the header that
// publishes the records is written, and reads in the meantime see fill
// values in place of the owed slices, so no reader can tell the
// difference.
//
// Thread safety: the const members may run on several threads at once while
// no thread calls the others.
#ifndef ZARVO_ENGINE_PENDING_FILL_H
#define ZARVO_ENGINE_PENDING_FILL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file_io.h"
#include "format/fill_value.h"
#include "format/layout.h"
#include "format/schema.h"

namespace zarvo {
namespace internal {

class Hyperslab;

class PendingFill {
 public:
  bool active() const { return active_; }
  // Where the written run of record variable `record_index` ends; with
  // nothing owed, the record count itself.
  uint64_t written_to(int record_index, uint64_t numrecs) const {
    return active_ ? written_to_[static_cast<size_t>(record_index)] : numrecs;
  }
  // Starts owing fill for records added from numrecs on.
  void Begin(const Layout& layout, uint64_t numrecs);
  // Record variable `record_index` has written its slices up to `end`.
  void Wrote(int record_index, uint64_t end);
  // Writes the fill values owed for records below numrecs, then owes nothing.
  // On failure the debt stays, to be paid by a later attempt.
  int Pay(FileIo* io, const Schema& schema, const Layout& layout, uint64_t numrecs);
  // Overwrites what a read of `slab` (of variable varid) put in `out` from
  // owed slices with the variable's fill (VariableFill), in the file's byte
  // order.
  void PatchRead(const Hyperslab& slab, const Layout& layout, int varid, const FillElement& fill,
                 unsigned char* out) const;

 private:
  bool active_ = false;
  std::vector<uint64_t> written_to_;  // per record variable, in Layout::record_vars order
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_PENDING_FILL_H
