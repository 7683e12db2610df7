// Chunks leaving a writer's buffers: encoded (a batch at a time on the codec
// threads), then written one after another to new pages, which the index
// names from then on; the pages of the chunk replaced wait for the next
// commit to be freed (extent_store.h gives the rule for their reuse).
#include <zarvo.h>

#include <algorithm>
#include <memory>

#include "engine/chunk_io.h"
#include "engine/codec_pool.h"
#include "engine/extent_store.h"
#include "engine/open_file.h"
#include "format/little_endian.h"

namespace zarvo {
namespace internal {

int OpenFile::PlaceChunk(int varid, uint64_t number, const std::vector<unsigned char>& stored,
                         std::vector<unsigned char>* raw) {
  ChunkedStorage& storage = extent_->Chunking(varid);
  const uint64_t space = RoundUp(stored.size(), kExtentPage);
  const uint64_t at = extent_->AllocatePages(space);
  header_changed_ = true;  // the allocated end moved
  extent_->ChunkWritten();
  int status = io_->Write(at, stored.data(), stored.size());
  if (status != ZV_NOERR) {
    extent_->Retire(at, space);
    return status;
  }
  auto old = storage.chunks.find(number);
  if (old != storage.chunks.end())
    extent_->Retire(old->second.file, RoundUp(old->second.stored, kExtentPage));
  const StoredChunk where{at, static_cast<uint32_t>(stored.size()),
                          static_cast<uint32_t>(GetLe(stored.data() + stored.size() - 4, 4))};
  storage.chunks[number] = where;
  // What was just written is likely read again soon (the chunk appended to,
  // a region being revised); a chunk of records that appending completed is
  // not, and would only crowd the cache while records stream past.
  const ChunkGrid grid =
      MakeChunkGrid(schema_, schema_.vars[static_cast<size_t>(varid)], storage.lengths);
  if (grid.is_record && grid.StoredBytes(number, schema_.numrecs) == grid.chunk_bytes)
    return ZV_NOERR;
  extent_->cache().Insert(ChunkCache::Key{where.file, where.stored, where.check},
                          std::make_shared<const std::vector<unsigned char>>(std::move(*raw)));
  return ZV_NOERR;
}

int OpenFile::EncodeChunkOf(int varid, uint64_t number, const std::vector<unsigned char>& raw,
                            std::vector<unsigned char>* stored) const {
  const ChunkedStorage& storage = *extent_->ChunkingOf(varid);
  const ChunkGrid grid =
      MakeChunkGrid(schema_, schema_.vars[static_cast<size_t>(varid)], storage.lengths);
  // Records past the count were never written (a put counts its records
  // before its chunks can leave): storing them would only pad the chunk.
  return EncodeStoredChunk(storage, grid, raw.data(), grid.StoredBytes(number, schema_.numrecs),
                           stored);
}

int OpenFile::StoreBuffered(const std::vector<ChunkBuffers::Key>& keys) {
  ChunkBuffers& buffers = extent_->buffers();
  const size_t batch = 2 * CodecThreads();
  for (size_t first = 0; first < keys.size(); first += batch) {
    const size_t n = std::min(batch, keys.size() - first);
    std::vector<std::vector<unsigned char>> stored(n);
    std::vector<int> statuses(n, ZV_NOERR);
    ParallelFor(n, [&](size_t i) {
      const ChunkBuffers::Key& key = keys[first + i];
      return statuses[i] = EncodeChunkOf(key.first, key.second, *buffers.Find(key), &stored[i]);
    });
    for (size_t i = 0; i < n; ++i) {
      if (statuses[i] != ZV_NOERR) return statuses[i];
      const ChunkBuffers::Key& key = keys[first + i];
      std::vector<unsigned char> raw = buffers.Take(key);
      // A group places chunks together, at its next commit (mpi_chunks.cpp).
      int status = collective_ ? HoldChunk(key.first, key.second, std::move(stored[i]))
                               : PlaceChunk(key.first, key.second, stored[i], &raw);
      if (status != ZV_NOERR) {
        buffers.Insert(key, std::move(raw));
        return status;
      }
    }
  }
  return ZV_NOERR;
}

int OpenFile::FlushChunks() { return StoreBuffered(extent_->buffers().Keys()); }

int OpenFile::EvictChunks() {
  // A batch at a time, so that the codec threads share the work.
  ChunkBuffers& buffers = extent_->buffers();
  while (buffers.Over()) {
    int status = StoreBuffered(buffers.Oldest(2 * CodecThreads()));
    if (status != ZV_NOERR) return status;
  }
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
