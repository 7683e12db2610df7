// Commit points of a file that a group of processes writes together.  All
// of them make the same commits in the same order; each step below is one
// collective step, and its outcome is agreed, so that no process goes on
// alone:
//  1. each process sends on the data it holds in memory;
//  2. the definitions are compared (a hash of the encoded schema with the
//     variables' layouts and codecs, and which kind of commit this is): any difference fails every
//     process with ZV_EMPIDIFF, before anything of the commit is written;
//  3. the record count (the largest of all), the record blocks it needs,
//     and the written ranges of every extent are combined, and holes below
//     a new written front are filled, each by one process; then the chunks
//     that several processes wrote parts of are merged, and the chunks
//     every process encoded get their places (mpi_chunks.cpp);
//  4. every process syncs its data, then a barrier;
//  5. every process lays out the same header blob (the states are equal, so
//     are the blobs: their hashes are compared once more); process 0 alone
//     writes it and the root slot, with the syncs the serial commit makes;
//  6. a barrier.
// A process that dies anywhere in between leaves the last commit in place:
// nothing names the data written since until process 0 writes the slot.
#include <zarvo.h>

#include <cerrno>

#include "engine/collective.h"
#include "engine/extent_store.h"
#include "engine/fill.h"
#include "engine/mpi_marks.h"
#include "engine/open_file.h"
#include "engine/os_error.h"
#include "format/fill_value.h"
#include "format/header_codec.h"

