// chunk_io.h - one chunk of a format-3 variable between its decoded bytes
// and its stored frame: reading checks the frame against the index entry
// (a chunk in reused pages fails here), against the file's size, and the
// frame's own CRC-32C, all before the chunk's decoded size is allocated, so
// a damaged chunk fails with ZV_ECORRUPT, never yields values, and costs no
// more memory than the bytes the file really holds.
//
// Thread safety: distinct threads may call these at once (each keeps its
// own codec scratch).
#ifndef ZARVO_ENGINE_CHUNK_IO_H
#define ZARVO_ENGINE_CHUNK_IO_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/chunk_cache.h"
#include "engine/file_io.h"
#include "format/chunk_layout.h"
#include "format/fill_value.h"

namespace zarvo {
namespace internal {

// Decodes the stored chunk `number` of the variable called `name` into out
// (grid.chunk_bytes bytes; the records the chunk was stored without read as
// `fill`).  ZV_ECORRUPT with a damage note naming the variable and the
// chunk's corner; ZV_EIO; ZV_ENOMEM.
int ReadChunk(const FileIo& io, const ChunkGrid& grid, const std::string& name, uint64_t number,
              const StoredChunk& where, const FillElement& fill, unsigned char* out);

// The same through the file's cache of decoded chunks (filling it), for
// chunk `number` of variable varid.
int LoadStored(const FileIo& io, ChunkCache& cache, const ChunkGrid& grid, int varid,
               const std::string& name, uint64_t number, const StoredChunk& where,
               const FillElement& fill, ChunkCache::Bytes* out);

// Notes on this thread that chunk `number` of the variable is damaged.
void NoteChunkDamage(const ChunkGrid& grid, const std::string& name, uint64_t number);

// Encodes the first `bytes` bytes of the chunk at raw (grid.StoredBytes
// tells how many are worth keeping) as the storage asks into *stored.
int EncodeStoredChunk(const ChunkedStorage& storage, const ChunkGrid& grid,
                      const unsigned char* raw, uint64_t bytes, std::vector<unsigned char>* stored);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_CHUNK_IO_H
