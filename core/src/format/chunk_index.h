// chunk_index.h - where a chunked variable's stored chunks lie, by chunk
// number, held in leaves: leaf k holds the chunks numbered [k * span,
// (k + 1) * span).  A large index is stored as its leaves, each in pages of
// its own (docs/format.md 7.7), so that a commit rewrites only the leaves
// that changed since the last one; a small index is stored inline in the
// header blob.  In memory the leaves are shared between copies of an index
// and copied on write, so that copying an index costs a pointer per leaf
// and a reader that takes up a newer header keeps the leaves that did not
// change.
//
// Thread safety: const members may run on several threads at once while
// nothing changes the index (or a copy sharing its leaves); all else is one
// thread at a time.
#ifndef ZARVO_FORMAT_CHUNK_INDEX_H
#define ZARVO_FORMAT_CHUNK_INDEX_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace zarvo {
namespace internal {

// Where one chunk's stored bytes lie: `stored` bytes from `file` (a page
// boundary; the chunk owns the pages up to RoundUp(stored, 4096)), whose
// frame ends with the CRC-32C `check`.
struct StoredChunk {
  uint64_t file = 0;
  uint32_t stored = 0;
  uint32_t check = 0;
};

// Where a leaf lies on disk, as the header blob names it (file 0: nowhere).
struct StoredLeaf {
  uint64_t file = 0;
  uint32_t count = 0;
  uint32_t check = 0;
  bool operator==(const StoredLeaf& o) const {
    return file == o.file && count == o.count && check == o.check;
  }
};

constexpr uint32_t kChunkLeafSpan = 2048;  // the most chunk numbers a leaf covers
constexpr size_t kChunkLeafHeaderBytes = 16;

class ChunkIndex {
 public:
  using Entry = std::pair<uint64_t, StoredChunk>;  // chunk number, place
  struct Leaf {
    std::vector<Entry> entries;  // by chunk number
    StoredLeaf stored;           // as last written or read; file 0: none
    bool dirty = false;          // entries changed since `stored`
  };

  uint32_t span() const { return span_; }
  // Whether the index is stored as leaves (storage kind 2) rather than
  // inline; once paged, an index stays paged.
  bool paged() const { return paged_; }
  void SetPaged(uint32_t span);  // regroups the entries when span changes

  const StoredChunk* Find(uint64_t number) const;
  // Stores `where` as chunk `number`'s place; *old (if not null) gets the
  // place it replaces, and the result says whether there was one.
  bool Set(uint64_t number, const StoredChunk& where, StoredChunk* old = nullptr);
  void Clear() { leaves_.clear(); }
  bool empty() const { return leaves_.empty(); }
  uint64_t CountBelow(uint64_t limit) const;
  static uint32_t EntriesBelow(const Leaf& leaf, uint64_t limit);
  // Calls f(number, place) for every entry below limit, by number.
  template <typename F>
  void ForEachBelow(uint64_t limit, F&& f) const {
    for (const auto& leaf : leaves_)
      for (const Entry& e : leaf.second->entries) {
        if (e.first >= limit) return;
        f(e.first, e.second);
      }
  }

  // The leaves by number, for storing and loading them.
  const std::map<uint64_t, std::shared_ptr<Leaf>>& leaves() const { return leaves_; }
  // A leaf of one's own to change (copied first if shared), made if absent.
  Leaf& MutableLeaf(uint64_t number);
  // Takes a leaf as read or shared from another index (its entries lie in
  // its range, by number).
  void AdoptLeaf(uint64_t number, std::shared_ptr<Leaf> leaf) { leaves_[number] = std::move(leaf); }
  // Appends an entry above every other one (decoding an inline index).
  void Append(uint64_t number, const StoredChunk& where);

 private:
  uint32_t span_ = kChunkLeafSpan;
  bool paged_ = false;
  std::map<uint64_t, std::shared_ptr<Leaf>> leaves_;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_CHUNK_INDEX_H
