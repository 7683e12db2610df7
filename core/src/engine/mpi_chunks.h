// mpi_chunks.h - the chunks that one process of a group encoded since the
// last commit, waiting for places.  A process cannot place a chunk alone:
// every process keeps the same space map, so places are handed out at the
// commit, where everyone learns every chunk's stored size and all run the
// same allocation in the same order (mpi_chunks.cpp).  With each chunk goes
// what the process itself wrote of it, so that the chunks several processes
// wrote parts of can be merged first (mpi_chunk_merge.cpp).
//
// Thread safety: one thread at a time.
#ifndef ZARVO_ENGINE_MPI_CHUNKS_H
#define ZARVO_ENGINE_MPI_CHUNKS_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/mpi_written_runs.h"

namespace zarvo {
namespace internal {

// One chunk that some process holds, as the group learns of it.
struct HeldChunkNote {
  uint64_t var;
  uint64_t number;
  uint64_t stored;  // bytes of the stored frame
  uint64_t check;   // the frame's own check value
  uint64_t owner;   // the process holding the bytes
};

class HeldChunks {
 public:
  using Key = std::pair<int, uint64_t>;  // variable id, chunk number

  // Keeps a stored frame (replacing one held for the same chunk).
  void Hold(const Key& key, std::vector<unsigned char> stored);
  // The frame held for key, taken out; empty when none.  What this process
  // wrote of the chunk stays noted: the frame comes back when it leaves the
  // buffers again.
  std::vector<unsigned char> Take(const Key& key);
  const std::vector<unsigned char>& Bytes(const Key& key) const { return held_.at(key); }
  bool empty() const { return held_.empty(); }
  // Forgets every frame and every written run (the commit placed them).
  void Clear() {
    held_.clear();
    written_.clear();
  }

  // Values [begin, end) of the chunk (in its element order) were written here.
  void NoteWritten(const Key& key, uint64_t begin, uint64_t end) { written_[key].Note(begin, end); }
  // What this process wrote of the chunk since the last commit (none: empty).
  const WrittenRuns& Written(const Key& key) const;
  // The chunk is now held here with these bytes and everything in `runs`
  // written: it absorbed what other processes wrote of it.
  void Absorb(const Key& key, std::vector<unsigned char> stored, const WrittenRuns& runs);
  // The chunk is no longer held here: another process absorbed it.
  void Drop(const Key& key);

  // Five numbers per held chunk (HeldChunkNote's order), for a gather.
  std::vector<uint64_t> Encode(int owner) const;
  // Everyone's notes (concatenated Encode results), sorted by variable and
  // chunk; false when the numbers do not come in fives.
  static bool Decode(const std::vector<uint64_t>& all, std::vector<HeldChunkNote>* out);

 private:
  std::map<Key, std::vector<unsigned char>> held_;
  std::map<Key, WrittenRuns> written_;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_MPI_CHUNKS_H
