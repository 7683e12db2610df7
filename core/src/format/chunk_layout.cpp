// The chunk grid of the extent format's chunked storage kinds (their index
// is chunk_index_codec.cpp's).
#include "format/chunk_layout.h"

#include <zarvo.h>

#include <algorithm>

#include "codec/codec.h"
#include "format/layout.h"
#include "format/types.h"

namespace zarvo {
namespace internal {
namespace {

// Avoids the usual a + b - 1, which could wrap for a large a. Ceil(10, 4) is 2 + 1 = 3 and Ceil(0,
// 4) is 0; b must not be 0.
uint64_t Ceil(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

}  // namespace

int CheckChunkLengths(const Schema& schema, const Variable& var,
                      const std::vector<uint64_t>& lengths) {
  if (var.dims.empty() || lengths.size() != var.dims.size()) return ZV_EINVAL;
  (void)schema;
  uint64_t bytes = static_cast<uint64_t>(TypeLength(var.type));
  for (uint64_t length : lengths) {
    // Dividing the limit by the product so far tests the next factor before it is multiplied in,
    // so bytes stays at or below kMaxChunkBytes and cannot wrap.
    if (length == 0 || length > kMaxChunkBytes / bytes) return ZV_EINVAL;
    bytes *= length;
  }
  return ZV_NOERR;
}

// The lengths must have passed CheckChunkLengths, since each one is a divisor here. The grid
// copies schema.numrecs, so one made before records were added keeps the old shape[0] and
// counts[0].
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
  // With counts[1] = 3 and counts[2] = 4, coordinates (2, 1, 3) give (2 * 3 + 1) * 4 + 3 = 31.
  for (size_t d = 1; d < ndims; ++d) n = n * counts[d] + coords[d];
  return n;
}

void ChunkGrid::Corner(uint64_t number, uint64_t* corner) const {
  // Undoes Number from the innermost dimension out: 31 leaves 3 and 7, then 7 leaves 1 and 2. What
  // remains is the outermost coordinate, which needs no modulus.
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
  // With lengths[0] = 100 and 250 records, a corner at 200 holds 50 records, and one at 300 still
  // counts as 1.
  const uint64_t held = records > corner ? std::min(records - corner, lengths[0]) : 1;
  return held * (chunk_bytes / lengths[0]);
}

bool ChunkGrid::AdmitsDecoded(uint64_t d) const {
  if (!is_record) return d == chunk_bytes;
  const uint64_t slice = chunk_bytes / lengths[0];
  // The lower bound refuses d = 0, which the modulus alone would admit.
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
  // A record of 3000 bytes gives 1048576 / 3000 = 349 records per chunk; one above
  // kDefaultChunkBytes divides to 0 and is raised to 1.
  lengths[0] = std::max<uint64_t>(1, kDefaultChunkBytes / record);
  return lengths;
}

}  // namespace internal
}  // namespace zarvo
