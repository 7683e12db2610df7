// Chunks leaving a writer's buffers: encoded on the codec threads (a chunk
// whose puts are done as soon as they are, while the caller goes on; the
// rest a batch at a time), then written one after another to new pages,
// which the index names from then on; the pages of the chunk replaced wait
// for the next commit to be freed (extent_store.h gives the rule for their
// reuse).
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

int OpenFile::PlaceChunk(int varid, uint64_t number, const unsigned char* stored,
                         size_t stored_bytes, std::vector<unsigned char>* raw, bool keep_decoded) {
  ChunkedStorage& storage = extent_->Chunking(varid);
  const uint64_t space = RoundUp(stored_bytes, kExtentPage);
  const uint64_t at = extent_->AllocatePages(space);
  header_changed_ = true;  // the allocated end moved
  extent_->ChunkWritten();
  int status = io_->Write(at, stored, stored_bytes);
  if (status != ZV_NOERR) {
    extent_->Retire(at, space);
    return status;
  }
  const StoredChunk where{at, static_cast<uint32_t>(stored_bytes),
                          static_cast<uint32_t>(GetLe(stored + stored_bytes - 4, 4))};
  extent_->SetChunk(varid, number, where);
  // What leaves unfinished is likely read again soon (the chunk appended
  // to, a region being revised); a chunk whose puts completed it, or a
  // record chunk that appending filled, is not: its bytes serve the next
  // chunk's puts instead of crowding the cache while records stream past.
  const ChunkGrid grid =
      MakeChunkGrid(schema_, schema_.vars[static_cast<size_t>(varid)], storage.lengths);
  const bool streamed_past =
      grid.is_record && grid.StoredBytes(number, schema_.numrecs) == grid.chunk_bytes;
  if (keep_decoded && !streamed_past)
    extent_->cache().Insert(ChunkCache::Key{varid, where.file, where.stored, where.check},
                            std::make_shared<const std::vector<unsigned char>>(std::move(*raw)));
  else
    extent_->buffers().Recycle(std::move(*raw));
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
                               : PlaceChunk(key.first, key.second, stored[i].data(),
                                            stored[i].size(), &raw, true);
      if (status != ZV_NOERR) {
        buffers.Insert(key, std::move(raw));
        return status;
      }
    }
  }
  return ZV_NOERR;
}

int OpenFile::StartStoring(const ChunkBuffers::Key& key) {
  const ChunkedStorage& storage = *extent_->ChunkingOf(key.first);
  const ChunkGrid grid =
      MakeChunkGrid(schema_, schema_.vars[static_cast<size_t>(key.first)], storage.lengths);
  ChunkEncoding e;
  e.codec = static_cast<Codec>(storage.codec);
  e.level = storage.level;
  e.filter = storage.shuffle ? Filter::kShuffle : Filter::kNone;
  e.width = static_cast<int>(grid.element);
  ChunkBuffers& buffers = extent_->buffers();
  std::vector<unsigned char> raw = buffers.Take(key);
  // Records past the count were never written: storing them would only pad
  // the chunk.
  const uint64_t bytes = grid.StoredBytes(key.second, schema_.numrecs);
  int status = extent_->encodes().Start(key, e, static_cast<size_t>(bytes), &raw);
  if (status != ZV_NOERR) {
    buffers.Insert(key, std::move(raw));
    return status;
  }
  // One more than the threads keeps every thread encoding while the caller
  // fills the next chunk; the memory held stays a few chunks.
  return PlaceEncoded(CodecThreads() + 1);
}

int OpenFile::PlaceEncoded(size_t in_flight) {
  ChunkEncodes& encodes = extent_->encodes();
  // Placing only when the bound asks keeps the file's writes in an order
  // that the puts alone decide, however fast the threads run.
  while (encodes.size() > in_flight) {
    std::unique_ptr<ChunkEncodes::Entry> e = encodes.TakeOldest();
    int status = e->status;
    if (status == ZV_NOERR && collective_) {
      // A group places chunks together, at its next commit (mpi_chunks.cpp).
      status =
          HoldChunk(e->key.first, e->key.second,
                    std::vector<unsigned char>(e->stored.get(), e->stored.get() + e->stored_bytes));
      if (status == ZV_NOERR) continue;
    } else if (status == ZV_NOERR) {
      status =
          PlaceChunk(e->key.first, e->key.second, e->stored.get(), e->stored_bytes, &e->raw, false);
    }
    if (status != ZV_NOERR) {
      // Still the newest bytes of the chunk, unless puts came back to it.
      if (extent_->buffers().Find(e->key) == nullptr && encodes.Find(e->key) == nullptr)
        extent_->buffers().Insert(e->key, std::move(e->raw));
      return status;
    }
  }
  return ZV_NOERR;
}

int OpenFile::FlushChunks() {
  int status = PlaceEncoded(0);
  return status != ZV_NOERR ? status : StoreBuffered(extent_->buffers().Keys());
}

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
