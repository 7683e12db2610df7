// storage_request.hpp - how the output's values are to be stored: the chunk
// shape, the compression and the byte shuffle.
//
// Concept.  These are read and checked here in full, before any file is
// opened; what they mean for each variable is chunk_layout's work.  Only
// the extent format holds chunks and codecs.
//
// Thread safety: plain functions on caller-owned data.
#ifndef ZVCOPY_STORAGE_REQUEST_HPP
#define ZVCOPY_STORAGE_REQUEST_HPP

#include <string>
#include <utility>
#include <vector>

namespace zvcopy {

// --chunks: "auto", or NAME=LENGTH pairs (LENGTH >= 1) for the dimensions
// whose chunk length is chosen.
struct ChunkRequest {
  bool given = false;
  bool automatic = false;
  std::vector<std::pair<std::string, long>> lengths;
};

// --compress: CODEC[:LEVEL]; codec is a ZV_CODEC_* value, level 0 asks for
// the codec's default.
struct CompressRequest {
  bool given = false;
  int codec = 0;
  int level = 0;
};

bool parse_chunk_request(const std::string& text, ChunkRequest& request, std::string& error);
bool parse_compress_request(const std::string& text, CompressRequest& request, std::string& error);

}  // namespace zvcopy

#endif  // ZVCOPY_STORAGE_REQUEST_HPP
