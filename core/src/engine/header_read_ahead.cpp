/*
 * Keeps what a few reads brought as spans, in a fixed buffer or on the heap, so that later lookups
 * are answered from memory; pointers handed out last as long as the object.
 */
#include "engine/header_read_ahead.h"

#include <algorithm>
#include <utility>

namespace zarvo {
namespace internal {

int HeaderReadAhead::Cover(EnvFile* file, uint64_t file_size, uint64_t offset, size_t n) {
  if (Find(offset, n) != nullptr || offset >= file_size) return 0;
  const uint64_t wanted = std::max(n, kReadAhead);
  // For 32 bytes at offset 8192 of a 10000-byte file, wanted is 4096 and length 1808.
  const size_t length = static_cast<size_t>(std::min(wanted, file_size - offset));
  unsigned char* bytes = nullptr;
  const bool fits_inline = count_ < kMaxSpans && length <= kInline - inline_used_;
  if (fits_inline) {
    bytes = inline_ + inline_used_;
  } else {
    allocated_.emplace_back(new unsigned char[length]);
    bytes = allocated_.back().get();
  }
  size_t got = 0;
  int err = file->Read(offset, bytes, length, &got);
  if (err != 0) return err;
  // Room is taken only after the read succeeded, so a failed one uses none up.
  if (fits_inline) inline_used_ += length;
  // Searches make three reads at most; should one make more, the newest
  // read takes the last place, which is where the next Find looks for it.
  Span& span = count_ < kMaxSpans ? spans_[count_++] : spans_[kMaxSpans - 1];
  span = Span{offset, got, bytes};
  return 0;
}

size_t HeaderReadAhead::Available(uint64_t offset, size_t n, const unsigned char** data) const {
  for (int i = 0; i < count_; ++i) {
    const Span& span = spans_[i];
    if (offset < span.offset || offset - span.offset >= span.length) continue;
    const size_t skip = static_cast<size_t>(offset - span.offset);
    *data = span.bytes + skip;
    return std::min(n, span.length - skip);
  }
  return 0;
}

// A length of zero, or one that size_t cannot hold, counts as not found.
const unsigned char* HeaderReadAhead::Find(uint64_t offset, uint64_t n) const {
  const unsigned char* data = nullptr;
  if (n == 0 || n > SIZE_MAX) return nullptr;
  return Available(offset, static_cast<size_t>(n), &data) == n ? data : nullptr;
}

}  // namespace internal
}  // namespace zarvo
