/*
 * Moves bytes between callers and one file through a single window in memory that holds the newest
 * copy of its range. Write tries the window first, sends large pieces straight to WriteFile, and
 * otherwise extends the window or flushes it and starts another. Read and ReadPieces lay the
 * window over what the file holds. window_offset_ means something only while window_length_ is
 * above zero. Nothing here flushes on destruction, so a caller that wants its bytes kept must call
 * Flush or Sync first.
 */
#include "engine/file_io.h"

#include <zarvo.h>

#include <algorithm>
#include <cstring>

#include "engine/os_error.h"

namespace zarvo {
namespace internal {
namespace {
// A gap this short after the window is cheaper to read and rewrite than to
// pay a system call for the piece beyond it.
constexpr uint64_t kMaxGap = 4096;
}  // namespace

FileIo::FileIo(std::unique_ptr<EnvFile> file, uint64_t size, size_t buffer_size, bool writes)
    : owner_(writes ? ActualProcess() : 0),
      file_(std::move(file)),
      file_size_(size),
      capacity_(buffer_size) {}

// Reads past the window, straight from the file. A short read is no error: if 100 of 512 bytes
// come, the other 412 are zeroed.
int FileIo::ReadFile(uint64_t offset, void* data, size_t n) const {
  size_t got = 0;
  int err = file_->Read(offset, data, n, &got);
  if (err != 0) return IoFailure(err, "cannot read");
  if (got < n) std::memset(static_cast<unsigned char*>(data) + got, 0, n - got);
  return ZV_NOERR;
}

int FileIo::WriteFile(uint64_t offset, const void* data, size_t n) {
  // The kernel's answer, not the cached one: a child that no fork handler
  // saw would otherwise write through the parent's descriptor.  Beside the
  // write itself its cost does not show.
  if (owner_ == 0) return ZV_EPERM;
  if (ActualProcess() != owner_) return ZV_EFORKED;
  int err = file_->Write(offset, data, n);
  if (err != 0) return IoFailure(err, "cannot write");
  file_size_ = std::max(file_size_, offset + n);
  return ZV_NOERR;
}

bool FileIo::InWindow(uint64_t offset, size_t n) const {
  return window_length_ > 0 && offset >= window_offset_ &&
         offset + n <= window_offset_ + window_length_;
}

int FileIo::Read(uint64_t offset, void* data, size_t n) const {
  auto* out = static_cast<unsigned char*>(data);
  if (InWindow(offset, n)) {
    std::memcpy(out, window_.data() + (offset - window_offset_), n);
    return ZV_NOERR;
  }
  int status = ReadFile(offset, out, n);
  if (status != ZV_NOERR || window_length_ == 0) return status;
  // Buffered bytes replace the file's older ones where the two ranges meet: for a window [100,
  // 200) and a read of [150, 250), the first 50 bytes of out come from the window.
  uint64_t lo = std::max(offset, window_offset_);
  uint64_t hi = std::min(offset + n, window_offset_ + window_length_);
  if (lo < hi)
    std::memcpy(out + (lo - offset), window_.data() + (lo - window_offset_),
                static_cast<size_t>(hi - lo));
  return ZV_NOERR;
}

int FileIo::ReadPieces(const ReadPiece* pieces, int count) const {
  // Pieces can go to the file together only when no buffered bytes have to be laid over them.
  if (window_length_ == 0) {
    int err = file_->ReadPieces(pieces, count);
    return err != 0 ? IoFailure(err, "cannot read") : ZV_NOERR;
  }
  for (int i = 0; i < count; ++i) {
    int status = Read(pieces[i].offset, pieces[i].data, pieces[i].n);
    if (status != ZV_NOERR) return status;
  }
  return ZV_NOERR;
}

int FileIo::Holds(uint64_t offset, uint64_t n, bool* within) const {
  const uint64_t window_end = window_length_ > 0 ? window_offset_ + window_length_ : 0;
  // file_size_ can lag behind the file, so a miss here is settled by asking for the size.
  // Comparing n with known - offset avoids a sum that could overflow.
  const uint64_t known = std::max(file_size_, window_end);
  *within = offset <= known && n <= known - offset;
  if (*within) return ZV_NOERR;
  uint64_t size = 0;
  int err = file_->Size(&size);
  if (err != 0) return IoFailure(err, "cannot stat");
  *within = offset <= size && n <= size - offset;
  return ZV_NOERR;
}

int FileIo::Write(uint64_t offset, const void* data, size_t n) {
  if (n == 0) return ZV_NOERR;
  if (InWindow(offset, n)) {
    std::memcpy(window_.data() + (offset - window_offset_), data, n);
    return ZV_NOERR;
  }
  if (n >= capacity_ / 2) {
    // An overlapping window must go out first; flushed later, it would put its older bytes over
    // this write. A window elsewhere stays buffered.
    if (window_length_ > 0 && offset < window_offset_ + window_length_ &&
        window_offset_ < offset + n) {
      int status = Flush();
      if (status != ZV_NOERR) return status;
    }
    return WriteFile(offset, data, n);
  }
  if (window_length_ > 0) {
    uint64_t end = window_offset_ + window_length_;
    if (offset >= window_offset_ && offset <= end + (load_gaps_ ? kMaxGap : 0) &&
        offset + n - window_offset_ <= capacity_)
      return ExtendWindow(offset, data, n);
    // Here n is below half the capacity, so the piece fits in the new window.
    int status = Flush();
    if (status != ZV_NOERR) return status;
  }
  return StartWindow(offset, data, n);
}

int FileIo::StartWindow(uint64_t offset, const void* data, size_t n) {
  if (window_.size() < capacity_) window_.resize(capacity_);
  std::memcpy(window_.data(), data, n);
  window_offset_ = offset;
  window_length_ = n;
  return ZV_NOERR;
}

int FileIo::ExtendWindow(uint64_t offset, const void* data, size_t n) {
  uint64_t end = window_offset_ + window_length_;
  uint64_t new_end = std::max(end, offset + n);
  if (offset > end) {
    // Load the gap, and read ahead as far as the file goes, so that the
    // next pieces of a strided slab land in memory already loaded.
    uint64_t limit = window_offset_ + capacity_;
    // For a window [1000, 1100), a capacity of 8192, a write at 2000 and a file of 5000 bytes,
    // this loads 1100 to 4999. The new data must be copied after the load, or the file's bytes
    // would cover it.
    uint64_t load_end = std::max(offset, std::min(limit, file_size_));
    int status =
        ReadFile(end, window_.data() + window_length_, static_cast<size_t>(load_end - end));
    if (status != ZV_NOERR) return status;
    new_end = std::max(new_end, load_end);
  }
  std::memcpy(window_.data() + (offset - window_offset_), data, n);
  window_length_ = static_cast<size_t>(new_end - window_offset_);
  return ZV_NOERR;
}

// A failed write keeps the window, so its bytes stay readable and a later Flush can try again.
int FileIo::Flush() {
  if (window_length_ == 0) return ZV_NOERR;
  int status = WriteFile(window_offset_, window_.data(), window_length_);
  if (status != ZV_NOERR) return status;
  window_length_ = 0;
  return ZV_NOERR;
}

int FileIo::Sync() {
  int status = Flush();
  if (status != ZV_NOERR) return status;
  int err = file_->Sync();
  return err != 0 ? IoFailure(err, "cannot sync") : ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
