#include "engine/chunk_io.h"

#include <zarvo.h>

#include <memory>

#include "codec/chunk_frame.h"
#include "engine/damage_note.h"
#include "format/fill_value.h"
#include "format/little_endian.h"

namespace zarvo {
namespace internal {
namespace {

// A thread's buffer for stored chunks up to this size stays for the next
// one; a larger one is given back, so that one read of huge chunks does not
// leave every codec thread holding as much for good.
constexpr size_t kKeptFilterBytes = size_t{4} << 20;

ChunkScratch& ThreadScratch() {
  thread_local ChunkScratch scratch;
  return scratch;
}

void TrimThreadScratch() { TrimChunkScratch(&ThreadScratch()); }

// Reads the frame of the stored chunk and checks all of it against the
// index entry and the grid before the caller allocates the chunk's decoded
// size: an entry that the file cannot hold, or a frame that is not this
// chunk's, must cost no more memory than the file's own bytes.
int ReadCheckedFrame(const FileIo& io, const ChunkGrid& grid, const StoredChunk& where,
                     std::vector<unsigned char>* stored, ChunkHeader* header) {
  bool within = false;
  int status = io.Holds(where.file, where.stored, &within);
  if (status != ZV_NOERR) return status;
  if (!within || where.stored < kChunkFrameBytes) return ZV_ECORRUPT;
  stored->resize(where.stored);
  status = io.Read(where.file, stored->data(), stored->size());
  if (status != ZV_NOERR) return status;
  // The index's copy of the frame's check value tells a chunk that another
  // chunk's later write replaced (in pages reused since) from the right one.
  if (GetLe(stored->data() + stored->size() - 4, 4) != where.check) return ZV_ECORRUPT;
  // A record variable's chunk may hold fewer records than it has room for.
  size_t decoded = 0;
  status = StoredChunkLength(stored->data(), stored->size(), &decoded);
  if (status != ZV_NOERR || !grid.AdmitsDecoded(decoded)) return ZV_ECORRUPT;
  return CheckChunkFrame(stored->data(), stored->size(), decoded, header);
}

// Decodes a checked frame into out (grid.chunk_bytes bytes); a damaged one
// gets its note here.  The records a chunk was stored without were never
// written: they read as fill.
int DecodeFrame(const ChunkGrid& grid, const std::string& name, uint64_t number,
                const std::vector<unsigned char>& stored, const ChunkHeader& header,
                const FillElement& fill, unsigned char* out) {
  const int status = DecodeCheckedChunk(stored.data(), header, out, &ThreadScratch());
  TrimThreadScratch();
  if (status == ZV_ECORRUPT) NoteChunkDamage(grid, name, number);
  if (status == ZV_NOERR)
    RepeatElement(fill, 0, out + header.decompressed,
                  static_cast<size_t>(grid.chunk_bytes) - header.decompressed);
  return status;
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
              const StoredChunk& where, const FillElement& fill, unsigned char* out) {
  // Kept from chunk to chunk: a fresh buffer would be zeroed and faulted in
  // for every chunk read (and given back when a huge chunk grew it).
  thread_local std::vector<unsigned char> stored;
  ChunkHeader header;
  int status = ReadCheckedFrame(io, grid, where, &stored, &header);
  if (status == ZV_NOERR)
    status = DecodeFrame(grid, name, number, stored, header, fill, out);
  else if (status == ZV_ECORRUPT)
    NoteChunkDamage(grid, name, number);
  if (stored.capacity() > kKeptFilterBytes) std::vector<unsigned char>().swap(stored);
  return status;
}

int LoadStored(const FileIo& io, ChunkCache& cache, const ChunkGrid& grid, int varid,
               const std::string& name, uint64_t number, const StoredChunk& where,
               const FillElement& fill, ChunkCache::Bytes* out) {
  const ChunkCache::Key key{varid, where.file, where.stored, where.check};
  *out = cache.Find(key);
  if (*out && (*out)->size() == grid.chunk_bytes) return ZV_NOERR;
  out->reset();  // an entry of another size is no answer, even on failure
  std::vector<unsigned char> stored;
  ChunkHeader header;
  int status = ReadCheckedFrame(io, grid, where, &stored, &header);
  if (status == ZV_ECORRUPT) NoteChunkDamage(grid, name, number);
  if (status != ZV_NOERR) return status;
  auto bytes = std::make_shared<std::vector<unsigned char>>(static_cast<size_t>(grid.chunk_bytes));
  status = DecodeFrame(grid, name, number, stored, header, fill, bytes->data());
  if (status != ZV_NOERR) return status;
  cache.Insert(key, bytes);
  *out = std::move(bytes);
  return ZV_NOERR;
}

int EncodeStoredChunk(const ChunkedStorage& storage, const ChunkGrid& grid,
                      const unsigned char* raw, uint64_t bytes,
                      std::vector<unsigned char>* stored) {
  ChunkEncoding e;
  e.codec = static_cast<Codec>(storage.codec);
  e.level = storage.level;
  e.filter = storage.shuffle ? Filter::kShuffle : Filter::kNone;
  e.width = static_cast<int>(grid.element);
  const size_t n = static_cast<size_t>(bytes);
  stored->resize(StoredChunkBound(e, n));
  size_t written = 0;
  int status = EncodeChunk(e, raw, n, stored->data(), stored->size(), &written, &ThreadScratch());
  TrimThreadScratch();
  if (status == ZV_NOERR) stored->resize(written);
  return status;
}

}  // namespace internal
}  // namespace zarvo
