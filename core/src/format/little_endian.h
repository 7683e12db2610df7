// little_endian.h - the file's byte order.  ByteWriter appends fixed-width
// little-endian integers and byte strings to a growing buffer; ByteReader
// takes them from a buffer of known length and refuses, rather than reads,
// anything past its end.  The host's byte order is a compile-time fact.
//
// Thread safety: plain values; one thread per object.
#ifndef ZARVO_FORMAT_LITTLE_ENDIAN_H
#define ZARVO_FORMAT_LITTLE_ENDIAN_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zarvo {
namespace internal {

constexpr bool kHostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

inline void PutLe(unsigned char* out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint64_t GetLe(const unsigned char* in, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= uint64_t{in[i]} << (8 * i);
  return v;
}

// Reverses the bytes of each of n elements of width bytes, in place.
inline void SwapElements(void* data, size_t n, int width) {
  auto* p = static_cast<unsigned char*>(data);
  for (size_t i = 0; i < n; ++i, p += width)
    for (int a = 0, b = width - 1; a < b; ++a, --b) {
      unsigned char t = p[a];
      p[a] = p[b];
      p[b] = t;
    }
}

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<unsigned char>* out) : out_(out) {}
  void Uint(uint64_t value, int width) {
    size_t at = out_->size();
    out_->resize(at + static_cast<size_t>(width));
    PutLe(out_->data() + at, value, width);
  }
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    out_->insert(out_->end(), p, p + n);
  }
  // Elements of width bytes in host order, written little-endian.
  void Elements(const void* data, size_t n, int width) {
    size_t at = out_->size();
    Bytes(data, n * static_cast<size_t>(width));
    if (!kHostIsLittleEndian) SwapElements(out_->data() + at, n, width);
  }

 private:
  std::vector<unsigned char>* out_;
};

class ByteReader {
 public:
  ByteReader(const unsigned char* data, size_t size) : p_(data), left_(size) {}
  size_t left() const { return left_; }
  bool Uint(int width, uint64_t* value) {
    if (left_ < static_cast<size_t>(width)) return false;
    *value = GetLe(p_, width);
    Skip(static_cast<size_t>(width));
    return true;
  }
  bool Uint32(uint32_t* value) {
    uint64_t v;
    if (!Uint(4, &v)) return false;
    *value = static_cast<uint32_t>(v);
    return true;
  }
  // A view of the next n bytes, or null when fewer are left.
  const unsigned char* Take(size_t n) {
    if (left_ < n) return nullptr;
    const unsigned char* at = p_;
    Skip(n);
    return at;
  }

 private:
  void Skip(size_t n) {
    p_ += n;
    left_ -= n;
  }
  const unsigned char* p_;
  size_t left_;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_LITTLE_ENDIAN_H
