// extent_store.h - the storage map of an open format-3 file in memory:
// where each variable's extents lie, the free space, and which freed space
// may be written again.
//
// Reuse rule: a range freed by the commit of generation f is referred to
// only by headers older than f.  It may be written again once no slot can
// name such a header: neither what each slot last had written into it, nor
// what it held at the last sync (which a power cut may bring back).
//
// Thread safety: Find may run on several threads at once while nothing
// changes the store; all else is one thread at a time.
#ifndef ZARVO_ENGINE_EXTENT_STORE_H
#define ZARVO_ENGINE_EXTENT_STORE_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/chunk_buffers.h"
#include "engine/chunk_cache.h"
#include "engine/chunk_encodes.h"
#include "engine/write_behind.h"
#include "env/env.h"
#include "format/extent_codec.h"

namespace zarvo {
namespace internal {

// Up to how many entries a chunk index stays inline in the blob, and the
// span of the leaves a larger one is cut into: constants of the writer,
// which tests lower to page small indexes.
struct IndexPaging {
  uint64_t inline_limit = kChunkLeafSpan;
  uint32_t span = kChunkLeafSpan;
};
IndexPaging& IndexPagingForTests();

class ExtentStore {
 public:
  ExtentStore(StorageMap map, const ExtentRoot& root);

  const StorageMap& map() const { return map_; }
  // Record variables' writes not yet sent on to the data path.
  WriteBehind& pending() { return pending_; }
  const WriteBehind& pending() const { return pending_; }
  const ExtentRoot& root() const { return root_; }
  void SetVariableCount(size_t n) {
    map_.extents.resize(n);
    map_.chunking.resize(n);
  }
  // Chunked variables: their layouts and indexes, the chunks held decoded.
  // Chunking(v) grows the list to reach v.
  ChunkedStorage& Chunking(int v);
  const ChunkedStorage* ChunkingOf(int v) const;
  ChunkBuffers& buffers() { return buffers_; }
  const ChunkBuffers& buffers() const { return buffers_; }
  ChunkEncodes& encodes() { return encodes_; }
  const ChunkEncodes& encodes() const { return encodes_; }
  ChunkCache& cache() const { return cache_; }
  // New pages for a stored chunk, and pages of a chunk no longer current,
  // freed by the next commit (a header on disk may still name them).
  uint64_t AllocatePages(uint64_t bytes) { return Allocate(bytes); }
  // Makes `where` the place of chunk `number` of variable v; the pages of
  // the chunk it replaces are retired.
  void SetChunk(int v, uint64_t number, const StoredChunk& where);
  void Retire(uint64_t offset, uint64_t length) {
    retired_.push_back(FreeRange{offset, length, 0});
  }

  // The extent of variable v holding logical byte `offset`, or null.
  const Extent* Find(int v, uint64_t offset) const;
  // Bytes from an unmapped `offset` of variable v to its next extent.
  uint64_t UnmappedFrom(int v, uint64_t offset) const;
  // Maps the block holding `offset` (clipped to the variable's `size` for a
  // fixed variable) to new pages.
  Extent* MapBlock(int v, bool is_record, uint64_t size, uint64_t offset);
  Extent* FindMutable(int v, uint64_t offset);

  // What the slots hold: `generation` was written into `slot`; a sync made
  // everything written so far durable.
  void SlotWritten(int slot, uint64_t generation) { written_[slot] = generation; }
  void Synced() {
    durable_[0] = written_[0];
    durable_[1] = written_[1];
    chunks_unsynced_ = false;
  }
  // A root that names a stored chunk is written only once the chunk is
  // durable: a power cut could otherwise keep the root and lose the chunk,
  // and no older root would be tried.
  void ChunkWritten() { chunks_unsynced_ = true; }
  bool chunks_unsynced() const { return chunks_unsynced_; }

  // Lays out the blob of the next commit: frees the current blob's pages,
  // places the leaves of chunk indexes that changed (in *leaves, to be
  // written; like a chunk written, they make chunks_unsynced() true, so that
  // they are durable before a root names them) and the new blob,
  // encodes it.  *root is the root naming it.
  struct PageWrite {
    uint64_t offset = 0;
    std::vector<unsigned char> bytes;
  };
  std::vector<unsigned char> NextBlob(const Schema& schema, uint64_t generation, ExtentRoot* root,
                                      std::vector<PageWrite>* leaves);
  // Makes a root written by a commit the current one.
  void Adopt(const ExtentRoot& root) { root_ = root; }

  struct Saved {
    StorageMap map;
    ExtentRoot root;
    std::vector<FreeRange> retired;
  };
  Saved Save() const { return Saved{map_, root_, retired_}; }
  void Restore(Saved saved);

 private:
  uint64_t Allocate(uint64_t bytes);
  void PlaceLeaves(const Schema& schema, uint64_t generation, std::vector<PageWrite>* writes);
  void Release(uint64_t offset, uint64_t length, uint64_t freed_at);
  bool Reusable(const FreeRange& range) const;
  void Settle();

  StorageMap map_;
  ExtentRoot root_;
  uint64_t written_[2] = {0, 0};
  uint64_t durable_[2] = {0, 0};
  WriteBehind pending_;
  ChunkBuffers buffers_{std::max<size_t>(ChunkCacheBytes(), 1)};
  mutable ChunkCache cache_{ChunkCacheBytes()};
  ChunkEncodes encodes_;
  std::vector<FreeRange> retired_;
  bool chunks_unsynced_ = false;
};

// Writes the leaves NextBlob placed; 0 or the first write's errno.
int WriteLeaves(EnvFile* file, const std::vector<ExtentStore::PageWrite>& leaves);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_EXTENT_STORE_H
