// storage_map.hpp - the extent format's storage map, read and checked after
// docs/format.md section 7.3.
//
// Concept.  The map follows the blob's header part; it names, variable by
// variable, the extents holding the values (or, for a chunked variable, its
// chunk layout and the pages of each stored chunk), then the free ranges.  Every
// field comes from the file: counts are bounded by the bytes left in the
// blob before anything is held, and the map is checked whole: extents on
// pages, inside the allocated end, in increasing logical order without
// overlap, within the variable's logical space; free ranges in order and
// no newer than the root; and no two of the blob's pages, extents and free
// ranges sharing a page.  A fault is named with the variable and extent (or
// free range) and the file bytes it concerns.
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

// What the root says about where the map may point.
struct MapBounds {
  uint64_t generation = 0;
  uint64_t end = 0;  // the allocated end
  uint64_t blob_offset = 0;
  uint64_t blob_space = 0;
};

struct VarStorage {
  bool chunked = false;       // stored chunks instead of extents
  uint32_t extents = 0;       // extents, or stored chunks
  uint64_t stored_bytes = 0;  // the pages they take
};

// `reader` stands at the map and ends at the blob's end.  On success
// `storage` holds one entry per variable of `schema`.
bool read_storage_map(FileReader& reader, const HeaderSummary& schema, const MapBounds& bounds,
                      std::vector<VarStorage>& storage, std::string& problem);

}  // namespace zvdump

#endif  // ZVDUMP_STORAGE_MAP_HPP
