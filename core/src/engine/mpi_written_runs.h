// mpi_written_runs.h - which values of one chunk a process of a group wrote
// since the last commit, as runs of the chunk's own row-major element
// order.  The rest of the process's copy of the chunk is what the last
// commit left there (the stored chunk, or fill), which another process may
// have written over meanwhile: where several processes hold one chunk, the
// commit merges only each one's written values (mpi_chunk_merge.cpp), sent
// as a share (the runs, then their values).
//
// Runs that overlap or touch are joined when noted, so what is kept is
// bounded by the chunk (one run per two values at worst), not by the
// number of puts.
//
// Thread safety: plain values; one thread per object.
#ifndef ZARVO_ENGINE_MPI_WRITTEN_RUNS_H
#define ZARVO_ENGINE_MPI_WRITTEN_RUNS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace zarvo {
namespace internal {

class WrittenRuns {
 public:
  // Values [begin, end) of the chunk were written (nothing when empty).
  void Note(uint64_t begin, uint64_t end);
  void Add(const WrittenRuns& other);
  bool empty() const { return runs_.empty(); }
  // begin -> end, apart from each other (neither overlapping nor touching).
  const std::map<uint64_t, uint64_t>& runs() const { return runs_; }

 private:
  std::map<uint64_t, uint64_t> runs_;
};

// One process's share of a chunk as the merging process reads it: runs in
// order, apart, within the chunk; `values` holds their values one after
// another (width bytes each) and points into the message it was read from.
struct ChunkShare {
  WrittenRuns runs;
  const unsigned char* values = nullptr;
};

// Appends the share of the chunk whose decoded bytes are `chunk` (values
// of `width` bytes): the run count, the runs, then the values they name.
void AppendShare(const WrittenRuns& runs, const unsigned char* chunk, size_t width,
                 std::vector<unsigned char>* message);

// Reads the share at *at of message, for a chunk of `elements` values of
// `width` bytes, and moves *at past it.  False (nothing moved) when the
// message does not hold a share of that chunk: too short, runs out of
// order, empty, touching or past the chunk's end.
bool ReadShare(const std::vector<unsigned char>& message, size_t* at, uint64_t elements,
               size_t width, ChunkShare* share);

// Copies the share's values over the chunk's.
void ApplyShare(const ChunkShare& share, size_t width, unsigned char* chunk);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_MPI_WRITTEN_RUNS_H
