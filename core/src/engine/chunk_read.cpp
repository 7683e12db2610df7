// Hyperslab gets of chunked format-3 variables.  A chunk that the get wants
// whole, and whose values lie in one run of the caller's, is decoded straight
// into the caller's buffer; the others are decoded a batch at a time and
// copied from.  Chunks still held by a writer (buffered, or on their way out)
// are newer than the index and are copied from where they are.
#include <zarvo.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/chunk_box.h"
#include "engine/chunk_io.h"
#include "engine/chunk_slab.h"
#include "engine/codec_pool.h"
#include "engine/extent_store.h"
#include "engine/open_file.h"
#include "format/fill_value.h"

namespace zarvo {
namespace internal {
namespace {

// The decoded chunks one batch of a get may hold at once (and at least
// one), beside the cache: many threads' worth of the largest chunks would
// otherwise be gigabytes.
constexpr uint64_t kBatchBytes = uint64_t{64} << 20;

struct DirectChunk {
  uint64_t number;
  const StoredChunk* where;
  unsigned char* out;
};

}  // namespace

int OpenFile::GetChunked(int varid, const long* start, const long* count,
                         unsigned char* out) const {
  return GetChunkedFrom(schema_, *extent_, varid, start, count, out);
}

// Leaves the values in the file's byte order, as GetExtent's runs do.
int OpenFile::GetChunkedFrom(const Schema& schema, const ExtentStore& store, int varid,
                             const long* start, const long* count, unsigned char* out) const {
  const Variable& var = schema.vars[static_cast<size_t>(varid)];
  const ChunkedStorage& storage = *store.ChunkingOf(varid);
  const ChunkGrid grid = MakeChunkGrid(schema, var, storage.lengths);
  const FillElement fill = VariableFill(var);
  const size_t width = static_cast<size_t>(grid.element);
  SlabChunks slab(grid, start, count);
  auto newest = [&](uint64_t number) {
    const std::vector<unsigned char>* held = store.buffers().Find({varid, number});
    return held != nullptr ? held : store.encodes().Find({varid, number});
  };
  // Chunks are decoded a batch at a time, on the codec threads, so that a
  // large read keeps them busy and a small one holds little (at most
  // kBatchBytes of decoded chunks beside the cache, and at least one).
  const size_t batch = static_cast<size_t>(std::max<uint64_t>(
      1, std::min<uint64_t>(2 * CodecThreads(), kBatchBytes / grid.chunk_bytes)));
  std::vector<std::vector<uint64_t>> coords;
  std::vector<DirectChunk> direct;
  auto copy_batch = [&]() -> int {
    const size_t n = coords.size();
    std::vector<const std::vector<unsigned char>*> held(n, nullptr);
    std::vector<const StoredChunk*> where(n, nullptr);
    std::vector<ChunkCache::Bytes> decoded(n);
    std::vector<int> statuses(n, ZV_NOERR);
    for (size_t i = 0; i < n; ++i) {
      const uint64_t number = grid.Number(coords[i].data());
      held[i] = newest(number);
      if (held[i] == nullptr) where[i] = storage.chunks.Find(number);
    }
    const int decoding = ParallelFor(n, [&](size_t i) {
      if (where[i] == nullptr) return static_cast<int>(ZV_NOERR);
      return statuses[i] = LoadStored(*io_, store.cache(), grid, varid, var.name,
                                      grid.Number(coords[i].data()), *where[i], fill, &decoded[i]);
    });
    for (size_t i = 0; i < n; ++i) {
      if (statuses[i] == ZV_NOERR) continue;
      // The note was made on the thread that decoded: make it here too.
      if (statuses[i] == ZV_ECORRUPT)
        NoteChunkDamage(grid, var.name, grid.Number(coords[i].data()));
      return statuses[i];
    }
    // A task that threw set no status of its own.
    if (decoding != ZV_NOERR) return decoding;
    for (size_t i = 0; i < n; ++i) {
      slab.Select(grid, coords[i].data());
      const unsigned char* chunk = held[i] != nullptr ? held[i]->data()
                                   : decoded[i]       ? decoded[i]->data()
                                                      : nullptr;
      ForEachBoxRun(grid.ndims, slab.extent.data(), slab.count.data(), slab.box_in_slab.data(),
                    grid.lengths.data(), slab.box_in_chunk.data(),
                    [&](uint64_t at, uint64_t in, uint64_t values) {
                      unsigned char* to = out + at * width;
                      const size_t bytes = static_cast<size_t>(values * width);
                      if (chunk != nullptr)
                        std::memcpy(to, chunk + in * width, bytes);
                      else
                        RepeatElement(fill, 0, to, bytes);
                      return 0;
                    });
    }
    coords.clear();
    return static_cast<int>(ZV_NOERR);
  };
  int status =
      ForEachChunk(grid.ndims, slab.first.data(), slab.last.data(), [&](const uint64_t* k) {
        const uint64_t number = grid.Number(k);
        uint64_t at = 0;
        const StoredChunk* stored = storage.chunks.Find(number);
        if (stored != nullptr && slab.Select(grid, k) && slab.ChunkIsOneRun(grid, &at) &&
            newest(number) == nullptr) {
          direct.push_back(DirectChunk{number, stored, out + at * width});
          return static_cast<int>(ZV_NOERR);
        }
        coords.emplace_back(k, k + grid.ndims);
        return coords.size() == batch ? copy_batch() : static_cast<int>(ZV_NOERR);
      });
  if (status == ZV_NOERR && !coords.empty()) status = copy_batch();
  if (status != ZV_NOERR) return status;
  // These hold nothing but the threads' scratch, so all go in one run.  They
  // bypass the cache: a read of whole chunks would only push out the chunks
  // that small reads come back to, and hold the cache's memory for nothing.
  std::vector<int> statuses(direct.size(), ZV_NOERR);
  const int decoding = ParallelFor(direct.size(), [&](size_t i) {
    const DirectChunk& d = direct[i];
    ChunkCache::Bytes cached =
        store.cache().Find(ChunkCache::Key{varid, d.where->file, d.where->stored, d.where->check});
    if (cached && cached->size() == grid.chunk_bytes) {
      std::memcpy(d.out, cached->data(), cached->size());
      return static_cast<int>(ZV_NOERR);
    }
    return statuses[i] = ReadChunk(*io_, grid, var.name, d.number, *d.where, fill, d.out);
  });
  for (size_t i = 0; i < direct.size(); ++i) {
    if (statuses[i] == ZV_NOERR) continue;
    if (statuses[i] == ZV_ECORRUPT) NoteChunkDamage(grid, var.name, direct[i].number);
    return statuses[i];
  }
  return decoding;
}

}  // namespace internal
}  // namespace zarvo
