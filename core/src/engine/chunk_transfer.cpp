// Hyperslab puts and gets of chunked format-3 variables.  A put merges into
// the chunks it touches, held decoded in the file's chunk buffers (loaded
// from the file, or filled, on first touch; a chunk the put covers whole is
// not loaded); buffers leave by being encoded into new pages
// (copy-on-write), so the chunks the last commit names never change.  A get
// (chunk_read.cpp) copies from the buffers, or decodes the stored chunk, or
// fills.
#include <zarvo.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/chunk_box.h"
#include "engine/chunk_io.h"
#include "engine/chunk_slab.h"
#include "engine/extent_store.h"
#include "engine/mpi_chunks.h"
#include "engine/open_file.h"
#include "format/fill_value.h"
#include "format/little_endian.h"

namespace zarvo {
namespace internal {
namespace {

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
                         ValueKind kind, uint64_t record_end) {
  // Counted first: a chunk that leaves during the put (for the file or the
  // codec threads) keeps the records below the count only.  The count
  // itself is the caller's to publish.
  const uint64_t records_before = schema_.numrecs;
  schema_.numrecs = std::max(records_before, record_end);
  const int status = PutIntoChunks(varid, start, count, values, kind);
  schema_.numrecs = records_before;
  return status;
}

int OpenFile::PutIntoChunks(int varid, const long* start, const long* count, const void* values,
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
      // Back to a chunk on its way out: it is placed before it changes.
      if (extent_->encodes().Find(key) != nullptr) {
        int status = PlaceEncoded(0);
        if (status != ZV_NOERR) return status;
      }
      std::vector<unsigned char> loaded;
      bool held = false;
      // A group's process may hold the chunk encoded, newer than the index.
      int reloaded = whole ? ZV_NOERR : ReloadHeldChunk(varid, key.second, grid, &loaded, &held);
      if (reloaded != ZV_NOERR) return reloaded;
      const StoredChunk* stored = storage.chunks.Find(key.second);
      if (held) {
        // loaded holds it
      } else if (slab.CoversChunk(grid)) {
        loaded = buffers.Spare(static_cast<size_t>(grid.chunk_bytes));
      } else if (!whole && stored != nullptr) {
        ChunkCache::Bytes old;
        int status = LoadStored(*io_, extent_->cache(), grid, varid, var.name, key.second, *stored,
                                fill, &old);
        if (status != ZV_NOERR) return status;
        loaded = *old;
      } else {
        loaded = FilledChunk(grid, fill);
      }
      chunk = buffers.Insert(key, std::move(loaded));
    }
    unsigned char* out = chunk->data();
    // A group's process notes what it wrote: another may write the rest.
    HeldChunks* group = held_.get();
    ForEachBoxRun(grid.ndims, slab.extent.data(), slab.count.data(), slab.box_in_slab.data(),
                  grid.lengths.data(), slab.box_in_chunk.data(),
                  [&](uint64_t in, uint64_t at, uint64_t n) {
                    if (group != nullptr) group->NoteWritten(key, at, at + n);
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

}  // namespace internal
}  // namespace zarvo
