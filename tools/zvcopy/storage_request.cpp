// storage_request.cpp - reading --chunks and --compress.
#include "storage_request.hpp"

#include <cerrno>
#include <cstdlib>

namespace zvcopy {
namespace {

// A decimal number within [low, high] and nothing else.
bool parse_bounded(const std::string& text, long low, long high, long& value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  char* end = nullptr;
  errno = 0;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// The codecs a later format is to hold, with their level ranges.
struct Codec {
  const char* name;
  int lowest;
  int highest;
  int default_level;
};
constexpr Codec kCodecs[] = {{"zstd", 1, 22, 3}};

}  // namespace

bool parse_chunk_request(const std::string& text, ChunkRequest& request, std::string& error) {
  request = ChunkRequest();
  request.given = true;
  if (text == "auto") {
    request.automatic = true;
    return true;
  }
  size_t begin = 0;
  while (true) {
    size_t comma = text.find(',', begin);
    std::string item =
        text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    size_t equals = item.find('=');
    long length = 0;
    if (equals == std::string::npos || equals == 0 ||
        !parse_bounded(item.substr(equals + 1), 1, 1L << 62, length)) {
      error = "bad chunk length '" + item + "' in '--chunks " + text +
              "' (use NAME=LENGTH,... with LENGTH >= 1, or auto)";
      return false;
    }
    std::string name = item.substr(0, equals);
    for (const auto& earlier : request.lengths) {
      if (earlier.first == name) {
        error = "dimension '" + name + "' given twice in '--chunks " + text + "'";
        return false;
      }
    }
    request.lengths.emplace_back(name, length);
    if (comma == std::string::npos) return true;
    begin = comma + 1;
  }
}

bool parse_compress_request(const std::string& text, CompressRequest& request, std::string& error) {
  request = CompressRequest();
  request.given = true;
  size_t colon = text.find(':');
  request.codec = text.substr(0, colon);
  for (const Codec& codec : kCodecs) {
    if (request.codec != codec.name) continue;
    long level = codec.default_level;
    if (colon != std::string::npos &&
        !parse_bounded(text.substr(colon + 1), codec.lowest, codec.highest, level)) {
      error = "bad level in '--compress " + text + "' (" + codec.name + " takes " +
              std::to_string(codec.lowest) + " to " + std::to_string(codec.highest) + ")";
      return false;
    }
    request.level = static_cast<int>(level);
    return true;
  }
  error = "unknown compression '" + request.codec + "' (known: zstd)";
  return false;
}

}  // namespace zvcopy
