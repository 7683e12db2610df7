// Hyperslab puts and gets of chunked format-3 variables.  A put merges into
// the chunks it touches, held decoded in the file's chunk buffers (loaded
// from the file, or filled, on first touch; a chunk the put covers whole is
// not loaded); buffers leave by being encoded into new pages
// (copy-on-write), so the chunks the last commit names never change.  A get
// copies from the buffers, or decodes the stored chunk, or fills.
#include <zarvo.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/chunk_box.h"
#include "engine/chunk_io.h"
#include "engine/codec_pool.h"
#include "engine/extent_store.h"
#include "engine/open_file.h"
#include "format/fill_value.h"
#include "format/little_endian.h"

namespace zarvo {
namespace internal {
namespace {

// The chunks a hyperslab touches, and per chunk the box they share.
struct SlabChunks {
  size_t ndims = 0;
  std::vector<uint64_t> start, count, first, last, corner, box_in_chunk, box_in_slab, extent;

  SlabChunks(const ChunkGrid& grid, const long* s, const long* c) : ndims(grid.ndims) {
    for (size_t d = 0; d < ndims; ++d) {
      start.push_back(static_cast<uint64_t>(s[d]));
      count.push_back(static_cast<uint64_t>(c[d]));
      first.push_back(start[d] / grid.lengths[d]);
      last.push_back((start[d] + count[d] - 1) / grid.lengths[d]);
    }
    corner.resize(ndims);
    box_in_chunk.resize(ndims);
    box_in_slab.resize(ndims);
    extent.resize(ndims);
  }
  // Sets the box for chunk k; true when it covers every value of the chunk
  // that lies in the variable's fixed dimensions (all of it along the
  // record dimension).
  bool Select(const ChunkGrid& grid, const uint64_t* k) {
    bool whole = true;
    for (size_t d = 0; d < ndims; ++d) {
      corner[d] = k[d] * grid.lengths[d];
      const uint64_t lo = std::max(start[d], corner[d]);
      const uint64_t hi = std::min(start[d] + count[d], corner[d] + grid.lengths[d]);
      box_in_chunk[d] = lo - corner[d];
      box_in_slab[d] = lo - start[d];
      extent[d] = hi - lo;
      const uint64_t chunk_end = d == 0 && grid.is_record
                                     ? corner[d] + grid.lengths[d]
                                     : std::min(corner[d] + grid.lengths[d], grid.shape[d]);
      whole = whole && lo == corner[d] && hi == chunk_end;
    }
    return whole;
  }
  // For the chunk Select chose: true when the hyperslab covers the chunk's
  // last record and, in every other dimension, all of the chunk.
  bool CompletesRecordChunk(const ChunkGrid& grid) const {
    if (!grid.is_record || box_in_chunk[0] + extent[0] != grid.lengths[0]) return false;
    for (size_t d = 1; d < ndims; ++d)
      if (box_in_chunk[d] != 0 ||
          corner[d] + extent[d] != std::min(corner[d] + grid.lengths[d], grid.shape[d]))
        return false;
    return true;
  }
};

std::vector<unsigned char> FilledChunk(const ChunkGrid& grid, const FillElement& fill) {
  std::vector<unsigned char> bytes(static_cast<size_t>(grid.chunk_bytes));
  RepeatElement(fill, 0, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

bool OpenFile::IsChunked(int varid) const {
  const ChunkedStorage* s = extent_ ? extent_->ChunkingOf(varid) : nullptr;
  return s != nullptr && s->chunked();
}

int OpenFile::PutChunked(int varid, const long* start, const long* count, const void* values,
                         ValueKind kind) {
  bool appended = false;
  int appending = AppendRecords(varid, start, count, values, kind, &appended);
  if (appended || appending != ZV_NOERR) return appending;
  const Variable& var = schema_.vars[static_cast<size_t>(varid)];
  const ChunkedStorage& storage = *extent_->ChunkingOf(varid);
  const ChunkGrid grid = MakeChunkGrid(schema_, var, storage.lengths);
  const FillElement fill = VariableFill(var);
  const size_t width = static_cast<size_t>(grid.element);
  SlabChunks slab(grid, start, count);
  ChunkBuffers& buffers = extent_->buffers();
  const auto* bytes = static_cast<const unsigned char*>(values);
  const auto* longs = static_cast<const long*>(values);
  return ForEachChunk(grid.ndims, slab.first.data(), slab.last.data(), [&](const uint64_t* k) {
    const bool whole = slab.Select(grid, k);
    const ChunkBuffers::Key key{varid, grid.Number(k)};
    std::vector<unsigned char>* chunk = buffers.Touch(key);
    if (chunk == nullptr) {
      std::vector<unsigned char> loaded;
      bool held = false;
      // A group's process may hold the chunk encoded, newer than the index.
      int reloaded = whole ? ZV_NOERR : ReloadHeldChunk(varid, key.second, grid, &loaded, &held);
      if (reloaded != ZV_NOERR) return reloaded;
      if (!held) loaded = FilledChunk(grid, fill);
      auto stored = storage.chunks.find(key.second);
      if (!whole && !held && stored != storage.chunks.end()) {
        ChunkCache::Bytes old;
        int status = LoadStored(*io_, extent_->cache(), grid, var.name, key.second, stored->second,
                                fill, &old);
        if (status != ZV_NOERR) return status;
        loaded = *old;
      }
      chunk = buffers.Insert(key, std::move(loaded));
    }
    unsigned char* out = chunk->data();
    ForEachBoxRun(grid.ndims, slab.extent.data(), slab.count.data(), slab.box_in_slab.data(),
                  grid.lengths.data(), slab.box_in_chunk.data(),
                  [&](uint64_t in, uint64_t at, uint64_t n) {
                    unsigned char* to = out + at * width;
                    if (kind == ValueKind::kLongToInt) {
                      for (uint64_t i = 0; i < n; ++i)
                        PutLe(to + 4 * i, static_cast<uint32_t>(longs[in + i]), 4);
                    } else {
                      std::memcpy(to, bytes + in * width, static_cast<size_t>(n * width));
                      if (!kHostIsLittleEndian)
                        SwapElements(to, static_cast<size_t>(n), static_cast<int>(width));
                    }
                    return 0;
                  });
    // Records are appended in order: a chunk whose last record this put
    // completes will not change again soon, and leaves now, so that
    // appending streams instead of holding chunks until the buffers fill.
    if (slab.CompletesRecordChunk(grid)) {
      int status = ChunkCompleted(key);
      if (status != ZV_NOERR) return status;
    }
    return EvictChunks();
  });
}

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
  // Chunks are decoded a batch at a time, on the codec threads, so that a
  // large read keeps them busy and a small one holds little.
  const size_t batch = 2 * CodecThreads();
  std::vector<std::vector<uint64_t>> coords;
  auto copy_batch = [&]() -> int {
    const size_t n = coords.size();
    std::vector<const std::vector<unsigned char>*> held(n, nullptr);
    std::vector<const StoredChunk*> where(n, nullptr);
    std::vector<ChunkCache::Bytes> decoded(n);
    std::vector<int> statuses(n, ZV_NOERR);
    for (size_t i = 0; i < n; ++i) {
      const uint64_t number = grid.Number(coords[i].data());
      held[i] = store.buffers().Find({varid, number});
      auto stored = storage.chunks.find(number);
      if (held[i] == nullptr && stored != storage.chunks.end()) where[i] = &stored->second;
    }
    ParallelFor(n, [&](size_t i) {
      if (where[i] == nullptr) return static_cast<int>(ZV_NOERR);
      return statuses[i] = LoadStored(*io_, store.cache(), grid, var.name,
                                      grid.Number(coords[i].data()), *where[i], fill, &decoded[i]);
    });
    for (size_t i = 0; i < n; ++i) {
      if (statuses[i] == ZV_NOERR) continue;
      // The note was made on the thread that decoded: make it here too.
      if (statuses[i] == ZV_ECORRUPT)
        NoteChunkDamage(grid, var.name, grid.Number(coords[i].data()));
      return statuses[i];
    }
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
        coords.emplace_back(k, k + grid.ndims);
        return coords.size() == batch ? copy_batch() : static_cast<int>(ZV_NOERR);
      });
  return status == ZV_NOERR && !coords.empty() ? copy_batch() : status;
}

}  // namespace internal
}  // namespace zarvo
