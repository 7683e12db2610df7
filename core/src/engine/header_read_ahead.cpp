#include "engine/header_read_ahead.h"

#include <algorithm>
#include <utility>

namespace zarvo {
namespace internal {

int HeaderReadAhead::Cover(EnvFile* file, uint64_t file_size, uint64_t offset, size_t n) {
  if (Find(offset, n) != nullptr || offset >= file_size) return 0;
  const uint64_t wanted = std::max(n, kReadAhead);
  const size_t length = static_cast<size_t>(std::min(wanted, file_size - offset));
  Span span;
  span.offset = offset;
  span.bytes.reset(new unsigned char[length]);
  size_t got = 0;
  int err = file->Read(offset, span.bytes.get(), length, &got);
  if (err != 0) return err;
  span.length = got;
  spans_.push_back(std::move(span));
  return 0;
}

size_t HeaderReadAhead::Available(uint64_t offset, size_t n, const unsigned char** data) const {
  for (const Span& span : spans_) {
    if (offset < span.offset || offset - span.offset >= span.length) continue;
    const size_t skip = static_cast<size_t>(offset - span.offset);
    *data = span.bytes.get() + skip;
    return std::min(n, span.length - skip);
  }
  return 0;
}

const unsigned char* HeaderReadAhead::Find(uint64_t offset, uint64_t n) const {
  const unsigned char* data = nullptr;
  if (n == 0 || n > SIZE_MAX) return nullptr;
  return Available(offset, static_cast<size_t>(n), &data) == n ? data : nullptr;
}

}  // namespace internal
}  // namespace zarvo
