// Chunked variables of a group.  A process encodes the chunks it wrote (on
// the codec threads, as a single writer does) but cannot place them: places
// come from the space map, which every process keeps equal.  So an encoded
// chunk is held until the next commit, where the group places all of them
// in one step:
//  1. every process sends (variable, chunk, stored size, check value) of
//     each chunk it holds; all learn the same list, sorted by variable and
//     chunk;
//  2. a chunk that several processes hold (each wrote parts of it since the
//     last commit) is merged first: the lowest of them gathers what the
//     others wrote of it and holds it alone from then on, with a frame of
//     its own (mpi_chunk_merge.cpp); the list is gathered again;
//  3. every process runs the same allocation over the list in that order,
//     and enters every chunk in its own index (old places retired), so that
//     every map, and process 0's header, names every chunk;
//  4. each process writes the frames it holds at their places, each frame
//     on its own: a collective transfer with gaps (the unused ends of the
//     frames' last pages) may fill them with what it read there first,
//     beyond the end of the file bytes that were never set, where a single
//     writer leaves them as they were.
// The list's order is the one in which a single writer's commit stores the
// chunks it buffered, so that the group's file can equal a serial one.
#include <zarvo.h>

#include <algorithm>

#include "codec/chunk_frame.h"
#include "engine/collective.h"
#include "engine/extent_store.h"
#include "engine/mpi_chunks.h"
#include "engine/open_file.h"
#include "engine/os_error.h"
#include "format/fill_value.h"

namespace zarvo {
namespace internal {

int OpenFile::HoldChunk(int varid, uint64_t number, std::vector<unsigned char> stored) {
  held_->Hold({varid, number}, std::move(stored));
  return ZV_NOERR;
}

int OpenFile::DecodeHeldFrame(int varid, const std::vector<unsigned char>& stored,
                              const ChunkGrid& grid, std::vector<unsigned char>* out) const {
  out->resize(static_cast<size_t>(grid.chunk_bytes));
  // A record chunk holds the records below the count it was encoded at; the
  // rest were never written.
  size_t decoded = 0;
  int status = StoredChunkLength(stored.data(), stored.size(), &decoded);
  if (status == ZV_NOERR && !grid.AdmitsDecoded(decoded)) status = ZV_ECORRUPT;
  ChunkScratch scratch;
  if (status == ZV_NOERR)
    status = DecodeChunk(stored.data(), stored.size(), out->data(), decoded, &scratch, nullptr);
  if (status == ZV_NOERR)
    RepeatElement(VariableFill(schema_.vars[static_cast<size_t>(varid)]), 0, out->data() + decoded,
                  out->size() - decoded);
  return status;
}

int OpenFile::ReloadHeldChunk(int varid, uint64_t number, const ChunkGrid& grid,
                              std::vector<unsigned char>* out, bool* found) {
  *found = false;
  if (!held_) return ZV_NOERR;
  std::vector<unsigned char> stored = held_->Take({varid, number});
  if (stored.empty()) return ZV_NOERR;
  int status = DecodeHeldFrame(varid, stored, grid, out);
  if (status != ZV_NOERR) {
    held_->Hold({varid, number}, std::move(stored));
    return status;
  }
  *found = true;
  return ZV_NOERR;
}

int OpenFile::GatherHeldNotes(std::vector<HeldChunkNote>* notes, bool* shared) {
  *shared = false;
  std::vector<uint64_t> all;
  int status = collective_->Gather(held_->Encode(collective_->rank()), &all);
  if (status != ZV_NOERR) return status;
  if (!HeldChunks::Decode(all, notes)) return ZV_EMPIDIFF;
  // Every process checks the same list: all refuse it alike.
  for (size_t i = 0; i < notes->size(); ++i) {
    const HeldChunkNote& n = (*notes)[i];
    if (n.var >= schema_.vars.size() || !IsChunked(static_cast<int>(n.var)) || n.stored < 4 ||
        n.stored > UINT32_MAX || n.owner >= static_cast<uint64_t>(collective_->size()))
      return ZV_EMPIDIFF;
    const HeldChunkNote* before = i > 0 ? &(*notes)[i - 1] : nullptr;
    if (before != nullptr && before->var == n.var && before->number == n.number) {
      if (before->owner == n.owner) return ZV_EMPIDIFF;
      *shared = true;  // several processes wrote parts of this chunk
    }
  }
  return ZV_NOERR;
}

int OpenFile::PlaceHeldChunks() {
  std::vector<HeldChunkNote> notes;
  bool shared = false;
  int status = GatherHeldNotes(&notes, &shared);
  if (status == ZV_NOERR && shared) {
    // Each chunk is held by one process after the merge, with a new frame.
    status = MergeSharedChunks(notes);
    if (status == ZV_NOERR) status = GatherHeldNotes(&notes, &shared);
    if (status == ZV_NOERR && shared) status = ZV_EMPIDIFF;
  }
  if (status != ZV_NOERR || notes.empty()) return status;
  ExtentStore::Saved saved = extent_->Save();
  const uint64_t me = static_cast<uint64_t>(collective_->rank());
  int err = 0;
  for (const HeldChunkNote& n : notes) {
    const int var = static_cast<int>(n.var);
    const uint64_t space = RoundUp(n.stored, kExtentPage);
    const uint64_t at = extent_->AllocatePages(space);
    extent_->ChunkWritten();
    extent_->SetChunk(
        var, n.number,
        StoredChunk{at, static_cast<uint32_t>(n.stored), static_cast<uint32_t>(n.check)});
    if (n.owner == me && err == 0) {
      const std::vector<unsigned char>& bytes = held_->Bytes({var, n.number});
      err = io_->file()->Write(at, bytes.data(), bytes.size());
    }
  }
  header_changed_ = true;
  status = collective_->AgreeStatus(err != 0 ? IoFailure(err, "cannot write a chunk") : ZV_NOERR);
  if (status != ZV_NOERR) {
    // The frames stay held: a later commit may place them again.
    extent_->Restore(std::move(saved));
    return status;
  }
  held_->Clear();
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
