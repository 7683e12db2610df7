// storage_outline.hpp - zvdump --storage: how each variable's values are
// stored.
//
// Concept.  The classic formats store every variable contiguously, all its
// values in place.  The extent format stores a variable either in extents
// or in chunks, compressed or not, named by the storage map of the current
// root's blob; the library has no inquiry for the stored sizes, so the map
// is read here, with the checks of --check (root_check), from the valid
// root with the larger generation.  Stored bytes are the pages extents take
// or the bytes of the stored chunks; the ratio is stored over raw bytes
// (the values' own size), so below 1 is a saving.
//
// Thread safety: plain functions; reads the file with pread.
#ifndef ZVDUMP_STORAGE_OUTLINE_HPP
#define ZVDUMP_STORAGE_OUTLINE_HPP

#include <cstdint>
#include <string>
#include <vector>

namespace zvdump {

struct StorageInfo {
  bool extents = false;  // extent format; false: a classic format
  bool chunked = false;
  uint32_t extent_count = 0;
  uint64_t stored_bytes = 0;
  uint64_t raw_bytes = 0;
  std::vector<uint64_t> chunk_lengths;
  uint64_t chunk_count = 0;  // chunks stored
  bool paged = false;        // the chunk index lies in leaves of its own pages
  uint32_t leaves = 0;
  int codec = 0;  // 0 none, 1 zstd, 2 lz4, 3 deflate
  int level = 0;
  bool shuffle = false;
};

// One entry per variable (in id order) of the file at `path`, in `format`
// (1, 2 or 3), whose values take `raw_bytes` (one per variable).  false with
// `error` when the file's storage map cannot be read or disagrees with the
// variables the library reported.
bool read_storage(const std::string& path, int format, const std::vector<uint64_t>& raw_bytes,
                  std::vector<StorageInfo>& storage, std::string& error);

// "none", "zstd", "lz4", "deflate".
const char* codec_name(int codec);

// stored / raw with three significant digits ("0.303", "256"); "" without
// raw bytes.
std::string ratio_text(const StorageInfo& info);

// "contiguous, stored B bytes of R raw (ratio X)", "contiguous in N
// extents, ...", or "chunked L x L, CODEC level N[, shuffle], N chunks[,
// index in N leaves], ...".
std::string storage_text(const StorageInfo& info);

}  // namespace zvdump

#endif  // ZVDUMP_STORAGE_OUTLINE_HPP
