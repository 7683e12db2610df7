/*
 * Holds encoded chunk frames by variable and chunk number, with the runs written in each chunk
 * kept in a second map. Taking a frame out leaves its runs, while dropping the chunk erases both.
 * Encoding flattens the held frames into numbers, and decoding turns the gathered numbers into one
 * sorted list.
 */
#include "engine/mpi_chunks.h"

#include <algorithm>
#include <tuple>

#include "format/little_endian.h"

namespace zarvo {
namespace internal {

void HeldChunks::Hold(const Key& key, std::vector<unsigned char> stored) {
  held_[key] = std::move(stored);
}

std::vector<unsigned char> HeldChunks::Take(const Key& key) {
  auto it = held_.find(key);
  if (it == held_.end()) return {};
  std::vector<unsigned char> bytes = std::move(it->second);
  held_.erase(it);
  return bytes;
}

// A missing key yields one shared empty object, so asking adds no entry; a reference to a real
// entry ends with Drop or Clear.
const WrittenRuns& HeldChunks::Written(const Key& key) const {
  static const WrittenRuns kNone;
  auto it = written_.find(key);
  return it == written_.end() ? kNone : it->second;
}

void HeldChunks::Absorb(const Key& key, std::vector<unsigned char> stored,
                        const WrittenRuns& runs) {
  held_[key] = std::move(stored);
  // Joins the runs already noted here, whereas the frame above is replaced.
  written_[key].Add(runs);
}

void HeldChunks::Drop(const Key& key) {
  held_.erase(key);
  written_.erase(key);
}

std::vector<uint64_t> HeldChunks::Encode(int owner) const {
  std::vector<uint64_t> out;
  out.reserve(5 * held_.size());
  for (const auto& entry : held_) {
    const std::vector<unsigned char>& bytes = entry.second;
    // A frame ends in its check value; no frame is shorter than that.
    const uint64_t check = bytes.size() >= 4 ? GetLe(bytes.data() + bytes.size() - 4, 4) : 0;
    out.push_back(static_cast<uint64_t>(entry.first.first));
    out.push_back(entry.first.second);
    out.push_back(bytes.size());
    out.push_back(check);
    out.push_back(static_cast<uint64_t>(owner));
  }
  return out;
}

bool HeldChunks::Decode(const std::vector<uint64_t>& all, std::vector<HeldChunkNote>* out) {
  if (all.size() % 5 != 0) return false;
  out->clear();
  for (size_t i = 0; i < all.size(); i += 5)
    out->push_back(HeldChunkNote{all[i], all[i + 1], all[i + 2], all[i + 3], all[i + 4]});
  // Owner breaks ties between processes that hold the same chunk, so the order does not depend on
  // how the numbers were gathered.
  std::sort(out->begin(), out->end(), [](const HeldChunkNote& a, const HeldChunkNote& b) {
    return std::tie(a.var, a.number, a.owner) < std::tie(b.var, b.number, b.owner);
  });
  return true;
}

}  // namespace internal
}  // namespace zarvo
