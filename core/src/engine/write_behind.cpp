/*
 * Gathers consecutive writes of a key in a buffer and passes them to FileIo in larger pieces.
 * Write extends, flushes or replaces a buffer, FlushAll empties them, and Overlaps and Overlay let
 * a reader see bytes not yet passed on. A counter raised on each buffered write picks the buffer
 * to give up when all are taken.
 */
#include "engine/write_behind.h"

#include <zarvo.h>

#include <algorithm>
#include <cstring>

namespace zarvo {
namespace internal {

int WriteBehind::Flush(FileIo* io, Stream* s) {
  if (s->bytes.empty()) return ZV_NOERR;
  int status = io->Write(s->offset, s->bytes.data(), s->bytes.size());
  // On failure the bytes stay, so they can still be overlaid and sent again.
  if (status == ZV_NOERR) s->bytes.clear();
  return status;
}

int WriteBehind::Write(FileIo* io, int key, uint64_t offset, const unsigned char* data, size_t n) {
  auto it = std::find_if(streams_.begin(), streams_.end(),
                         [key](const Stream& s) { return s.key == key; });
  if (it != streams_.end()) {
    if (offset == it->offset + it->bytes.size() && it->bytes.size() + n <= kCapacity) {
      it->bytes.insert(it->bytes.end(), data, data + n);
      it->used = ++clock_;
      return ZV_NOERR;
    }
    if (int status = Flush(io, &*it)) return status;
  }
  // From 65536 bytes, a write that could not join its buffer goes straight through, after the
  // older bytes were sent.
  if (n >= kCapacity / 2) {
    if (it != streams_.end()) streams_.erase(it);
    return io->Write(offset, data, n);
  }
  if (it == streams_.end()) {
    if (streams_.size() < kStreams) {
      streams_.emplace_back();
      it = streams_.end() - 1;
    } else {
      it = std::min_element(streams_.begin(), streams_.end(),
                            [](const Stream& a, const Stream& b) { return a.used < b.used; });
      if (int status = Flush(io, &*it)) return status;
    }
    it->bytes.reserve(kCapacity);
  }
  it->key = key;
  it->offset = offset;
  it->bytes.assign(data, data + n);
  it->used = ++clock_;
  return ZV_NOERR;
}

int WriteBehind::FlushAll(FileIo* io) {
  for (Stream& s : streams_)
    if (int status = Flush(io, &s)) return status;
  // Reached only when all were sent; after a failure the unsent buffers keep their bytes.
  streams_.clear();
  return ZV_NOERR;
}

bool WriteBehind::Overlaps(uint64_t offset, uint64_t n) const {
  for (const Stream& s : streams_)
    if (!s.bytes.empty() && s.offset < offset + n && offset < s.offset + s.bytes.size())
      return true;
  return false;
}

void WriteBehind::Overlay(uint64_t offset, uint64_t n, unsigned char* out) const {
  for (const Stream& s : streams_) {
    // A read of 100 bytes at 100 against 100 held at 150 gives lo 150 and hi 200: 50 bytes go to
    // out + 50.
    const uint64_t lo = std::max(offset, s.offset);
    const uint64_t hi = std::min(offset + n, s.offset + s.bytes.size());
    if (lo < hi)
      std::memcpy(out + (lo - offset), s.bytes.data() + (lo - s.offset),
                  static_cast<size_t>(hi - lo));
  }
}

}  // namespace internal
}  // namespace zarvo
