// header_read_ahead.h - the bytes at the head of a file read ahead, so that
// finding the current header takes as few reads as the file allows: one
// read at the start of the file takes the prologue together with slot 0's
// preamble and a small header, one more takes slot 1's preamble and a small
// header there.  A header of a small schema is then decoded from what those
// reads brought, without reading it again.
//
// Thread safety: one thread; each search for a header has its own.
#ifndef ZARVO_ENGINE_HEADER_READ_AHEAD_H
#define ZARVO_ENGINE_HEADER_READ_AHEAD_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "env/env.h"

namespace zarvo {
namespace internal {

class HeaderReadAhead {
 public:
  // How much each read takes at least: a slot's preamble and a header of a
  // schema of a few dozen variables, in one page, and a read this long costs
  // little more than one of a few bytes.
  static constexpr size_t kReadAhead = 4096;

  // Reads the bytes at offset, n of them or kReadAhead if that is more (fewer
  // past file_size, which bounds every read), unless an earlier read holds
  // those n bytes already.  0 or the env's errno.
  int Cover(EnvFile* file, uint64_t file_size, uint64_t offset, size_t n);

  // The n bytes at offset when one read holds them all, else nullptr (for
  // one that came up short at the end of the file, too).
  const unsigned char* Find(uint64_t offset, uint64_t n) const;
  // The bytes at offset that one read holds, up to n.
  size_t Available(uint64_t offset, size_t n, const unsigned char** data) const;

 private:
  // Room for the usual reads of a search (the head of the file, then one
  // slot): those need no allocation, and in a process forked a moment ago
  // no fresh heap pages either.
  static constexpr size_t kInline = 4 * kReadAhead;
  static constexpr int kMaxSpans = 4;
  struct Span {
    uint64_t offset = 0;
    size_t length = 0;  // what the read brought
    const unsigned char* bytes = nullptr;
  };
  Span spans_[kMaxSpans];
  int count_ = 0;
  size_t inline_used_ = 0;
  // Reads that do not fit the inline room (rare: long slots, many tries).
  std::vector<std::unique_ptr<unsigned char[]>> allocated_;
  // Left uninitialised: only what a read brought is ever looked at.
  unsigned char inline_[kInline];
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_HEADER_READ_AHEAD_H
