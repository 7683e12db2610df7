/*
 * Holds the bytes of chunks in memory by key, with a list of keys from most to least recently
 * used. Insert adds a chunk, Touch moves it to the front and Take removes it; Recycle and Spare
 * then let its buffer serve another chunk. The total in bytes_ follows Insert and Take.
 */
#include "engine/chunk_buffers.h"

#include <algorithm>
#include <iterator>

namespace zarvo {
namespace internal {

// Looking a chunk up this way leaves its place in the order alone.
const std::vector<unsigned char>* ChunkBuffers::Find(const Key& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second.bytes;
}

std::vector<unsigned char>* ChunkBuffers::Touch(const Key& key) {
  // Appending touches one chunk put after put: it is the most recent already.
  if (recent_ != nullptr && key == recent_key_) return recent_;
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  // Splicing moves the list node without invalidating iterators, so the entry's stored place stays
  // correct.
  order_.splice(order_.begin(), order_, it->second.place);
  recent_key_ = key;
  return recent_ = &it->second.bytes;
}

// The key must not be held already, or its old list node would stay behind and its old bytes would
// still be counted.
std::vector<unsigned char>* ChunkBuffers::Insert(const Key& key, std::vector<unsigned char> bytes) {
  order_.push_front(key);
  bytes_ += bytes.size();
  Entry& e = entries_[key];
  e.bytes = std::move(bytes);
  e.place = order_.begin();
  recent_key_ = key;
  return recent_ = &e.bytes;
}

// The key must be held, as the lookup is not checked.
std::vector<unsigned char> ChunkBuffers::Take(const Key& key) {
  auto it = entries_.find(key);
  std::vector<unsigned char> bytes = std::move(it->second.bytes);
  order_.erase(it->second.place);
  entries_.erase(it);
  if (key == recent_key_) recent_ = nullptr;
  bytes_ -= bytes.size();
  return bytes;
}

std::vector<ChunkBuffers::Key> ChunkBuffers::Oldest(size_t n) const {
  std::vector<Key> keys;
  // The most recent chunk is left out: with A oldest, then B and C, asking for five gives A and B.
  for (auto it = order_.rbegin(); it != order_.rend() && keys.size() < n; ++it)
    if (std::next(it) != order_.rend()) keys.push_back(*it);
  return keys;
}

void ChunkBuffers::Recycle(std::vector<unsigned char> bytes) {
  // Larger chunks are rare and would pin their memory until the file closes.
  constexpr size_t kLargestKept = size_t{4} << 20;
  if (spares_.size() < 2 && bytes.size() <= kLargestKept) spares_.push_back(std::move(bytes));
}

// A reused buffer still has its old contents, so the caller must write all of it; a new one is
// zeroed.
std::vector<unsigned char> ChunkBuffers::Spare(size_t n) {
  for (size_t i = 0; i < spares_.size(); ++i) {
    if (spares_[i].size() != n) continue;
    std::vector<unsigned char> bytes = std::move(spares_[i]);
    spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(i));
    return bytes;
  }
  spares_.clear();  // of another size: the chunks being written changed
  return std::vector<unsigned char>(n);
}

std::vector<ChunkBuffers::Key> ChunkBuffers::Keys() const {
  std::vector<Key> keys;
  keys.reserve(entries_.size());
  for (const auto& e : entries_) keys.push_back(e.first);
  return keys;
}

}  // namespace internal
}  // namespace zarvo
