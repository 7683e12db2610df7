// Ending define mode: lay the new schema out and commit it, in place when no
// existing data moves and the header fits its slot, by rewriting the file
// otherwise (relocate.cpp).
#include <zarvo.h>

#include <algorithm>

#include "engine/collective.h"
#include "engine/fill.h"
#include "engine/header_reader.h"
#include "engine/open_file.h"
#include "engine/os_error.h"
#include "format/header_codec.h"

namespace zarvo {
namespace internal {

uint64_t OpenFile::ChooseSlotSize(size_t header_bytes) const {
  // Room to grow by a quarter before the next rewrite.
  uint64_t want = header_bytes + header_bytes / 4;
  return RoundUp(std::max<uint64_t>(want, header_reserve_), 4096);
}

int OpenFile::Endef() {
  // A reader is never in define mode: ZV_ENOTINDEFINE.
  int status = writable_ ? CheckOwnedForCertain() : ZV_NOERR;
  if (status == ZV_NOERR && !defining_) status = ZV_ENOTINDEFINE;
  if (status == ZV_NOERR) status = CheckNoSyncFailed();
  if (collective_) status = AgreeCall(kCallEndef, status);
  if (status != ZV_NOERR) return status;
  if (extent_) return EndefExtent();
  const size_t header_bytes = EncodeHeader(schema_, generation_ + 1).size();
  uint64_t slot_size = prologue_.slot_size;
  if (header_bytes > slot_size) slot_size = ChooseSlotSize(header_bytes);
  if (slot_size > kMaxSlotSize) return ZV_ETOOBIG;
  Layout layout;
  status = ComputeLayout(schema_, slot_size, &layout);
  if (status != ZV_NOERR) return status;
  if (fresh_)
    status = RewriteFresh(layout);
  else if (slot_size == prologue_.slot_size && KeepsExistingData(layout_, layout, schema_.numrecs))
    status = EndefInPlace(layout);
  else
    status = Relocate(layout);
  if (status != ZV_NOERR) return status;
  layout_ = std::move(layout);
  defining_ = false;
  fresh_ = false;
  vars_at_redef_ = static_cast<int>(schema_.vars.size());
  return ZV_NOERR;
}

int OpenFile::FillNewFixedVariables(FileIo* io, const Layout& layout, int first_var) {
  if (fill_mode_ != ZV_FILL) return ZV_NOERR;
  for (size_t v = static_cast<size_t>(first_var); v < schema_.vars.size(); ++v) {
    const VarPlace& place = layout.vars[v];
    if (place.is_record || place.size == 0) continue;
    int status = FillRange(io, place.begin, place.size, VariableFill(schema_.vars[v]));
    if (status != ZV_NOERR) return status;
  }
  return ZV_NOERR;
}

int OpenFile::EndefInPlace(const Layout& layout) {
  int status = FillNewFixedVariables(io_.get(), layout, vars_at_redef_);
  return status != ZV_NOERR ? status : Commit(false);
}

int OpenFile::RewriteFresh(const Layout& layout) {
  if (layout.slot_size == prologue_.slot_size) return EndefInPlace(layout);
  // Nothing in a file that was never ended needs keeping: start it over
  // with slots large enough for the header.
  Prologue prologue = prologue_;
  prologue.slot_size = layout.slot_size;
  std::vector<unsigned char> bytes = EncodePrologue(prologue);
  // The prologue first, then the cut behind the empty header that Create
  // left in slot 0: slot 0 does not move with the slot size, so until the new
  // header is written the file keeps opening as the empty file it was, also
  // while the fill values of large variables are written.
  Schema empty;
  empty.format = schema_.format;
  const uint64_t keep = SlotOffset(prologue, 0) + EncodeHeader(empty, 1).size();
  io_->Discard();
  int err = io_->file()->Write(0, bytes.data(), bytes.size());
  if (err == 0) err = io_->file()->Truncate(keep);
  if (err != 0) return IoFailure(err, "cannot write");
  prologue_ = prologue;
  int status = FillNewFixedVariables(io_.get(), layout, 0);
  if (status == ZV_NOERR) status = io_->Flush();
  if (status != ZV_NOERR) return status;
  // The first real header goes to slot 1: a crash while it is written
  // leaves slot 0's empty header whole.
  durable_slot_ = -1;
  current_slot_ = 0;
  return WriteHeaderSlot(1, generation_ + 1, false);
}

}  // namespace internal
}  // namespace zarvo
