#include "engine/chunk_buffers.h"

#include <algorithm>
#include <iterator>

namespace zarvo {
namespace internal {

const std::vector<unsigned char>* ChunkBuffers::Find(const Key& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second.bytes;
}

std::vector<unsigned char>* ChunkBuffers::Touch(const Key& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  order_.splice(order_.begin(), order_, it->second.place);
  return &it->second.bytes;
}

std::vector<unsigned char>* ChunkBuffers::Insert(const Key& key, std::vector<unsigned char> bytes) {
  order_.push_front(key);
  bytes_ += bytes.size();
  Entry& e = entries_[key];
  e.bytes = std::move(bytes);
  e.place = order_.begin();
  return &e.bytes;
}

std::vector<unsigned char> ChunkBuffers::Take(const Key& key) {
  auto it = entries_.find(key);
  std::vector<unsigned char> bytes = std::move(it->second.bytes);
  order_.erase(it->second.place);
  entries_.erase(it);
  bytes_ -= bytes.size();
  return bytes;
}

std::vector<ChunkBuffers::Key> ChunkBuffers::Oldest(size_t n) const {
  std::vector<Key> keys;
  for (auto it = order_.rbegin(); it != order_.rend() && keys.size() < n; ++it)
    if (std::next(it) != order_.rend()) keys.push_back(*it);
  return keys;
}

std::vector<ChunkBuffers::Key> ChunkBuffers::TakeComplete() {
  std::vector<Key> keys;
  for (const Key& key : complete_)
    if (entries_.count(key) != 0 && std::find(keys.begin(), keys.end(), key) == keys.end())
      keys.push_back(key);
  complete_.clear();
  return keys;
}

std::vector<ChunkBuffers::Key> ChunkBuffers::Keys() const {
  std::vector<Key> keys;
  keys.reserve(entries_.size());
  for (const auto& e : entries_) keys.push_back(e.first);
  return keys;
}

}  // namespace internal
}  // namespace zarvo
