// chunk_check.cpp - reading every stored chunk the current root names.
#include "chunk_check.hpp"

#include <cerrno>
#include <cstring>
#include <new>
#include <ostream>
#include <vector>

#include "chunk_frame_check.hpp"
#include "chunk_index.hpp"
#include "file_reader.hpp"
#include "slot_check.hpp"
#include "text_escape.hpp"

namespace zvdump {

// Goes through the storage map of a root that has already been read and tests each listed chunk in
// turn: its range against the file size, then the read itself, then its bytes through
// ChunkFrameChecker. The first problem found for a chunk becomes its line on the output, and the
// loop goes on to the next chunk. One buffer serves all chunks.
ChunkCheckResult check_chunks(int fd, uint64_t file_size, const RootResult& root,
                              const std::string& path, std::ostream& out) {
  ChunkCheckResult result;
  ChunkFrameChecker checker;
  std::vector<unsigned char> stored;
  for (size_t v = 0; v < root.storage.size() && v < root.schema.vars.size(); ++v) {
    const VarStorage& storage = root.storage[v];
    if (!storage.chunked) continue;
    const HeaderSummary::Var& var = root.schema.vars[v];
    std::vector<uint64_t> grid = chunk_grid(root.schema, var, storage.chunk_lengths);
    // A dimension size of 0 marks the record dimension. A chunk of 4 records by 10 values of 4
    // bytes has 160 bytes, so one record takes 160 / 4 = 40.
    const bool is_record = !var.dims.empty() && root.schema.dim_sizes[var.dims[0]] == 0;
    const uint64_t record_bytes = is_record ? storage.chunk_bytes / storage.chunk_lengths[0] : 0;
    for (const StoredChunk& chunk : storage.chunks) {
      ++result.checked;
      std::string problem;
      // Comparing by subtraction avoids the sum of offset and length, which could wrap; the first
      // test keeps the subtraction from going below 0.
      if (chunk.stored > file_size || chunk.file > file_size - chunk.stored) {
        problem = "it runs past the end of the file";
      } else {
        // The index bounds `stored` by the chunk size plus its frame, at
        // most 256 MiB and 16 bytes, and the file holds that many bytes.
        try {
          stored.resize(chunk.stored);
        } catch (const std::bad_alloc&) {
          problem = "not enough memory to read it";
        }
        if (problem.empty() && !read_at(fd, chunk.file, stored.data(), chunk.stored))
          problem = std::string("cannot be read (") + std::strerror(errno) + ")";
        if (problem.empty())
          problem = checker.problem(stored.data(), chunk.stored, chunk.check, storage.chunk_bytes,
                                    record_bytes, element_length(var.type));
      }
      if (problem.empty()) continue;
      ++result.damaged;
      // The printed range includes its last byte: 100 bytes at 12288 show as ending at 12387.
      out << escaped(path) << ": variable '" << escaped(var.name) << "' chunk at "
          << index_text(chunk_corner(chunk.number, grid, storage.chunk_lengths)) << " ("
          << byte_range(chunk.file, chunk.file + chunk.stored - 1) << ") damaged: " << problem
          << "\n";
    }
  }
  return result;
}

}  // namespace zvdump
