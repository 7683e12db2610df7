// storage_map.hpp - the extent format's storage map, read and checked after
// docs/format.md section 7.3.
//
// Concept.  The map follows the blob's header part; it names, variable by
// variable, the extents holding the values, then the free ranges.  Every
// field comes from the file: counts are bounded by the bytes left in the
// blob before anything is held, a chunk index kept in leaves is read leaf
// by leaf from the file, and the map is checked whole: extents on
// pages, inside the allocated end, in increasing logical order without
// overlap, within the variable's logical space; free ranges in order and
// no newer than the root; and no two of the blob's pages, extents, stored
// chunks, index leaves and free ranges sharing a page.  A fault is named with the variable and
// extent (or free range) and the file bytes it concerns.
//
// Thread safety: plain functions on caller-owned data.
#ifndef ZVDUMP_STORAGE_MAP_HPP
#define ZVDUMP_STORAGE_MAP_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "file_reader.hpp"
#include "header_body_check.hpp"

namespace zvdump {

// What the root says about where the map may point, and the file that
// chunk index leaves are read from.
struct MapBounds {
  uint64_t generation = 0;
  uint64_t end = 0;  // the allocated end
  uint64_t blob_offset = 0;
  uint64_t blob_space = 0;
  int fd = -1;
  uint64_t file_size = 0;
};

// One index entry of a chunked variable.
struct StoredChunk {
  uint64_t number = 0;  // row-major in the chunk grid
  uint64_t file = 0;    // where the stored chunk begins
  uint32_t stored = 0;  // its length in bytes
  uint32_t check = 0;   // its last 4 bytes, as the index expects them
};

struct VarStorage {
  bool chunked = false;
  uint32_t extents = 0;
  // The extents' lengths (the pages they take), or the stored chunks' bytes.
  uint64_t stored_bytes = 0;
  std::vector<uint64_t> chunk_lengths;  // of a chunked variable, outermost first
  uint64_t chunk_bytes = 0;             // D: a chunk's size uncompressed
  uint8_t codec = 0;                    // 0 none, 1 zstd, 2 lz4, 3 deflate
  uint8_t level = 0;
  bool shuffle = false;
  // A chunk index kept in leaves of its own pages rather than in the blob.
  bool paged = false;
  uint32_t span = 0;    // chunk numbers per leaf
  uint32_t leaves = 0;  // leaves named
  std::vector<StoredChunk> chunks;
};

// `reader` stands at the map and ends at the blob's end.  On success
// `storage` holds one entry per variable of `schema`.
bool read_storage_map(FileReader& reader, const HeaderSummary& schema, const MapBounds& bounds,
                      std::vector<VarStorage>& storage, std::string& problem);

}  // namespace zvdump

#endif  // ZVDUMP_STORAGE_MAP_HPP
