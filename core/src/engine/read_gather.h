// read_gather.h - reading the runs of a hyperslab with few system calls and
// little work between them: small runs close together are read as one span
// into a scratch buffer and copied out; every other run (a large one, or a
// small one standing alone) goes straight from the file into the caller's
// array, handed down in batches so that the reads follow one another in one
// loop.
//
// Thread safety: the scratch buffer is per thread, so reads of one file may
// run on several threads at once.
#ifndef ZARVO_ENGINE_READ_GATHER_H
#define ZARVO_ENGINE_READ_GATHER_H

#include <cstddef>
#include <cstdint>

#include "engine/file_io.h"

namespace zarvo {
namespace internal {

class ReadGather {
 public:
  ReadGather(const FileIo& io, unsigned char* destination, size_t span_limit);
  int Add(uint64_t offset, uint64_t bytes, uint64_t memory);
  int Finish();

 private:
  struct Run {
    uint64_t offset;
    uint64_t bytes;
    uint64_t memory;
  };
  static constexpr int kMaxRuns = 128;
  static constexpr int kMaxPieces = 32;
  int CloseSpan();
  int AddPiece(uint64_t offset, uint64_t bytes, uint64_t memory);
  int IssuePieces();

  const FileIo& io_;
  unsigned char* destination_;
  size_t span_limit_;
  Run runs_[kMaxRuns];  // the open span
  int count_ = 0;
  uint64_t span_start_ = 0;
  uint64_t span_end_ = 0;
  ReadPiece pieces_[kMaxPieces];  // direct reads not yet issued
  int pieces_count_ = 0;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_READ_GATHER_H
