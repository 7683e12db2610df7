// file_reader.cpp - buffered pread with zeros past the end.
#include "file_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zvdump {
namespace {

// Turns positioned reads into a forward-moving stream of fields. FileReader::read copies out of a
// buffer that fill() reloads through read_at whenever the position leaves it, and the integer
// readers are built on read().
constexpr uint64_t kBufferBytes = 1 << 16;

}  // namespace

bool read_at(int fd, uint64_t offset, void* out, uint64_t size) {
  unsigned char* bytes = static_cast<unsigned char*>(out);
  while (size > 0) {
    ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // pread returns 0 at the end of the file; the rest of the request becomes zeros and counts as
    // success, so callers that care must compare with the file size themselves.
    if (got == 0) {
      std::memset(bytes, 0, size);
      return true;
    }
    bytes += got;
    offset += static_cast<uint64_t>(got);
    size -= static_cast<uint64_t>(got);
  }
  return true;
}

FileReader::FileReader(int fd, uint64_t position, uint64_t limit)
    : fd_(fd), position_(position), limit_(limit) {}

bool FileReader::fill() {
  uint64_t size = std::min(kBufferBytes, limit_ - position_);
  buffer_.resize(size);
  buffer_start_ = position_;
  if (!read_at(fd_, position_, buffer_.data(), size)) {
    failed_ = true;
    buffer_.clear();
    return false;
  }
  return true;
}

bool FileReader::read(void* out, uint64_t size) {
  // Compared by subtraction so that a huge size cannot overflow; this relies on the position never
  // passing the limit.
  if (failed_ || size > limit_ - position_) return false;
  unsigned char* bytes = static_cast<unsigned char*>(out);
  while (size > 0) {
    if (position_ < buffer_start_ || position_ >= buffer_start_ + buffer_.size()) {
      if (!fill()) return false;
    }
    uint64_t offset = position_ - buffer_start_;
    uint64_t piece = std::min<uint64_t>(size, buffer_.size() - offset);
    std::memcpy(bytes, buffer_.data() + offset, piece);
    bytes += piece;
    position_ += piece;
    size -= piece;
  }
  return true;
}

bool FileReader::skip(uint64_t size) {
  if (failed_ || size > limit_ - position_) return false;
  // Moves only the position; the next read refills the buffer if the target lies outside it.
  position_ += size;
  return true;
}

bool FileReader::word(int width, uint64_t& value) {
  unsigned char bytes[8];
  if (!read(bytes, static_cast<uint64_t>(width))) return false;
  value = 0;
  // Starts from the last byte, the most significant: 34 12 00 00 gives 0x1234. The width must not
  // exceed the 8-byte array.
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return true;
}

bool FileReader::u32(uint32_t& value) {
  uint64_t wide = 0;
  if (!word(4, wide)) return false;
  value = static_cast<uint32_t>(wide);
  return true;
}

bool FileReader::u64(uint64_t& value) { return word(8, value); }

}  // namespace zvdump
