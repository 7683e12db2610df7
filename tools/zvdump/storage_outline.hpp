// storage_outline.hpp - zvdump --storage: how each variable's values are
// stored.
//
// Concept.  The classic formats store every variable contiguously.  The
// extent format stores them in extents named by the storage map of the
// current root's blob; the library has no inquiry for it, so the map is read
// here, with the checks of --check (root_check), from the valid root with
// the larger generation.
//
// Thread safety: plain functions; reads the file with pread.
#ifndef ZVDUMP_STORAGE_OUTLINE_HPP
#define ZVDUMP_STORAGE_OUTLINE_HPP

#include <cstdint>
#include <string>
#include <vector>

namespace zvdump {

struct StorageInfo {
  bool extents = false;  // false: contiguous
  bool chunked = false;  // extent_count then counts stored chunks
  uint32_t extent_count = 0;
  uint64_t stored_bytes = 0;  // pages the extents take
};

// One entry per variable (in id order) of the file at `path`, in `format`
// (1, 2 or 3).  false with `error` when the file's storage map cannot be
// read or disagrees with the `nvars` variables the library reported.
bool read_storage(const std::string& path, int format, size_t nvars,
                  std::vector<StorageInfo>& storage, std::string& error);

// "contiguous", "extents: N, stored B bytes" or "chunks: N, stored B bytes".
std::string storage_text(const StorageInfo& info);

}  // namespace zvdump

#endif  // ZVDUMP_STORAGE_OUTLINE_HPP
