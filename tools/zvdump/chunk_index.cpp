// chunk_index.cpp - reading and checking a chunked variable's index.
#include "chunk_index.hpp"

#include <limits>

#include "chunk_leaves.hpp"

namespace zvdump {
namespace {

// Parses the part of a storage map that describes one chunked variable and converts between chunk
// numbers and positions in the variable. read_chunk_index reads the chunk shape, the codec and
// then the entries, checking each value before a later step relies on it. take_chunk_entry admits
// one entry at a time, adding it to the variable's storage and its pages to the list of claims.
// The first fault ends the reading with false and a message, and what was stored up to then
// remains.
constexpr uint64_t kPage = 4096;
// The lowest file offset a chunk may have, three pages in.
constexpr uint64_t kFirstPage = 12288;
// One entry is the chunk number and file offset of 8 bytes each, then the stored length and check
// value of 4 each.
constexpr uint64_t kEntryBytes = 24;

uint64_t saturating_product(uint64_t a, uint64_t b) {
  // Dividing first finds the overflow without causing it, and the test for 0 keeps the division
  // valid.
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
    return std::numeric_limits<uint64_t>::max();
  return a * b;
}

// The level range of each codec; none takes only 0.
bool valid_level(uint8_t codec, uint8_t level) {
  switch (codec) {
    case 0:
      return level == 0;
    case 1:
      return level >= 1 && level <= 22;
    case 2:
      return level >= 1 && level <= 12;
    case 3:
      return level >= 1 && level <= 9;
    default:
      return false;
  }
}

}  // namespace

// Counts the chunks along each dimension, a partial one at the end included: size 10 with length 4
// gives 2 + 1 = 3. The lengths must not be 0, which read_chunk_index ensures before its call.
std::vector<uint64_t> chunk_grid(const HeaderSummary& schema, const HeaderSummary::Var& var,
                                 const std::vector<uint64_t>& lengths) {
  std::vector<uint64_t> grid;
  for (size_t d = 0; d < var.dims.size() && d < lengths.size(); ++d) {
    uint64_t size = schema.dim_sizes[var.dims[d]];
    if (size == 0) size = schema.numrecs;  // the record dimension
    grid.push_back(size / lengths[d] + (size % lengths[d] != 0));
  }
  return grid;
}

// Chunk numbers run with the last dimension fastest, so the loop peels off the last dimension
// first. With grid 3 by 5 and lengths 4 by 10, number 7 gives 7 % 5 = 2, hence 20, then 7 / 5 = 1,
// hence 4: the corner is [4, 20].
std::vector<uint64_t> chunk_corner(uint64_t number, const std::vector<uint64_t>& grid,
                                   const std::vector<uint64_t>& lengths) {
  std::vector<uint64_t> corner(grid.size(), 0);
  for (size_t d = grid.size(); d-- > 0;) {
    // The first dimension takes all that is left without a remainder, so a number beyond the grid
    // shows as a corner beyond it instead of wrapping round.
    uint64_t along = d == 0 || grid[d] == 0 ? number : number % grid[d];
    corner[d] = along * lengths[d];
    if (grid[d] != 0) number /= grid[d];
  }
  return corner;
}

std::string index_text(const std::vector<uint64_t>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
  return text + "]";
}

// Tests one entry completely before changing anything, so a refused entry leaves storage and
// claims as they were. The range first to limit excludes the limit itself.
bool take_chunk_entry(const StoredChunk& chunk, const std::string& entry, uint64_t first,
                      uint64_t limit, const std::string& range, const MapBounds& bounds,
                      VarStorage& storage, std::vector<PageClaim>& claims, std::string& fault) {
  // Numbers must rise strictly, which also rules out duplicates. The comparison is with the last
  // chunk taken for the variable, whichever call added it.
  if (chunk.number < first || chunk.number >= limit ||
      (!storage.chunks.empty() && chunk.number <= storage.chunks.back().number))
    return fault = entry + ": chunk number " + std::to_string(chunk.number) +
                   " is out of order or outside " + range,
           false;
  // The 16 bytes are the frame around the payload, so a stored chunk may be at most that much
  // longer than its values.
  if (chunk.stored < 16 || chunk.stored > storage.chunk_bytes + 16)
    return fault = entry + ": stored length " + std::to_string(chunk.stored) + " not valid", false;
  // Rounds up to whole pages in 64 bits: 5000 stored bytes occupy 8192. The claim below covers
  // these pages, not just the bytes used.
  uint64_t pages = (uint64_t(chunk.stored) + kPage - 1) / kPage * kPage;
  // The length is compared with the end before it is subtracted from it, so the last test cannot
  // wrap.
  if (chunk.file % kPage || chunk.file < kFirstPage || pages > bounds.end ||
      chunk.file > bounds.end - pages)
    return fault = entry + " (file offset " + std::to_string(chunk.file) + ", " +
                   std::to_string(chunk.stored) + " bytes) lies outside the allocated pages",
           false;
  storage.stored_bytes += chunk.stored;
  claims.push_back({chunk.file, pages, entry});
  storage.chunks.push_back(chunk);
  return true;
}

bool read_chunk_index(FileReader& in, uint32_t kind, const HeaderSummary& schema, uint32_t v,
                      const MapBounds& bounds, uint64_t& leaf_budget, VarStorage& storage,
                      std::vector<PageClaim>& claims, std::string& fault) {
  const HeaderSummary::Var& var = schema.vars[v];
  std::string who = "variable '" + var.name + "'";
  uint32_t ndims = 0;
  if (!in.u32(ndims)) return fault = who + ": the blob ends inside its chunk shape", false;
  if (ndims == 0 || ndims != var.dims.size())
    return fault = who + ": chunk shape of " + std::to_string(ndims) + " dimensions for " +
                   std::to_string(var.dims.size()),
           false;
  storage.chunked = true;
  // Grows from one element to the whole chunk: 4-byte values in chunks of 4 by 10 go from 4 to 16
  // to 160.
  storage.chunk_bytes = element_length(var.type);
  for (uint32_t d = 0; d < ndims; ++d) {
    uint64_t length = 0;
    if (!in.u64(length)) return fault = who + ": the blob ends inside its chunk shape", false;
    if (length == 0) return fault = who + ": a chunk length of 0", false;
    storage.chunk_lengths.push_back(length);
    // Saturating keeps a product of huge lengths from wrapping to a small number that would pass
    // the size limit below.
    storage.chunk_bytes = saturating_product(storage.chunk_bytes, length);
  }
  if (storage.chunk_bytes > kMaxChunkBytes)
    return fault =
               who + ": chunks of " + std::to_string(storage.chunk_bytes) + " bytes pass 256 MiB",
           false;
  unsigned char codec[4];
  if (!in.read(codec, 4)) return fault = who + ": the blob ends inside its codec", false;
  // The four bytes are codec, level, shuffle flag and one that must be 0; the level is judged by
  // its codec's own range.
  if (!valid_level(codec[0], codec[1]) || codec[2] > 1 || codec[3] != 0)
    return fault = who + ": codec " + std::to_string(codec[0]) + " level " +
                   std::to_string(codec[1]) + " shuffle " + std::to_string(codec[2]) + " not valid",
           false;
  storage.codec = codec[0];
  storage.level = codec[1];
  storage.shuffle = codec[2] == 1;
  std::vector<uint64_t> grid = chunk_grid(schema, var, storage.chunk_lengths);
  uint64_t chunks_in_grid = 1;
  for (uint64_t along : grid) chunks_in_grid = saturating_product(chunks_in_grid, along);
  // Kind 2 keeps its entries in leaves, read elsewhere; for other kinds the entries follow here in
  // the blob.
  if (kind == 2)
    return read_chunk_leaves(in, who, chunks_in_grid, bounds, leaf_budget, storage, claims, fault);
  uint32_t nchunks = 0;
  if (!in.u32(nchunks)) return fault = who + ": the blob ends inside its chunk count", false;
  // Holding the count against the bytes left comes before the reserve, so a count the blob cannot
  // back does not lead to a huge allocation. The product is formed in 64 bits, where it cannot
  // overflow.
  if (uint64_t(nchunks) * kEntryBytes > in.limit() - in.position())
    return fault = who + ": the blob ends inside its chunk index", false;
  const std::string range = "the grid of " + std::to_string(chunks_in_grid);
  storage.chunks.reserve(nchunks);
  for (uint32_t k = 0; k < nchunks; ++k) {
    StoredChunk chunk;
    if (!in.u64(chunk.number) || !in.u64(chunk.file) || !in.u32(chunk.stored) ||
        !in.u32(chunk.check))
      return fault = who + ": the blob ends inside its chunk index", false;
    // The entries of this list may name any chunk of the grid, so the permitted range starts at 0
    // and ends at the grid's size.
    if (!take_chunk_entry(chunk, who + " chunk entry " + std::to_string(k), 0, chunks_in_grid,
                          range, bounds, storage, claims, fault))
      return false;
  }
  return true;
}

}  // namespace zvdump
