// zarvo_codec_seeds DIR: writes the seed corpus of zarvo_codec_fuzzer:
// for small smooth, constant and random chunks, each codec's payload and
// the stored chunk, every one behind its three-byte decompressed size.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/chunk_frame.h"
#include "codec/codec.h"
#include "format/little_endian.h"

namespace {

using namespace zarvo::internal;

// The size prefix is little-endian, as the fuzz target reads it back: 1500 (0x05DC) becomes the
// bytes DC 05 00.
bool Write(const std::string& path, size_t expected, const unsigned char* bytes, size_t n) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  unsigned char size[3];
  PutLe(size, expected, 3);
  bool ok = std::fwrite(size, 1, 3, f) == 3 && std::fwrite(bytes, 1, n, f) == n;
  // fclose comes first in the test so that the file is closed even after a short write, and a
  // failed final flush counts as failure too.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zarvo_codec_seeds DIR\n");
    return 2;
  }
  // The directory must already exist, since fopen creates files but no directories.
  std::string dir = argv[1];
  int written = 0;
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<unsigned char> raw(kind == 0 ? 1500 : 600);
    // Negative sine values wrap into a byte: -99 is stored as 157.
    for (size_t i = 0; i < raw.size(); ++i)
      raw[i] = kind == 0
                   ? static_cast<unsigned char>(static_cast<int>(100 * std::sin(i / 40.0)) & 0xFF)
               : kind == 1 ? 7
                           : static_cast<unsigned char>(i * 2654435761u >> 13);
    for (int id = 1; id <= 3; ++id)
      for (int filter = 0; filter <= 1; ++filter) {
        Codec codec = static_cast<Codec>(id);
        ChunkEncoding e{codec, LevelInEffect(codec, 0), static_cast<Filter>(filter), 2};
        std::vector<unsigned char> out(StoredChunkBound(e, raw.size()));
        size_t n = 0;
        ChunkScratch scratch;
        if (EncodeChunk(e, raw.data(), raw.size(), out.data(), out.size(), &n, &scratch) != 0)
          return 1;
        std::string stem = dir + "/" + std::to_string(kind) + "-" + std::to_string(id) + "-" +
                           std::to_string(filter);
        if (!Write(stem + "-chunk", raw.size(), out.data(), n)) return 1;
        // The bare payload starts after the header; its length is n less the whole frame, which
        // also counts the four CRC bytes at the end.
        if (filter == 0 && !Write(stem + "-payload", raw.size(), out.data() + kChunkHeaderBytes,
                                  n - kChunkFrameBytes))
          return 1;
        // Unfiltered rounds write two files and filtered ones one, so a full run makes 3 * 3 * (2
        // + 1) = 27 seeds.
        written += 1 + (filter == 0);
      }
  }
  std::printf("%d seeds in %s\n", written, dir.c_str());
  return 0;
}
