// mpi_chunks.h - the chunks that one process of a group encoded since the
// last commit, waiting for places.  A process cannot place a chunk alone:
// every process keeps the same space map, so places are handed out at the
// commit, where everyone learns every chunk's stored size and all run the
// same allocation in the same order (mpi_chunks.cpp).
//
// Thread safety: one thread at a time.
#ifndef ZARVO_ENGINE_MPI_CHUNKS_H
#define ZARVO_ENGINE_MPI_CHUNKS_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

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
  // The frame held for key, taken out; empty when none.
  std::vector<unsigned char> Take(const Key& key);
  const std::vector<unsigned char>& Bytes(const Key& key) const { return held_.at(key); }
  bool empty() const { return held_.empty(); }
  void Clear() { held_.clear(); }

  // Five numbers per held chunk (HeldChunkNote's order), for a gather.
  std::vector<uint64_t> Encode(int owner) const;
  // Everyone's notes (concatenated Encode results), sorted by variable and
  // chunk; false when the numbers do not come in fives.
  static bool Decode(const std::vector<uint64_t>& all, std::vector<HeldChunkNote>* out);

 private:
  std::map<Key, std::vector<unsigned char>> held_;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_MPI_CHUNKS_H
