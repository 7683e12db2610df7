// chunk_buffers.h - chunks of a format-3 writer held decoded in memory
// while puts change them: the one being appended to, the ones a sequence of
// small puts keeps touching.  A chunk is encoded and written to new pages
// only when it leaves: when the buffers outgrow their limit (the least
// recently used goes first) and at every commit point.  What is held here is
// newer than what the file's index names: gets look here first.
//
// Thread safety: the const calls may run on several threads at once while
// no thread calls anything else.
#ifndef ZARVO_ENGINE_CHUNK_BUFFERS_H
#define ZARVO_ENGINE_CHUNK_BUFFERS_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <utility>
#include <vector>

namespace zarvo {
namespace internal {

class ChunkBuffers {
 public:
  using Key = std::pair<int, uint64_t>;  // variable id, chunk number

  explicit ChunkBuffers(size_t limit) : limit_(limit) {}

  const std::vector<unsigned char>* Find(const Key& key) const;
  // The chunk's bytes, made the most recently used; null when not held.
  std::vector<unsigned char>* Touch(const Key& key);
  std::vector<unsigned char>* Insert(const Key& key, std::vector<unsigned char> bytes);
  // True when the buffers hold more than their limit and more than one chunk.
  bool Over() const { return entries_.size() > 1 && bytes_ > limit_; }
  // Up to n of the least recently used keys, oldest first, never the most
  // recently used one.
  std::vector<Key> Oldest(size_t n) const;
  std::vector<unsigned char> Take(const Key& key);
  bool empty() const { return entries_.empty(); }
  // Bytes of a chunk no longer wanted, kept (a couple at most, of a few
  // MiB each) for the next chunk that puts will cover whole or appending
  // starts: its pages are already in memory.
  void Recycle(std::vector<unsigned char> bytes);
  // n bytes of no particular value: a recycled buffer when one fits.
  std::vector<unsigned char> Spare(size_t n);
  // Every key held, in variable and chunk order.
  std::vector<Key> Keys() const;

 private:
  struct Entry {
    std::vector<unsigned char> bytes;
    std::list<Key>::iterator place;
  };
  size_t limit_;
  size_t bytes_ = 0;
  std::map<Key, Entry> entries_;
  std::list<Key> order_;  // most recently used first
  std::vector<std::vector<unsigned char>> spares_;
  Key recent_key_{-1, 0};  // the most recently used, while recent_ is set
  std::vector<unsigned char>* recent_ = nullptr;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_CHUNK_BUFFERS_H
