#include "engine/read_gather.h"

#include <zarvo.h>

#include <algorithm>
#include <cstring>

#include "engine/read_costs.h"
#include "engine/thread_scratch.h"

namespace zarvo {
namespace internal {
namespace {
// Before any price is known: the rule that holds on most machines (a 4 KiB
// gap costs less than a system call).
constexpr uint64_t kPriorRun = 4096;
constexpr uint64_t kPriorGap = 4096;
// Spans stay this small until the price per byte is known, so that learning
// it costs little where covering reads turn out to lose.
constexpr uint64_t kLearningSpan = 40 * 1024;
// Gathered spans stay within this, whatever the I/O buffer: a longer span
// saves few calls more, and every byte of scratch is a page to fault in.
constexpr uint64_t kMaxSpan = 256 * 1024;
// Bytes cost more in wide spans than the first spans measure (they leave the
// CPU's caches, and the scratch buffer's fresh pages fault in), so gathering
// must win by this factor.
constexpr double kByteMargin = 2;
constexpr uint64_t kPage = 4096;
// Spans this large time the bytes rather than the call.
constexpr uint64_t kSpanSampleBytes = 24 * 1024;
// Batches of direct reads this small per read time the system call alone.
constexpr uint64_t kCallSampleBytes = 512;

}  // namespace

ReadGather::ReadGather(const FileIo& io, unsigned char* destination, size_t span_limit)
    : io_(io), destination_(destination), span_limit_(span_limit) {
  LoadPrices();
}

void ReadGather::LoadPrices() {
  call_ns_ = ReadCosts::PerCall();
  byte_ns_ = ReadCosts::PerByte();
  page_ns_ = ReadCosts::PerFreshPage();
  limit_ = std::min<uint64_t>(span_limit_, byte_ns_ > 0 ? kMaxSpan : kLearningSpan);
  // A gap this wide costs a call's worth in bytes alone, whatever else the
  // run adds: such a run is read on its own without weighing it further.
  const double widest = call_ns_ > 0 && byte_ns_ > 0 ? call_ns_ / (kByteMargin * byte_ns_) : -1;
  gap_limit_ = widest < 0 || widest >= 1e18 ? UINT64_MAX : static_cast<uint64_t>(widest);
}

uint64_t ReadGather::ScratchBytes() {
  if (scratch_ == kNotAsked) scratch_ = ThreadScratchCapacity();
  return scratch_;
}

uint64_t ReadGather::FreshPages(uint64_t length) {
  const uint64_t have = std::max(ScratchBytes(), span_end_ - span_start_);
  return length > have ? (length + kPage - 1) / kPage - (have + kPage - 1) / kPage : 0;
}

bool ReadGather::WorthGathering(uint64_t gap, uint64_t bytes) {
  const double call = call_ns_;
  const double byte = byte_ns_;
  // Gathering moves the gap through the kernel and copies the runs out of
  // the scratch buffer again (the first run too, once a second joins it); it
  // saves one system call.
  const uint64_t copied = bytes + (count_ == 1 ? runs_[0].bytes : 0);
  if (call > 0 && byte > 0) {
    const double faults =
        static_cast<double>(FreshPages(span_end_ + gap + bytes - span_start_)) * page_ns_;
    return kByteMargin * static_cast<double>(gap + copied) * byte + faults < call;
  }
  const bool small = bytes < kPriorRun && runs_[0].bytes < kPriorRun;
  // A span long enough to time is long enough: each page more is a fault
  // in a fresh process.
  if (exploring_) return small && span_end_ - span_start_ < kSpanSampleBytes;
  if (small && gap <= kPriorGap) return true;
  // The price of a call is known and that of a byte is not: one span, once
  // per process, as wide as the learning limit, to learn it.
  exploring_ = call > 0 && small && ReadCosts::ClaimExploration();
  return exploring_;
}

int ReadGather::Add(uint64_t offset, uint64_t bytes, uint64_t memory) {
  const uint64_t limit = limit_;
  if (count_ > 0 && count_ < kMaxRuns && offset >= span_end_ && offset - span_end_ < gap_limit_ &&
      offset + bytes - span_start_ <= limit && WorthGathering(offset - span_end_, bytes)) {
    runs_[count_++] = Run{offset, bytes, memory};
    span_end_ = offset + bytes;
    return ZV_NOERR;
  }
  int status = CloseSpan();
  if (status != ZV_NOERR) return status;
  if (bytes >= limit) return AddPiece(offset, bytes, memory);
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
  return ReadSpan();
}

int ReadGather::ReadSpan() {
  const size_t span = static_cast<size_t>(span_end_ - span_start_);
  const uint64_t had = ScratchBytes();
  const bool grows = span > had;
  const double growing = grows ? ReadCosts::Now() : 0;
  unsigned char* scratch = ThreadScratch(span);
  if (grows && scratch != nullptr) {
    ReadCosts::NoteFreshPages((span - had + kPage - 1) / kPage, ReadCosts::Now() - growing);
    scratch_ = ThreadScratchCapacity();
    LoadPrices();
  }
  if (scratch == nullptr) {
    // No memory for a span: the runs are read one by one, straight through.
    const int count = count_;
    count_ = 0;
    for (int i = 0; i < count; ++i) {
      int status = AddPiece(runs_[i].offset, runs_[i].bytes, runs_[i].memory);
      if (status != ZV_NOERR) return status;
    }
    return ZV_NOERR;
  }
  // Reads served from the write buffer say nothing of the file's price.
  const bool timed = ReadCosts::WantSpans() && !io_.buffering() && span >= kSpanSampleBytes;
  exploring_ = false;
  const double started = timed ? ReadCosts::Now() : 0;
  int status = io_.Read(span_start_, scratch, span);
  if (timed && status == ZV_NOERR) {
    ReadCosts::NoteSpan(span, ReadCosts::Now() - started);
    LoadPrices();
  }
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
  bool timed = ReadCosts::WantCalls() && !io_.buffering();
  if (timed) {
    uint64_t bytes = 0;
    for (int i = 0; i < pieces_count_; ++i) bytes += pieces_[i].n;
    timed = bytes <= kCallSampleBytes * static_cast<uint64_t>(pieces_count_);
  }
  const double started = timed ? ReadCosts::Now() : 0;
  int status = io_.ReadPieces(pieces_, pieces_count_);
  if (timed && status == ZV_NOERR) {
    ReadCosts::NoteCalls(pieces_count_, ReadCosts::Now() - started);
    LoadPrices();
  }
  pieces_count_ = 0;
  return status;
}

}  // namespace internal
}  // namespace zarvo
