// The chunk index of the extent format's chunked storage kinds, inline in
// the header blob (kind 1) or in leaves of their own (kind 2,
// chunk_leaves.cpp).  Decoding trusts nothing: counts are weighed against
// the bytes left, and every entry must name a chunk that the variable's
// shape admits, in pages below the allocated end.
#include <zarvo.h>

#include "codec/codec.h"
#include "format/chunk_entry.h"
#include "format/layout.h"

namespace zarvo {
namespace internal {
namespace {

constexpr uint64_t kPage = 4096;
constexpr uint64_t kFirstDataPage = 12288;

}  // namespace

bool PagesBelow(uint64_t file, uint64_t space, uint64_t end) {
  return file % kPage == 0 && file >= kFirstDataPage && file <= end && space <= end - file;
}

void PutEntry(ByteWriter* out, uint64_t number, const StoredChunk& c) {
  out->Uint(number, 8);
  out->Uint(c.file, 8);
  out->Uint(c.stored, 4);
  out->Uint(c.check, 4);
}

bool EntryFits(const ChunkGrid& grid, uint64_t total, uint64_t end, bool first, uint64_t previous,
               uint64_t number, const StoredChunk& c, std::vector<uint64_t>* used) {
  const uint64_t space = RoundUp(c.stored, kPage);
  if (number >= total || (!first && number <= previous) || c.stored < 16 ||
      c.stored > grid.chunk_bytes + 16 || !PagesBelow(c.file, space, end))
    return false;
  used->push_back(c.file);
  used->push_back(space);
  return true;
}

bool TakeEntry(ByteReader& in, const ChunkGrid& grid, uint64_t total, uint64_t end, bool first,
               uint64_t previous, uint64_t* number, StoredChunk* c, std::vector<uint64_t>* used) {
  uint64_t file = 0, stored = 0, check = 0;
  if (!in.Uint(8, number) || !in.Uint(8, &file) || !in.Uint(4, &stored) || !in.Uint(4, &check) ||
      stored > UINT32_MAX)
    return false;
  *c = StoredChunk{file, static_cast<uint32_t>(stored), static_cast<uint32_t>(check)};
  return EntryFits(grid, total, end, first, previous, *number, *c, used);
}

void EncodeChunkedStorage(const ChunkedStorage& s, const Schema& schema, const Variable& var,
                          ByteWriter* out) {
  out->Uint(s.chunks.paged() ? kStorageChunkedPaged : kStorageChunked, 4);
  out->Uint(s.lengths.size(), 4);
  for (uint64_t length : s.lengths) out->Uint(length, 8);
  out->Uint(static_cast<uint64_t>(s.codec), 1);
  out->Uint(static_cast<uint64_t>(s.level), 1);
  out->Uint(static_cast<uint64_t>(s.shuffle), 1);
  out->Uint(0, 1);
  if (s.chunks.paged()) {
    EncodeLeafList(s.chunks, out);
    return;
  }
  // A put that failed after some of its chunks were stored may leave chunks
  // past the records the header counts: no reader can reach them, and a
  // reader refuses an index that names them, so they are left out (their
  // pages are lost to this writer).
  uint64_t limit = UINT64_MAX;
  if (CheckChunkLengths(schema, var, s.lengths) == ZV_NOERR)
    limit = MakeChunkGrid(schema, var, s.lengths).Total();
  out->Uint(s.chunks.CountBelow(limit), 4);
  s.chunks.ForEachBelow(limit,
                        [out](uint64_t number, const StoredChunk& c) { PutEntry(out, number, c); });
}

bool DecodeChunkedStorage(ByteReader& in, uint32_t kind, const Schema& schema, size_t var,
                          uint64_t end, LeafSource* leaves, ChunkedStorage* out,
                          std::vector<uint64_t>* used) {
  const Variable& v = schema.vars[var];
  uint32_t ndims = 0;
  if (!in.Uint32(&ndims) || ndims != v.dims.size() || ndims > in.left() / 8) return false;
  ChunkedStorage s;
  s.lengths.resize(ndims);
  for (uint64_t& length : s.lengths)
    if (!in.Uint(8, &length)) return false;
  if (CheckChunkLengths(schema, v, s.lengths) != ZV_NOERR) return false;
  uint64_t codec = 0, level = 0, shuffle = 0, zero = 0;
  if (!in.Uint(1, &codec) || !in.Uint(1, &level) || !in.Uint(1, &shuffle) || !in.Uint(1, &zero))
    return false;
  if (!IsCodecId(static_cast<int>(codec)) || shuffle > 1 || zero != 0 ||
      LevelInEffect(static_cast<Codec>(codec), static_cast<int>(level)) !=
          static_cast<int>(level) ||
      (codec != 0 && level == 0))
    return false;
  s.codec = static_cast<int>(codec);
  s.level = static_cast<int>(level);
  s.shuffle = static_cast<int>(shuffle);
  const ChunkGrid grid = MakeChunkGrid(schema, v, s.lengths);
  if (kind == kStorageChunkedPaged) {
    if (!DecodeLeaves(in, var, grid, end, leaves, &s.chunks, used)) return false;
    *out = std::move(s);
    return true;
  }
  uint32_t n = 0;
  if (!in.Uint32(&n) || n > in.left() / kChunkIndexEntryBytes) return false;
  const uint64_t total = grid.Total();
  uint64_t previous = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t number = 0;
    StoredChunk c;
    if (!TakeEntry(in, grid, total, end, i == 0, previous, &number, &c, used)) return false;
    s.chunks.Append(number, c);
    previous = number;
  }
  *out = std::move(s);
  return true;
}

}  // namespace internal
}  // namespace zarvo
