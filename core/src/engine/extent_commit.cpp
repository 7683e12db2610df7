// Commit points of a format-3 file.  A commit writes the data, then a new
// header blob into free pages (never over a blob that a slot may name),
// then the root slot not holding the current root.  The slot rules for
// power cuts are those of commit.cpp: the slot of the newest synced root is
// overwritten only after a sync.  Ending define mode never moves anything:
// new variables get extents only when first written.  The leaves of chunk
// indexes that changed go with the blob, copy-on-write like it, and are
// durable before a root names them, as the chunks are.
#include <zarvo.h>

#include "engine/extent_store.h"
#include "engine/open_file.h"
#include "engine/os_error.h"
#include "format/header_codec.h"

namespace zarvo {
namespace internal {

int WriteLeaves(EnvFile* file, const std::vector<ExtentStore::PageWrite>& leaves) {
  for (const ExtentStore::PageWrite& leaf : leaves)
    if (int err = file->Write(leaf.offset, leaf.bytes.data(), leaf.bytes.size())) return err;
  return 0;
}

int OpenFile::CommitExtent(bool durable) {
  if (collective_) return CommitCollective(durable);
  int status = FlushChunks();
  if (status == ZV_NOERR) status = extent_->pending().FlushAll(io_.get());
  if (status == ZV_NOERR) status = io_->Flush();
  if (status != ZV_NOERR) return status;
  if (!header_changed_) return durable ? MakeCurrentDurable() : ZV_NOERR;
  const uint64_t generation = generation_ + 1;
  if (generation >= kGenerationLimit) return GenerationsUsedUp();
  const int target = 1 - current_slot_;
  // The slot of the newest synced root is overwritten only after a sync.
  // That sync comes before the new blob is placed: it makes the space that
  // older roots freed reusable now (ExtentStore::Synced), so that a session
  // with a single commit reuses it instead of growing the file.
  if (target == durable_slot_) {
    if ((status = SyncFile(io_->file())) != ZV_NOERR) return status;
    durable_slot_ = current_slot_;
  }
  ExtentStore::Saved saved = extent_->Save();
  ExtentRoot root;
  std::vector<ExtentStore::PageWrite> leaves;
  std::vector<unsigned char> blob = extent_->NextBlob(schema_, generation, &root, &leaves);
  int err = WriteLeaves(io_->file(), leaves);
  if (err == 0) err = io_->file()->Write(root.blob_offset, blob.data(), blob.size());
  status = err != 0 ? IoFailure(err, "cannot write the header") : ZV_NOERR;
  // A durable commit's blob, and the chunks any root names, are on disk
  // before a root names them.
  if (status == ZV_NOERR && (durable || extent_->chunks_unsynced())) {
    status = SyncFile(io_->file());
    if (status == ZV_NOERR) durable_slot_ = current_slot_;
  }
  if (status == ZV_NOERR) {
    std::vector<unsigned char> slot = EncodeExtentSlot(root);
    err = io_->file()->Write(kExtentSlotOffset[target], slot.data(), slot.size());
    if (err != 0) status = IoFailure(err, "cannot write the header");
  }
  if (status != ZV_NOERR) {
    // The new blob's pages go back to being free; whatever the slot now
    // holds, a root naming them fails its check once they are reused.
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

int OpenFile::EndefExtent() {
  Layout layout;
  int status = ComputeExtentLayout(schema_, &layout);
  if (status != ZV_NOERR) return status;
  const int first_new = vars_at_redef_;
  extent_->SetVariableCount(schema_.vars.size());
  header_changed_ = true;
  if ((status = Commit(false)) != ZV_NOERR) return status;
  layout_ = std::move(layout);
  defining_ = false;
  fresh_ = false;
  vars_at_redef_ = static_cast<int>(schema_.vars.size());
  return collective_ ? MapFixedEagerly(first_new) : ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
