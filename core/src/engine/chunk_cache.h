// chunk_cache.h - decoded chunks kept for repeated small reads, within a
// bound in bytes (the least recently used leave first).  An entry is known
// by where its stored bytes lie and their check value, so a chunk rewritten
// elsewhere is never served from an entry of its old bytes: stale entries
// are simply never asked for again and age out.
//
// Thread safety: every call may run on several threads at once.
#ifndef ZARVO_ENGINE_CHUNK_CACHE_H
#define ZARVO_ENGINE_CHUNK_CACHE_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace zarvo {
namespace internal {

class ChunkCache {
 public:
  using Bytes = std::shared_ptr<const std::vector<unsigned char>>;
  // The variable belongs to the key: the decoded bytes of a chunk stored
  // with fewer records than it has room for hold its own variable's fill
  // in the rest, and pages that chunk left may come to hold the very same
  // stored bytes for another variable.
  struct Key {
    int varid;
    uint64_t file;
    uint32_t stored;
    uint32_t check;
    bool operator<(const Key& o) const {
      return std::tie(varid, file, stored, check) < std::tie(o.varid, o.file, o.stored, o.check);
    }
  };

  explicit ChunkCache(size_t limit) : limit_(limit) {}

  // The chunk's decoded bytes, or null.
  Bytes Find(const Key& key);
  // Keeps bytes unless they alone pass the bound.
  void Insert(const Key& key, Bytes bytes);

 private:
  struct Entry {
    Bytes bytes;
    std::list<Key>::iterator place;
  };
  const size_t limit_;
  std::mutex mutex_;
  size_t bytes_ = 0;
  std::map<Key, Entry> entries_;
  std::list<Key> order_;  // most recently used first
};

// The bound of each file's cache, and of its writer's chunk buffers:
// ZARVO_CHUNK_CACHE in MiB (0 keeps no decoded chunk for reads), else 64 MiB.
size_t ChunkCacheBytes();

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_CHUNK_CACHE_H
