// Commit points and the two header slots.
//
// A commit flushes the data, then writes the header into the slot that does
// not hold the newest one, so a crash while it is written leaves the newest
// intact.  Power cuts add one rule: the slot holding the newest *synced*
// header is never overwritten until the header in the other slot is synced
// too, so that what a zvsync made durable stays readable.
//
// A failed fdatasync is final for the handle: the kernel reports a writeback
// error once and may drop the pages it could not write, so a later sync that
// succeeds proves nothing about them, and a header written after it could
// claim records whose bytes are gone.  Every later commit is refused.  So
// after a failed directory sync: the entry a creation or a relocation's
// rename made may be lost, and what the handle wrote with it.
#include <zarvo.h>

#include <cerrno>

#include "engine/collective.h"
#include "engine/extent_store.h"
#include "engine/header_reader.h"
#include "engine/open_file.h"
#include "engine/os_error.h"
#include "format/header_codec.h"

namespace zarvo {
namespace internal {

int OpenFile::WriteHeaderSlot(int slot, uint64_t generation, bool durable) {
  if (generation >= kGenerationLimit) return GenerationsUsedUp();
  std::vector<unsigned char> header = EncodeHeader(schema_, generation);
  if (header.size() > prologue_.slot_size) return ZV_ETOOBIG;
  int err = io_->file()->Write(SlotOffset(prologue_, slot), header.data(), header.size());
  if (err != 0) return IoFailure(err, "cannot write the header");
  current_slot_ = slot;
  generation_ = generation;
  header_changed_ = false;
  return durable ? MakeCurrentDurable() : ZV_NOERR;
}

int OpenFile::SyncFile(EnvFile* file) {
  int err = file->Sync();
  if (err == 0 && extent_ && file == io_->file()) extent_->Synced();
  if (err == 0) return ZV_NOERR;
  sync_failed_ = true;
  return IoFailure(err, "cannot sync");
}

int OpenFile::CheckNoSyncFailed() const {
  return sync_failed_ ? IoFailure(EIO, "a sync of this file failed before; close and reopen it")
                      : ZV_NOERR;
}

int OpenFile::MakeCurrentDurable() {
  int status = SyncFile(io_->file());
  if (status != ZV_NOERR) return status;
  durable_slot_ = current_slot_;
  if (!directory_synced_) {
    int err = directory_->Sync();
    if (err != 0) {
      sync_failed_ = true;
      return IoFailure(err, "cannot sync the directory");
    }
    directory_synced_ = true;
  }
  return ZV_NOERR;
}

int OpenFile::Commit(bool durable) {
  // Nothing more reaches the file from a forked child or once a sync failed;
  // owed fill values are paid before the header that publishes their records.
  int status = CheckOwnedForCertain();
  if (status == ZV_NOERR) status = CheckNoSyncFailed();
  if (status == ZV_NOERR) status = PayPendingFill();
  if (status == ZV_NOERR) status = io_->Flush();
  if (status != ZV_NOERR) return status;
  if (extent_) return CommitExtent(durable);
  // The header on disk already says all there is to say: only the data
  // needed writing (and, for a sync, the whole file syncing).
  if (!header_changed_) return durable ? MakeCurrentDurable() : ZV_NOERR;
  const int target = 1 - current_slot_;
  if (durable || target == durable_slot_) {
    if ((status = SyncFile(io_->file())) != ZV_NOERR) return status;
    durable_slot_ = current_slot_;
  }
  return WriteHeaderSlot(target, generation_ + 1, durable);
}

int OpenFile::Redef() {
  int status = CheckOwnedForCertain();
  if (status == ZV_NOERR && defining_) status = ZV_EINDEFINE;
  if (collective_) status = AgreeCall(kCallRedef, status);
  if (status != ZV_NOERR) return status;
  if ((status = Commit(false)) != ZV_NOERR) return status;
  defining_ = true;
  header_changed_ = true;
  vars_at_redef_ = static_cast<int>(schema_.vars.size());
  return ZV_NOERR;
}

int OpenFile::Sync() {
  // A group's reader would follow the writer each on its own, out of step.
  if (!writable_) return collective_ ? ZV_EINVAL : ReaderSync();
  int status = CheckOwnedForCertain();
  if (status == ZV_NOERR && defining_) status = ZV_EINDEFINE;
  if (collective_) status = AgreeCall(kCallSync, status);
  if (status != ZV_NOERR) return status;
  return Commit(true);
}

int OpenFile::Close() {
  int status = ZV_NOERR;
  if (writable_ && SurelyInOpeningProcess()) {
    status = defining_ ? Endef() : ZV_NOERR;
    if (status == ZV_NOERR) status = Commit(false);
    if (status != ZV_NOERR) io_->Discard();
  } else {
    // A reader buffers nothing; a forked child's copy of a writer's buffer
    // is the parent's to write.
    io_->Discard();
  }
  io_.reset();
  return status;
}

int OpenFile::Abort() {
  if (!writable_ || !defining_ || !SurelyInOpeningProcess()) return Close();
  io_->Discard();
  io_.reset();
  if (fresh_) {
    // Only while the name still is the file made here: another one renamed
    // over it since is not ours to remove.
    FileIdentity named;
    int err = directory_->Identity(name_, &named);
    if (err == 0 && named == identity_) err = directory_->Remove(name_);
    if (err != 0 && err != ENOENT) return IoFailure(err, "cannot remove");
  }
  return ZV_NOERR;
}

int OpenFile::SetFill(int mode, int* previous) {
  if (mode != ZV_FILL && mode != ZV_NOFILL) return ZV_EINVAL;
  *previous = fill_mode_;
  fill_mode_ = mode;
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
