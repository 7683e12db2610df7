// format_probe.h - the little of the byte format (docs/format.md) that the
// tests need to damage a file on purpose, written from that page and not
// from the library's code: the prologue (magic, version, format code, slot
// size, its CRC-32C), the two header slots (magic, CRC-32C of the rest,
// length, generation) and a way to recompute the check values after an edit,
// so that an edited header reaches the decoder's own checks; and a whole
// file built around a header body, for the fuzzer.
#ifndef ZARVO_TESTS_FORMAT_PROBE_H
#define ZARVO_TESTS_FORMAT_PROBE_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zvtest {

constexpr size_t kPrologueBytes = 4096;
constexpr size_t kSlotPreamble = 24;

inline uint32_t Crc32c(const unsigned char* data, size_t n) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

inline uint64_t GetLE(const std::vector<unsigned char>& b, size_t at, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i)
    v = (v << 8) | (at + static_cast<size_t>(i) < b.size() ? b[at + static_cast<size_t>(i)] : 0);
  return v;
}

inline void PutLE(std::vector<unsigned char>& b, size_t at, uint64_t v, int width) {
  for (int i = 0; i < width && at + static_cast<size_t>(i) < b.size(); ++i)
    b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

inline uint64_t SlotSize(const std::vector<unsigned char>& b) { return GetLE(b, 16, 8); }

// [begin, end) of every slot that holds a header, its preamble included.
inline std::vector<std::pair<size_t, size_t>> HeaderSlots(const std::vector<unsigned char>& b) {
  std::vector<std::pair<size_t, size_t>> out;
  uint64_t slot = SlotSize(b);
  if (slot < kSlotPreamble || slot > (uint64_t{1} << 30)) return out;
  for (int i = 0; i < 2; ++i) {
    size_t begin = kPrologueBytes + static_cast<size_t>(i) * static_cast<size_t>(slot);
    if (begin + kSlotPreamble > b.size() || GetLE(b, begin, 4) != 0x5348565Au) continue;
    uint64_t length = GetLE(b, begin + 8, 8);
    if (length < kSlotPreamble || length > slot || begin + length > b.size()) continue;
    out.push_back({begin, begin + static_cast<size_t>(length)});
  }
  return out;
}

// Recomputes the prologue's check value and that of every header slot.
inline void Reseal(std::vector<unsigned char>& b) {
  if (b.size() >= 28) PutLE(b, 24, Crc32c(b.data(), 24), 4);
  for (auto slot : HeaderSlots(b))
    PutLE(b, slot.first + 4, Crc32c(&b[slot.first + 8], slot.second - slot.first - 8), 4);
}

// Flips one byte after the preamble of each header slot (the check values
// then fail).
inline void DamageBothHeaderSlots(std::vector<unsigned char>& b) {
  for (auto slot : HeaderSlots(b)) b[slot.first + kSlotPreamble] ^= 0x5a;
}

// Raises the format version past the newest this library reads, with a
// correct check value.
// Version 2 is the extent format's: a version past every one known.
inline void MakeVersionNewer(std::vector<unsigned char>& b) {
  PutLE(b, 8, 3, 4);
  Reseal(b);
}

// A whole file around one header body (the bytes that follow a slot's
// preamble): a prologue of that format, the body in slot 0 with generation 1
// and right check values, slot 1 empty, no data (a sparse tail).
inline std::vector<unsigned char> FileAroundHeader(int format, const unsigned char* body,
                                                   size_t n) {
  size_t slot = (kSlotPreamble + n + 4095) / 4096 * 4096;
  std::vector<unsigned char> b(kPrologueBytes + 2 * slot, 0);
  static const unsigned char kMagic[8] = {0x89, 0x5A, 0x52, 0x56, 0x0D, 0x0A, 0x1A, 0x0A};
  for (size_t i = 0; i < 8; ++i) b[i] = kMagic[i];
  PutLE(b, 8, 1, 4);
  PutLE(b, 12, static_cast<uint64_t>(format), 4);
  PutLE(b, 16, slot, 8);
  PutLE(b, kPrologueBytes, 0x5348565Au, 4);
  PutLE(b, kPrologueBytes + 8, kSlotPreamble + n, 8);
  PutLE(b, kPrologueBytes + 16, 1, 8);
  for (size_t i = 0; i < n; ++i) b[kPrologueBytes + kSlotPreamble + i] = body[i];
  Reseal(b);
  return b;
}

// The body of the current header (the valid slot of the larger generation).
inline std::vector<unsigned char> CurrentHeaderBody(const std::vector<unsigned char>& b) {
  std::vector<unsigned char> body;
  uint64_t best = 0;
  for (auto slot : HeaderSlots(b)) {
    uint64_t generation = GetLE(b, slot.first + 16, 8);
    if (!body.empty() && generation <= best) continue;
    best = generation;
    body.assign(b.begin() + static_cast<long>(slot.first + kSlotPreamble),
                b.begin() + static_cast<long>(slot.second));
  }
  return body;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_FORMAT_PROBE_H
