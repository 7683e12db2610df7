/*
 * Finds and adds decoded chunks under one mutex, keeping a map and a recency list in step, and
 * reads the size bound from the environment.
 */
#include "engine/chunk_cache.h"

#include <cstdlib>

namespace zarvo {
namespace internal {

ChunkCache::Bytes ChunkCache::Find(const Key& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  // Splicing relinks the node, so the entry's iterator stays valid.
  order_.splice(order_.begin(), order_, it->second.place);
  return it->second.bytes;
}

void ChunkCache::Insert(const Key& key, Bytes bytes) {
  if (bytes->size() > limit_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (entries_.count(key) != 0) return;
  order_.push_front(key);
  bytes_ += bytes->size();
  entries_[key] = Entry{std::move(bytes), order_.begin()};
  // The new entry fits alone, so this stops before reaching it.
  while (bytes_ > limit_) {
    auto oldest = entries_.find(order_.back());
    bytes_ -= oldest->second.bytes->size();
    entries_.erase(oldest);
    order_.pop_back();
  }
}

size_t ChunkCacheBytes() {
  const char* text = std::getenv("ZARVO_CHUNK_CACHE");
  char* end = nullptr;
  const unsigned long mib = text ? std::strtoul(text, &end, 10) : 0;
  // Trailing text, as in 64k, gives the default; 16 gives 16777216 bytes.
  if (text == nullptr || end == text || *end != '\0' || mib > 65536) return size_t{64} << 20;
  return static_cast<size_t>(mib) << 20;
}

}  // namespace internal
}  // namespace zarvo
