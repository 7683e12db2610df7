// storage_request.cpp - reading --chunks and --compress.
#include "storage_request.hpp"

#include <cerrno>
#include <cstdlib>

#include <zarvo.h>

namespace zvcopy {
namespace {

// A decimal number within [low, high] and nothing else.
bool parse_bounded(const std::string& text, long low, long high, long& value) {
  // strtol would skip a leading space and accept a sign, so these are refused before it runs, as
  // is empty text.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  char* end = nullptr;
  // strtol reports overflow through errno and does not clear it on success, so an old value would
  // look like a failure.
  errno = 0;
  long parsed = std::strtol(text.c_str(), &end, 10);
  // *end is not the terminator when characters are left over, as in 12x.
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// The codecs of the extent format, with their level ranges (none takes no
// level).
struct Codec {
  const char* name;
  int id;
  int lowest;
  int highest;
};
constexpr Codec kCodecs[] = {{"zstd", ZV_CODEC_ZSTD, 1, 22},
                             {"lz4", ZV_CODEC_LZ4, 1, 12},
                             {"deflate", ZV_CODEC_DEFLATE, 1, 9},
                             {"none", ZV_CODEC_NONE, 0, 0}};

}  // namespace

bool parse_chunk_request(const std::string& text, ChunkRequest& request, std::string& error) {
  // Starting from a fresh request drops any pairs left from an earlier call.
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
    // The missing '=' is tested first, so equals + 1 is computed only from a real position. For
    // time=10,lat=20 the first item gives time and 10; a trailing comma leaves an empty last item,
    // which is refused here.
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
  std::string name = text.substr(0, colon);
  for (const Codec& codec : kCodecs) {
    if (name != codec.name) continue;
    request.codec = codec.id;
    long level = 0;
    // request.level stays 0 here, which asks for the codec's default.
    if (colon == std::string::npos) return true;
    // Caught before the range check, whose 0 to 0 would let none:0 through.
    if (codec.id == ZV_CODEC_NONE) {
      error = "'--compress " + text + "': none takes no level";
      return false;
    }
    // The lowest level is 1 for the codecs that get here, so zstd:0 is refused, and so is zstd:
    // with nothing after the colon.
    if (!parse_bounded(text.substr(colon + 1), codec.lowest, codec.highest, level)) {
      error = "bad level in '--compress " + text + "' (" + codec.name + " takes " +
              std::to_string(codec.lowest) + " to " + std::to_string(codec.highest) + ")";
      return false;
    }
    request.level = static_cast<int>(level);
    return true;
  }
  error = "unknown compression '" + name + "' (known: zstd, lz4, deflate, none)";
  return false;
}

}  // namespace zvcopy
