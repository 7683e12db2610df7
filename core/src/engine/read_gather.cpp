#include "engine/read_gather.h"

#include <zarvo.h>

#include <cstring>
#include <vector>

namespace zarvo {
namespace internal {
namespace {
// Runs below this size are worth gathering; the gap that may be read over
// between two of them costs less than a system call.
constexpr uint64_t kSmallRun = 4096;
constexpr uint64_t kMaxGap = 4096;

unsigned char* Scratch(size_t size) {
  thread_local std::vector<unsigned char> scratch;
  if (scratch.size() < size) scratch.resize(size);
  return scratch.data();
}
}  // namespace

ReadGather::ReadGather(const FileIo& io, unsigned char* destination, size_t span_limit)
    : io_(io), destination_(destination), span_limit_(span_limit) {}

int ReadGather::Add(uint64_t offset, uint64_t bytes, uint64_t memory) {
  if (bytes >= kSmallRun) {
    int status = CloseSpan();
    return status != ZV_NOERR ? status : AddPiece(offset, bytes, memory);
  }
  if (count_ > 0 && count_ < kMaxRuns && offset >= span_end_ && offset - span_end_ <= kMaxGap &&
      offset + bytes - span_start_ <= span_limit_) {
    runs_[count_++] = Run{offset, bytes, memory};
    span_end_ = offset + bytes;
    return ZV_NOERR;
  }
  int status = CloseSpan();
  if (status != ZV_NOERR) return status;
  runs_[0] = Run{offset, bytes, memory};
  count_ = 1;
  span_start_ = offset;
  span_end_ = offset + bytes;
  return ZV_NOERR;
}

int ReadGather::Finish() {
  int status = CloseSpan();
  return status != ZV_NOERR ? status : IssuePieces();
}

int ReadGather::CloseSpan() {
  if (count_ == 0) return ZV_NOERR;
  if (count_ == 1) {
    count_ = 0;
    return AddPiece(runs_[0].offset, runs_[0].bytes, runs_[0].memory);
  }
  const size_t span = static_cast<size_t>(span_end_ - span_start_);
  unsigned char* scratch = Scratch(span);
  int status = io_.Read(span_start_, scratch, span);
  if (status == ZV_NOERR)
    for (int i = 0; i < count_; ++i)
      std::memcpy(destination_ + runs_[i].memory, scratch + (runs_[i].offset - span_start_),
                  static_cast<size_t>(runs_[i].bytes));
  count_ = 0;
  return status;
}

int ReadGather::AddPiece(uint64_t offset, uint64_t bytes, uint64_t memory) {
  pieces_[pieces_count_++] = ReadPiece{offset, destination_ + memory, static_cast<size_t>(bytes)};
  return pieces_count_ == kMaxPieces ? IssuePieces() : ZV_NOERR;
}

int ReadGather::IssuePieces() {
  if (pieces_count_ == 0) return ZV_NOERR;
  int status = io_.ReadPieces(pieces_, pieces_count_);
  pieces_count_ = 0;
  return status;
}

}  // namespace internal
}  // namespace zarvo
