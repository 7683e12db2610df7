// The chunk grid and the chunk index of the extent format's chunked
// storage kind.  Decoding trusts nothing: the count of entries is weighed
// against the bytes left, and every entry must name a chunk that the
// variable's shape admits, in pages below the allocated end.
#include "format/chunk_layout.h"

#include <zarvo.h>

#include <algorithm>
#include <iterator>

#include "codec/codec.h"
#include "format/layout.h"
#include "format/types.h"

namespace zarvo {
namespace internal {
namespace {

constexpr uint64_t kPage = 4096;
constexpr uint64_t kFirstDataPage = 12288;

uint64_t Ceil(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

}  // namespace

int CheckChunkLengths(const Schema& schema, const Variable& var,
                      const std::vector<uint64_t>& lengths) {
  if (var.dims.empty() || lengths.size() != var.dims.size()) return ZV_EINVAL;
  (void)schema;
  uint64_t bytes = static_cast<uint64_t>(TypeLength(var.type));
  for (uint64_t length : lengths) {
    if (length == 0 || length > kMaxChunkBytes / bytes) return ZV_EINVAL;
    bytes *= length;
  }
  return ZV_NOERR;
}

ChunkGrid MakeChunkGrid(const Schema& schema, const Variable& var,
                        const std::vector<uint64_t>& lengths) {
  ChunkGrid g;
  g.ndims = var.dims.size();
  g.element = static_cast<uint64_t>(TypeLength(var.type));
  g.lengths = lengths;
  g.shape.resize(g.ndims);
  g.counts.resize(g.ndims);
  g.chunk_values = 1;
  for (size_t d = 0; d < g.ndims; ++d) {
    const uint64_t size = schema.dims[static_cast<size_t>(var.dims[d])].size;
    if (d == 0 && size == 0) g.is_record = true;
    g.shape[d] = d == 0 && g.is_record ? schema.numrecs : size;
    g.counts[d] = Ceil(g.shape[d], lengths[d]);
    g.chunk_values *= lengths[d];
  }
  g.chunk_bytes = g.chunk_values * g.element;
  return g;
}

uint64_t ChunkGrid::Number(const uint64_t* coords) const {
  // Dimensions after the first have at least one chunk (they are fixed and
  // not empty), so the outermost coordinate may grow without bound.
  uint64_t n = coords[0];
  for (size_t d = 1; d < ndims; ++d) n = n * counts[d] + coords[d];
  return n;
}

void ChunkGrid::Corner(uint64_t number, uint64_t* corner) const {
  for (size_t d = ndims; d-- > 1;) {
    corner[d] = number % counts[d] * lengths[d];
    number /= counts[d];
  }
  corner[0] = number * lengths[0];
}

uint64_t ChunkGrid::Total() const {
  uint64_t n = 1;
  for (uint64_t c : counts) n *= c;
  return n;
}

uint64_t ChunkGrid::StoredBytes(uint64_t number, uint64_t records) const {
  if (!is_record) return chunk_bytes;
  uint64_t per_record_row = 1;  // chunks that share one first coordinate
  for (size_t d = 1; d < ndims; ++d) per_record_row *= counts[d];
  const uint64_t corner = number / per_record_row * lengths[0];
  const uint64_t held = records > corner ? std::min(records - corner, lengths[0]) : 1;
  return held * (chunk_bytes / lengths[0]);
}

bool ChunkGrid::AdmitsDecoded(uint64_t d) const {
  if (!is_record) return d == chunk_bytes;
  const uint64_t slice = chunk_bytes / lengths[0];
  return d >= slice && d <= chunk_bytes && d % slice == 0;
}

std::vector<uint64_t> DefaultChunkLengths(const Schema& schema, const Variable& var) {
  if (var.dims.empty() || schema.dims[static_cast<size_t>(var.dims[0])].size != 0) return {};
  std::vector<uint64_t> lengths{1};
  uint64_t record = static_cast<uint64_t>(TypeLength(var.type));
  for (size_t d = 1; d < var.dims.size(); ++d) {
    const uint64_t size = schema.dims[static_cast<size_t>(var.dims[d])].size;
    if (size > kMaxChunkBytes / record) return {};
    record *= size;
    lengths.push_back(size);
  }
  lengths[0] = std::max<uint64_t>(1, kDefaultChunkBytes / record);
  return lengths;
}

void EncodeChunkedStorage(const ChunkedStorage& s, const Schema& schema, const Variable& var,
                          ByteWriter* out) {
  out->Uint(s.lengths.size(), 4);
  for (uint64_t length : s.lengths) out->Uint(length, 8);
  out->Uint(static_cast<uint64_t>(s.codec), 1);
  out->Uint(static_cast<uint64_t>(s.level), 1);
  out->Uint(static_cast<uint64_t>(s.shuffle), 1);
  out->Uint(0, 1);
  // A put that failed after some of its chunks were stored may leave chunks
  // past the records the header counts: no reader can reach them, and a
  // reader refuses an index that names them, so they are left out (their
  // pages are lost to this writer).
  auto end = s.chunks.end();
  if (CheckChunkLengths(schema, var, s.lengths) == ZV_NOERR)
    end = s.chunks.lower_bound(MakeChunkGrid(schema, var, s.lengths).Total());
  out->Uint(static_cast<uint64_t>(std::distance(s.chunks.begin(), end)), 4);
  for (auto it = s.chunks.begin(); it != end; ++it) {
    out->Uint(it->first, 8);
    out->Uint(it->second.file, 8);
    out->Uint(it->second.stored, 4);
    out->Uint(it->second.check, 4);
  }
}

bool DecodeChunkedStorage(ByteReader& in, const Schema& schema, const Variable& var, uint64_t end,
                          ChunkedStorage* out, std::vector<uint64_t>* used) {
  uint32_t ndims = 0;
  if (!in.Uint32(&ndims) || ndims != var.dims.size() || ndims > in.left() / 8) return false;
  ChunkedStorage s;
  s.lengths.resize(ndims);
  for (uint64_t& length : s.lengths)
    if (!in.Uint(8, &length)) return false;
  if (CheckChunkLengths(schema, var, s.lengths) != ZV_NOERR) return false;
  uint64_t codec = 0, level = 0, shuffle = 0, zero = 0;
  uint32_t n = 0;
  if (!in.Uint(1, &codec) || !in.Uint(1, &level) || !in.Uint(1, &shuffle) || !in.Uint(1, &zero) ||
      !in.Uint32(&n))
    return false;
  if (!IsCodecId(static_cast<int>(codec)) || shuffle > 1 || zero != 0 ||
      LevelInEffect(static_cast<Codec>(codec), static_cast<int>(level)) !=
          static_cast<int>(level) ||
      (codec != 0 && level == 0) || n > in.left() / kChunkIndexEntryBytes)
    return false;
  s.codec = static_cast<int>(codec);
  s.level = static_cast<int>(level);
  s.shuffle = static_cast<int>(shuffle);
  const ChunkGrid grid = MakeChunkGrid(schema, var, s.lengths);
  const uint64_t total = grid.Total();
  uint64_t previous = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t number = 0, file = 0, stored = 0, check = 0;
    if (!in.Uint(8, &number) || !in.Uint(8, &file) || !in.Uint(4, &stored) || !in.Uint(4, &check))
      return false;
    const uint64_t space = RoundUp(stored, kPage);
    if (number >= total || (i > 0 && number <= previous) || stored < 16 ||
        stored > grid.chunk_bytes + 16 || file % kPage != 0 || file < kFirstDataPage ||
        file > end || space > end - file)
      return false;
    previous = number;
    s.chunks.emplace_hint(
        s.chunks.end(), number,
        StoredChunk{file, static_cast<uint32_t>(stored), static_cast<uint32_t>(check)});
    used->push_back(file);
    used->push_back(space);
  }
  *out = std::move(s);
  return true;
}

}  // namespace internal
}  // namespace zarvo
