// Appending to chunked record variables, the way most files grow: a put of
// whole records (every value of each record it names) goes straight into
// the chunk buffers it falls in, with none of the general chunked put's
// per-put bookkeeping.  A chunk that appending completes leaves at once:
// framed and written where it lies when it needs no codec, otherwise handed
// to the pool to encode while the puts go on.
#include <zarvo.h>

#include <algorithm>
#include <cstring>

#include "codec/chunk_frame.h"
#include "engine/extent_store.h"
#include "engine/open_file.h"
#include "format/extent_layout.h"
#include "format/fill_value.h"
#include "format/layout.h"
#include "format/little_endian.h"
#include "format/types.h"

namespace zarvo {
namespace internal {
namespace {

void CopyValues(unsigned char* to, const void* values, uint64_t first, uint64_t n, size_t width,
                ValueKind kind) {
  if (kind == ValueKind::kLongToInt) {
    const long* longs = static_cast<const long*>(values) + first;
    for (uint64_t i = 0; i < n; ++i) PutLe(to + 4 * i, static_cast<uint32_t>(longs[i]), 4);
    return;
  }
  std::memcpy(to, static_cast<const unsigned char*>(values) + first * width,
              static_cast<size_t>(n * width));
  if (!kHostIsLittleEndian) SwapElements(to, static_cast<size_t>(n), static_cast<int>(width));
}

}  // namespace

int OpenFile::AppendRecords(int varid, const long* start, const long* count, const void* values,
                            ValueKind kind, bool* handled) {
  *handled = false;
  // A group's process may hold chunks encoded that a put must merge into.
  if (collective_) return ZV_NOERR;
  const Variable& var = schema_.vars[static_cast<size_t>(varid)];
  const ChunkedStorage& storage = *extent_->ChunkingOf(varid);
  const size_t ndims = var.dims.size();
  if (ndims == 0 || schema_.dims[static_cast<size_t>(var.dims[0])].size != 0) return ZV_NOERR;
  // Whole records only, in chunks that hold whole records: then the records
  // of a chunk are one run in the chunk and one in the caller's values.
  const size_t width = static_cast<size_t>(TypeLength(var.type));
  uint64_t record_values = 1;
  for (size_t d = 1; d < ndims; ++d) {
    const uint64_t size = schema_.dims[static_cast<size_t>(var.dims[d])].size;
    if (storage.lengths[d] != size || start[d] != 0 || static_cast<uint64_t>(count[d]) != size)
      return ZV_NOERR;
    record_values *= size;
  }
  if (record_values == 0) return ZV_NOERR;
  const uint64_t per_chunk = storage.lengths[0];
  const uint64_t first = static_cast<uint64_t>(start[0]);
  const uint64_t end = first + static_cast<uint64_t>(count[0]);
  const size_t record_bytes = static_cast<size_t>(record_values * width);
  const size_t chunk_bytes = static_cast<size_t>(per_chunk) * record_bytes;
  ChunkBuffers& buffers = extent_->buffers();
  // A stored chunk the put covers only in part must be loaded and merged:
  // the general put does that, for the whole put, before anything changes.
  // So must a chunk on its way out to the codec threads: the general put
  // places it first.
  for (uint64_t c = first / per_chunk; c * per_chunk < end; ++c) {
    const bool whole = first <= c * per_chunk && end >= (c + 1) * per_chunk;
    if (extent_->encodes().Find({varid, c}) != nullptr) return ZV_NOERR;
    if (!whole && buffers.Touch({varid, c}) == nullptr && storage.chunks.Find(c) != nullptr)
      return ZV_NOERR;
  }
  *handled = true;
  FillElement fill;
  bool fill_built = false;
  for (uint64_t c = first / per_chunk; c * per_chunk < end; ++c) {
    const ChunkBuffers::Key key{varid, c};
    const uint64_t corner = c * per_chunk;
    const uint64_t lo = std::max(first, corner), hi = std::min(end, corner + per_chunk);
    std::vector<unsigned char>* chunk = buffers.Touch(key);
    if (chunk == nullptr) {
      // Records of the chunk that nobody wrote read as fill; those this put
      // writes are not filled first.
      std::vector<unsigned char> fresh = buffers.Spare(chunk_bytes);
      if (!fill_built) fill = VariableFill(var);
      fill_built = true;
      const size_t before = static_cast<size_t>(lo - corner) * record_bytes;
      const size_t after = static_cast<size_t>(hi - corner) * record_bytes;
      RepeatElement(fill, 0, fresh.data(), before);
      RepeatElement(fill, 0, fresh.data() + after, chunk_bytes - after);
      chunk = buffers.Insert(key, std::move(fresh));
    }
    CopyValues(chunk->data() + (lo - corner) * record_bytes, values, (lo - first) * record_values,
               (hi - lo) * record_values, width, kind);
    int status = hi == corner + per_chunk ? ChunkCompleted(key) : ZV_NOERR;
    if (status == ZV_NOERR && buffers.Over()) status = EvictChunks();
    if (status != ZV_NOERR) return status;
  }
  return ZV_NOERR;
}

int OpenFile::ChunkCompleted(const ChunkBuffers::Key& key) {
  const ChunkedStorage& storage = *extent_->ChunkingOf(key.first);
  // A group places chunks together at its commit (mpi_chunks.cpp); a codec
  // encodes on the pool while the puts go on (chunk_flush.cpp).
  if (storage.codec == 0 && !collective_) return StoreRawChunk(key);
  return StartStoring(key);
}

int OpenFile::StoreRawChunk(const ChunkBuffers::Key& key) {
  ChunkBuffers& buffers = extent_->buffers();
  const std::vector<unsigned char>* raw = buffers.Find(key);
  if (raw == nullptr) return ZV_NOERR;
  ChunkedStorage& storage = extent_->Chunking(key.first);
  const ChunkGrid grid =
      MakeChunkGrid(schema_, schema_.vars[static_cast<size_t>(key.first)], storage.lengths);
  // Complete along the record dimension (the put counted its records
  // first): every byte is kept, and no cache entry is made for it, as for
  // any chunk that appending completed (chunk_flush.cpp).
  const size_t n = static_cast<size_t>(grid.StoredBytes(key.second, schema_.numrecs));
  unsigned char header[kChunkHeaderBytes], check[4];
  const uint32_t crc = FrameRawChunk(static_cast<int>(grid.element), raw->data(), n, header);
  PutLe(check, crc, 4);
  const uint64_t stored = kChunkFrameBytes + n;
  const uint64_t space = RoundUp(stored, kExtentPage);
  const uint64_t at = extent_->AllocatePages(space);
  header_changed_ = true;  // the allocated end moved
  extent_->ChunkWritten();
  // Three writes, the large one straight from the buffer: small ones gather
  // in the file's write buffer.
  int status = io_->Write(at, header, sizeof header);
  if (status == ZV_NOERR) status = io_->Write(at + kChunkHeaderBytes, raw->data(), n);
  if (status == ZV_NOERR) status = io_->Write(at + kChunkHeaderBytes + n, check, sizeof check);
  if (status != ZV_NOERR) {
    extent_->Retire(at, space);
    return status;  // the chunk stays held, and leaves with a later flush
  }
  extent_->SetChunk(key.first, key.second, StoredChunk{at, static_cast<uint32_t>(stored), crc});
  buffers.Recycle(buffers.Take(key));
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
