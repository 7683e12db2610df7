// chunk_check.hpp - zvdump --check on the stored chunks of an extent-format
// file.
//
// Concept.  The current root (the sound one with the larger generation)
// names, in its storage map, every stored chunk of every chunked variable.
// Each one is read and checked whole (chunk_frame_check), one at a time, so
// memory stays at one chunk whatever the file holds.  An older root's
// chunks are not read: a writer may rightly have reused their pages.
//
// Thread safety: plain functions; reads the file with pread.
#ifndef ZVDUMP_CHUNK_CHECK_HPP
#define ZVDUMP_CHUNK_CHECK_HPP

#include <cstdint>
#include <iosfwd>
#include <string>

#include "root_check.hpp"

namespace zvdump {

struct ChunkCheckResult {
  uint64_t checked = 0;  // stored chunks read
  uint64_t damaged = 0;
};

// Prints "PATH: variable 'V' chunk at [CORNER] (bytes FIRST..LAST) damaged:
// WHAT" on `out` for each damaged chunk of the sound `root`.
ChunkCheckResult check_chunks(int fd, uint64_t file_size, const RootResult& root,
                              const std::string& path, std::ostream& out);

}  // namespace zvdump

#endif  // ZVDUMP_CHUNK_CHECK_HPP
