// read_gather.h - reading the runs of a hyperslab with few system calls and
// little work between them.  Runs close together are read as one covering
// span into a scratch buffer and copied out, when the bytes read over cost
// less than the system calls saved (by the prices of read_costs.h); every
// other run goes straight from the file into the caller's array, handed down
// in batches so that the reads follow one another in one loop.
//
// A span longer than this thread's scratch also pays for the fresh pages it
// adds, so that a short-lived process, whose scratch is new, gathers only
// where the saved calls outweigh those faults too.
//
// Until the prices are known, runs under 4 KiB with gaps under 4 KiB are
// gathered, and one span per process is read over a wider gap to learn the
// price per byte.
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
  void LoadPrices();
  bool WorthGathering(uint64_t gap, uint64_t bytes);
  // Pages of scratch a span growing to `length` bytes would touch first.
  uint64_t FreshPages(uint64_t length);
  // This thread's scratch, in bytes, asked once per read and only if needed.
  uint64_t ScratchBytes();
  int CloseSpan();
  // CloseSpan of two runs or more: one covering read, copied out.
  int ReadSpan();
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
  bool exploring_ = false;
  double call_ns_ = 0;  // the prices of read_costs.h when this read began
  double byte_ns_ = 0;  // the open span is read to learn the price per byte
  double page_ns_ = 0;
  static constexpr uint64_t kNotAsked = UINT64_MAX;
  uint64_t scratch_ = kNotAsked;  // bytes of scratch this thread holds
  uint64_t limit_ = 0;  // the widest span, by the prices above
  uint64_t gap_limit_ = UINT64_MAX;  // no run joins a span over a gap this wide
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_READ_GATHER_H