namespace zarvo {
namespace internal {
namespace {

uint64_t Hash64(const std::vector<unsigned char>& bytes) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

int AllEqual(Collective* group, uint64_t a, uint64_t b) {
  std::vector<uint64_t> all;
  int status = group->Gather({a, b}, &all);
  if (status != ZV_NOERR) return status;
  for (size_t i = 0; i + 1 < all.size(); i += 2)
    if (all[i] != a || all[i + 1] != b) return ZV_EMPIDIFF;
  return ZV_NOERR;
}

}  // namespace

int OpenFile::CheckSameCall(bool durable) {
  Schema definitions = schema_;
  definitions.numrecs = 0;  // each process's own until step 3
  StorageMap none;
  none.extents.resize(definitions.vars.size());
  // Layouts and codecs are definitions too; which chunks are stored is not.
  none.chunking = extent_->map().chunking;
  none.chunking.resize(definitions.vars.size());
  for (ChunkedStorage& storage : none.chunking) storage.chunks.Clear();
  const uint64_t kind = (defining_ ? 2u : 0u) | (durable ? 1u : 0u);
  return AllEqual(collective_.get(), Hash64(EncodeExtentBlob(definitions, none, 0)), kind);
}

int OpenFile::AgreeWrites() {
  uint64_t agreed[2] = {schema_.numrecs, 0};
  int status = collective_->AgreeMax(agreed, 1);
  if (status != ZV_NOERR) return status;
  if (agreed[0] != schema_.numrecs) {
    schema_.numrecs = agreed[0];
    header_changed_ = true;
  }
  status = collective_->AgreeStatus(MapRecordsThrough(schema_.numrecs));
  if (status != ZV_NOERR) return status;
  std::vector<uint64_t> all;
  status = collective_->Gather(marks_->Encode(), &all);
  marks_->Clear();
  if (status != ZV_NOERR) return status;
  std::map<std::pair<uint64_t, uint64_t>, std::vector<std::pair<uint64_t, uint64_t>>> written;
  if (!WriteMarks::Decode(all, &written)) return ZV_EMPIDIFF;
  // The same list on every process, so the same holes, numbered alike.
  uint64_t hole = 0;
  const uint64_t ranks = static_cast<uint64_t>(collective_->size());
  const uint64_t me = static_cast<uint64_t>(collective_->rank());
  for (const auto& entry : written) {
    if (entry.first.first >= schema_.vars.size()) return ZV_EMPIDIFF;
    const int var = static_cast<int>(entry.first.first);
    Extent* e = extent_->FindMutable(var, entry.first.second);
    if (e == nullptr || e->logical != entry.first.second) return ZV_EMPIDIFF;
    const FillElement fill = VariableFill(schema_.vars[static_cast<size_t>(var)]);
    uint64_t front = e->init;
    for (const auto& range : entry.second) {
      if (range.second > e->length) return ZV_EMPIDIFF;
      if (range.first > front && hole++ % ranks == me && status == ZV_NOERR)
        status = FillRange(io_.get(), e->file + front, range.first - front, fill);
      front = std::max(front, range.second);
    }
    if (front > e->init) {
      e->init = front;
      header_changed_ = true;
    }
  }
  if (status == ZV_NOERR) status = io_->Flush();
  status = collective_->AgreeStatus(status);
  if (status != ZV_NOERR) return status;
  agreed[1] = header_changed_ ? 1 : 0;
  status = collective_->AgreeMax(agreed + 1, 1);
  header_changed_ = agreed[1] != 0;
  return status;
}

int OpenFile::CommitCollective(bool durable) {
  int status = FlushChunks();  // encoded and held, placed below
  if (status == ZV_NOERR) status = extent_->pending().FlushAll(io_.get());
  if (status == ZV_NOERR) status = io_->Flush();
  if ((status = collective_->AgreeStatus(status)) != ZV_NOERR) return status;
  if ((status = CheckSameCall(durable)) != ZV_NOERR) return status;
  if ((status = AgreeWrites()) != ZV_NOERR) return status;
  if ((status = PlaceHeldChunks()) != ZV_NOERR) return status;
  // Not SyncFile: which freed pages a commit may reuse stays as it would
  // be for one writer making the same calls, so that the files are equal.
  int err = io_->file()->Sync();
  if (err != 0) {
    sync_failed_ = true;
    return IoFailure(err, "cannot sync");
  }
  if ((status = collective_->Barrier()) != ZV_NOERR) return status;
  if (!header_changed_) status = durable ? MakeCurrentDurable() : ZV_NOERR;
  if (header_changed_) status = WriteBlobCollective(durable);
  const int after = collective_->Barrier();
  return status != ZV_NOERR ? status : after;
}

// The steps of CommitExtent, in its order (so that the file equals the one
// a single writer makes), each agreed by the group.
int OpenFile::WriteBlobCollective(bool durable) {
  const uint64_t generation = generation_ + 1;
  if (generation >= kGenerationLimit) return collective_->AgreeStatus(GenerationsUsedUp());
  const int target = 1 - current_slot_;
  int status = ZV_NOERR;
  if (target == durable_slot_) {
    if ((status = SyncFile(io_->file())) != ZV_NOERR) return status;
    durable_slot_ = current_slot_;
  }
  ExtentStore::Saved saved = extent_->Save();
  ExtentRoot root;
  std::vector<ExtentStore::PageWrite> leaves;
  std::vector<unsigned char> blob = extent_->NextBlob(schema_, generation, &root, &leaves);
  status = AllEqual(collective_.get(), Hash64(blob), root.blob_offset);
  const bool writer = collective_->rank() == 0;
  if (status == ZV_NOERR) {
    int err = writer ? WriteLeaves(io_->file(), leaves) : 0;
    if (err == 0 && writer) err = io_->file()->Write(root.blob_offset, blob.data(), blob.size());
    status =
        collective_->AgreeStatus(err != 0 ? IoFailure(err, "cannot write the header") : ZV_NOERR);
  }
  // As for a single writer: the chunks a root names are durable before it.
  if (status == ZV_NOERR && (durable || extent_->chunks_unsynced())) {
    status = SyncFile(io_->file());
    if (status == ZV_NOERR) durable_slot_ = current_slot_;
  }
  if (status == ZV_NOERR) {
    std::vector<unsigned char> slot = EncodeExtentSlot(root);
    int err = writer ? io_->file()->Write(kExtentSlotOffset[target], slot.data(), slot.size()) : 0;
    status =
        collective_->AgreeStatus(err != 0 ? IoFailure(err, "cannot write the header") : ZV_NOERR);
  }
  if (status != ZV_NOERR) {
    extent_->Restore(std::move(saved));
    return status;
  }
  extent_->Adopt(root);
  extent_->SlotWritten(target, generation);
  current_slot_ = target;
  generation_ = generation;
  header_changed_ = false;
  return durable ? MakeCurrentDurable() : ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
