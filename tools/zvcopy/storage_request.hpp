// storage_request.hpp - how the output's values are to be stored: the chunk
// shape, the compression and the byte shuffle.
//
// Concept.  These describe chunked and compressed storage, which the file
// formats of this version do not have.  They are read and checked here in
// full so that scripts written today fail for the right reason (the storage
// is unavailable), not for their spelling, and so that the copy can take
// them up unchanged once a format holds them.
//
// Thread safety: plain functions on caller-owned data.
#ifndef ZVCOPY_STORAGE_REQUEST_HPP
#define ZVCOPY_STORAGE_REQUEST_HPP

#include <string>
#include <utility>
#include <vector>

namespace zvcopy {

// --chunks: "auto", or NAME=LENGTH pairs (LENGTH >= 1) for the dimensions
// whose chunk length is chosen; the others are left to the writer.
struct ChunkRequest {
  bool given = false;
  bool automatic = false;
  std::vector<std::pair<std::string, long>> lengths;
};

// --compress: CODEC[:LEVEL].
struct CompressRequest {
  bool given = false;
  std::string codec;
  int level = 0;
};

bool parse_chunk_request(const std::string& text, ChunkRequest& request, std::string& error);
bool parse_compress_request(const std::string& text, CompressRequest& request, std::string& error);

}  // namespace zvcopy

#endif  // ZVCOPY_STORAGE_REQUEST_HPP
