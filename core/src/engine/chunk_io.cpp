#include "engine/chunk_io.h"

#include <zarvo.h>

#include <memory>

#include "codec/chunk_frame.h"
#include "engine/damage_note.h"
#include "format/little_endian.h"

namespace zarvo {
namespace internal {
namespace {

ChunkScratch& ThreadScratch() {
  thread_local ChunkScratch scratch;
  return scratch;
}

}  // namespace

void NoteChunkDamage(const ChunkGrid& grid, const std::string& name, uint64_t number) {
  std::vector<uint64_t> corner(grid.ndims);
  grid.Corner(number, corner.data());
  std::string text = "variable \"" + name + "\": the stored chunk at (";
  for (size_t d = 0; d < grid.ndims; ++d) text += (d > 0 ? ", " : "") + std::to_string(corner[d]);
  NoteDamage(text + ") is damaged");
}

int ReadChunk(const FileIo& io, const ChunkGrid& grid, const std::string& name, uint64_t number,
              const StoredChunk& where, unsigned char* out) {
  // Kept from chunk to chunk: a fresh buffer would be zeroed and faulted in
  // for every chunk read.
  thread_local std::vector<unsigned char> stored;
  if (stored.size() < where.stored) stored.resize(where.stored);
  int status = io.Read(where.file, stored.data(), where.stored);
  if (status != ZV_NOERR) return status;
  // The index's copy of the frame's check value tells a chunk that another
  // chunk's later write replaced (in pages reused since) from the right one.
  if (GetLe(stored.data() + where.stored - 4, 4) != where.check) {
    NoteChunkDamage(grid, name, number);
    return ZV_ECORRUPT;
  }
  status = DecodeChunk(stored.data(), where.stored, out, static_cast<size_t>(grid.chunk_bytes),
                       &ThreadScratch(), nullptr);
  if (status == ZV_ECORRUPT) NoteChunkDamage(grid, name, number);
  return status;
}

int LoadStored(const FileIo& io, ChunkCache& cache, const ChunkGrid& grid, const std::string& name,
               uint64_t number, const StoredChunk& where, ChunkCache::Bytes* out) {
  const ChunkCache::Key key{where.file, where.stored, where.check};
  *out = cache.Find(key);
  if (*out && (*out)->size() == grid.chunk_bytes) return ZV_NOERR;
  auto bytes = std::make_shared<std::vector<unsigned char>>(static_cast<size_t>(grid.chunk_bytes));
  int status = ReadChunk(io, grid, name, number, where, bytes->data());
  if (status != ZV_NOERR) return status;
  cache.Insert(key, bytes);
  *out = std::move(bytes);
  return ZV_NOERR;
}

int EncodeStoredChunk(const ChunkedStorage& storage, const ChunkGrid& grid,
                      const unsigned char* raw, std::vector<unsigned char>* stored) {
  ChunkEncoding e;
  e.codec = static_cast<Codec>(storage.codec);
  e.level = storage.level;
  e.filter = storage.shuffle ? Filter::kShuffle : Filter::kNone;
  e.width = static_cast<int>(grid.element);
  const size_t n = static_cast<size_t>(grid.chunk_bytes);
  stored->resize(StoredChunkBound(e, n));
  size_t written = 0;
  int status = EncodeChunk(e, raw, n, stored->data(), stored->size(), &written, &ThreadScratch());
  if (status == ZV_NOERR) stored->resize(written);
  return status;
}

}  // namespace internal
}  // namespace zarvo
