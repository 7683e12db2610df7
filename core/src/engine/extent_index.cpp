// The chunk indexes of an open format-3 file: a chunk's new place, and at a
// commit the leaves that changed, each written to new pages (copy-on-write,
// as the blob is) while the leaves that did not change stay where they are.
#include <zarvo.h>

#include "engine/extent_store.h"
#include "format/crc32c.h"

namespace zarvo {
namespace internal {

IndexPaging& IndexPagingForTests() {
  static IndexPaging paging;
  return paging;
}

void ExtentStore::SetChunk(int v, uint64_t number, const StoredChunk& where) {
  StoredChunk old;
  if (Chunking(v).chunks.Set(number, where, &old))
    Retire(old.file, RoundUp(old.stored, kExtentPage));
}

void ExtentStore::PlaceLeaves(const Schema& schema, uint64_t generation,
                              std::vector<PageWrite>* writes) {
  const IndexPaging& paging = IndexPagingForTests();
  for (size_t v = 0; v < map_.chunking.size() && v < schema.vars.size(); ++v) {
    ChunkedStorage& storage = map_.chunking[v];
    if (!storage.chunked() ||
        CheckChunkLengths(schema, schema.vars[v], storage.lengths) != ZV_NOERR)
      continue;
    // Entries past the grid (see EncodeChunkedStorage) stay out of the leaves.
    const uint64_t limit = MakeChunkGrid(schema, schema.vars[v], storage.lengths).Total();
    ChunkIndex& index = storage.chunks;
    if (!index.paged()) {
      if (index.CountBelow(limit) <= paging.inline_limit) continue;
      index.SetPaged(paging.span);
    }
    for (const auto& entry : index.leaves()) {
      const ChunkIndex::Leaf& leaf = *entry.second;
      const uint32_t count = ChunkIndex::EntriesBelow(leaf, limit);
      if (!leaf.dirty && leaf.stored.file != 0 && leaf.stored.count == count) continue;
      if (leaf.stored.file == 0 && count == 0) continue;
      // A leaf replaced is named by headers up to this one's predecessor.
      if (leaf.stored.file != 0)
        Release(leaf.stored.file, ChunkLeafSpace(leaf.stored.count), generation);
      ChunkIndex::Leaf& changed = index.MutableLeaf(entry.first);
      changed.dirty = false;
      changed.stored = StoredLeaf{};
      if (count == 0) continue;
      std::vector<unsigned char> bytes = EncodeChunkLeaf(entry.first, changed, limit);
      changed.stored.file = Allocate(ChunkLeafSpace(count));
      changed.stored.count = count;
      changed.stored.check = Crc32c(bytes.data(), bytes.size());
      writes->push_back(PageWrite{changed.stored.file, std::move(bytes)});
      chunks_unsynced_ = true;  // no root may name the leaf before it is durable
    }
  }
}

}  // namespace internal
}  // namespace zarvo
