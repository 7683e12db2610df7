// chunk_index.hpp - a chunked variable's entry in the extent format's
// storage map (docs/format.md 7.3 and 7.6), and the chunk grid it implies.
//
// Concept.  After the storage kind comes the chunk shape, the codec, level
// and shuffle flag, and the index of stored chunks.  Every field comes from
// the file: the entry count is bounded by the bytes left in the blob before
// anything is held, the shape must give a chunk of at most 256 MiB, and
// each entry must number a chunk inside the grid (with the schema's record
// count) and name whole pages below the allocated end.  The index is
// either inline (storage kind 1) or in leaves of its own pages (kind 2,
// chunk_leaves.hpp); its entries obey the same rules either way.  The pages
// each stored chunk takes are claimed for the map's overlap check.
//
// Thread safety: plain functions on caller-owned data.
#ifndef ZVDUMP_CHUNK_INDEX_HPP
#define ZVDUMP_CHUNK_INDEX_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "file_reader.hpp"
#include "header_body_check.hpp"
#include "storage_map.hpp"

namespace zvdump {

// A run of pages some part of the map claims, and who claims it.
struct PageClaim {
  uint64_t offset;
  uint64_t length;
  std::string owner;
};

constexpr uint64_t kMaxChunkBytes = uint64_t(256) << 20;

// `in` stands just after variable `v`'s storage `kind` (1 or 2).  A kind-2
// index's leaves are read from `bounds.fd`, and their pages taken from
// `leaf_budget`, the bytes of the file that the blob's leaves may still
// take.  false with `fault` saying what is wrong (without the map
// position, which the caller adds).
bool read_chunk_index(FileReader& in, uint32_t kind, const HeaderSummary& schema, uint32_t v,
                      const MapBounds& bounds, uint64_t& leaf_budget, VarStorage& storage,
                      std::vector<PageClaim>& claims, std::string& fault);

// Checks index entry `chunk`, named `entry` in a fault, and appends it to
// `storage` (its bytes counted, its pages claimed): its number must be in
// [first, limit) (`range` says in words what that is) and above the
// entries before it, its stored length fit `storage.chunk_bytes`, its
// pages lie below the allocated end.
bool take_chunk_entry(const StoredChunk& chunk, const std::string& entry, uint64_t first,
                      uint64_t limit, const std::string& range, const MapBounds& bounds,
                      VarStorage& storage, std::vector<PageClaim>& claims, std::string& fault);

// The number of chunks along each dimension of variable `var` with chunk
// `lengths` (the record dimension at the schema's record count).
std::vector<uint64_t> chunk_grid(const HeaderSummary& schema, const HeaderSummary::Var& var,
                                 const std::vector<uint64_t>& lengths);

// The first value index of chunk `number` along each dimension.
std::vector<uint64_t> chunk_corner(uint64_t number, const std::vector<uint64_t>& grid,
                                   const std::vector<uint64_t>& lengths);

// "[a, b, c]".
std::string index_text(const std::vector<uint64_t>& values);

}  // namespace zvdump

#endif  // ZVDUMP_CHUNK_INDEX_HPP
