// zarvo_codec_bench: what each chunk codec and filter does to a smooth
// float32 field, single-threaded.  The field is 256 MiB of (time, y, x) =
// (512, 256, 512) values, a sum of low-frequency sines plus a gentle trend,
// rounded to 0.01 as stored measurements often are; it is cut into chunks
// of 8 x 256 x 512 floats (4 MiB).  For every variant each chunk is encoded
// and decoded through the stored-chunk framing (filter, codec, CRC-32C), and
// every decoded chunk is compared with the original.  A bit-level
// transposition (bit_shuffle.hpp) is measured beside the byte shuffle.
//
// Prints: variant, stored/raw, compress MiB/s, decompress MiB/s (of raw
// bytes, best of --rounds passes).  Usage: zarvo_codec_bench [--times N]
// [--rounds N]   (N time steps, a multiple of 8; default 512 = 256 MiB)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bit_shuffle.hpp"
#include "codec/chunk_frame.h"
#include "codec/shuffle.h"

namespace {

using zarvo::internal::ChunkEncoding;
using zarvo::internal::Codec;
using zarvo::internal::Filter;

constexpr size_t kNy = 256, kNx = 512, kChunkTimes = 8;
constexpr size_t kChunkFloats = kChunkTimes * kNy * kNx;

std::vector<float> SmoothField(size_t times) {
  std::vector<float> field(times * kNy * kNx);
  const double pi = 3.14159265358979323846;
  for (size_t t = 0; t < times; ++t)
    for (size_t y = 0; y < kNy; ++y)
      for (size_t x = 0; x < kNx; ++x) {
        double v = 15.0 + 8.0 * std::sin(2 * pi * (x / 512.0 + t / 365.0)) +
                   5.0 * std::cos(2 * pi * y / 256.0) +
                   2.0 * std::sin(2 * pi * (3.0 * x / 512.0 + 2.0 * y / 256.0 + t / 97.0)) +
                   0.002 * t;
        field[(t * kNy + y) * kNx + x] = static_cast<float>(std::round(v * 100.0) / 100.0);
      }
  return field;
}

enum class Prefilter { kNone, kShuffle, kBitShuffle };

struct Variant {
  std::string name;
  Codec codec;
  int level;
  Prefilter filter;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One chunk through the stored framing; the bit shuffle, which the format
// does not have, runs outside it but inside the clock.
struct ChunkRoundTrip {
  ChunkEncoding encoding;
  bool bits;
  std::vector<unsigned char> transposed;
  zarvo::internal::ChunkScratch scratch;

  int Encode(const void* raw, size_t n, void* out, size_t capacity, size_t* stored) {
    if (bits) {
      zvbench::BitShuffle(raw, n, 4, transposed.data());
      raw = transposed.data();
    }
    return EncodeChunk(encoding, raw, n, out, capacity, stored, &scratch);
  }
  int Decode(const void* stored, size_t length, void* out, size_t n) {
    int status = DecodeChunk(stored, length, bits ? transposed.data() : out, n, &scratch, nullptr);
    if (status == 0 && bits) zvbench::BitUnshuffle(transposed.data(), n, 4, out);
    return status;
  }
};

bool Run(const Variant& v, const std::vector<float>& field, int rounds) {
  size_t chunk_bytes = kChunkFloats * sizeof(float);
  Filter inner = v.filter == Prefilter::kShuffle ? Filter::kShuffle : Filter::kNone;
  ChunkRoundTrip trip{{v.codec, v.level, inner, 4},
                      v.filter == Prefilter::kBitShuffle,
                      std::vector<unsigned char>(chunk_bytes),
                      {}};
  size_t chunks = field.size() / kChunkFloats;
  size_t bound = StoredChunkBound(trip.encoding, chunk_bytes);
  std::vector<unsigned char> stored(bound * chunks);
  std::vector<size_t> lengths(chunks);
  std::vector<float> back(kChunkFloats);
  double best_c = 1e30, best_d = 1e30;
  size_t total = 0;
  for (int r = 0; r < rounds; ++r) {
    auto start = std::chrono::steady_clock::now();
    total = 0;
    for (size_t c = 0; c < chunks; ++c) {
      if (trip.Encode(field.data() + c * kChunkFloats, chunk_bytes, stored.data() + c * bound,
                      bound, &lengths[c]) != 0)
        return false;
      total += lengths[c];
    }
    double compress = Seconds(start);
    double decompress = 0;
    for (size_t c = 0; c < chunks; ++c) {
      start = std::chrono::steady_clock::now();
      if (trip.Decode(stored.data() + c * bound, lengths[c], back.data(), chunk_bytes) != 0)
        return false;
      decompress += Seconds(start);
      if (std::memcmp(back.data(), field.data() + c * kChunkFloats, chunk_bytes) != 0) return false;
    }
    best_c = compress < best_c ? compress : best_c;
    best_d = decompress < best_d ? decompress : best_d;
  }
  double raw = static_cast<double>(field.size() * sizeof(float));
  double mib = raw / (1 << 20);
  std::printf("| %-22s | %6.3f | %8.0f | %8.0f |\n", v.name.c_str(), total / raw, mib / best_c,
              mib / best_d);
  std::fflush(stdout);
  return true;
}

// The filters alone, on the whole field: MiB/s forward and back.
void FilterSpeed(const char* name, void (*forward)(const void*, size_t, int, void*),
                 void (*back)(const void*, size_t, int, void*), const std::vector<float>& field) {
  size_t n = field.size() * sizeof(float);
  std::vector<unsigned char> a(n), b(n);
  double best_f = 1e30, best_b = 1e30;
  for (int r = 0; r < 3; ++r) {
    auto start = std::chrono::steady_clock::now();
    forward(field.data(), n, 4, a.data());
    double f = Seconds(start);
    start = std::chrono::steady_clock::now();
    back(a.data(), n, 4, b.data());
    double g = Seconds(start);
    best_f = f < best_f ? f : best_f;
    best_b = g < best_b ? g : best_b;
  }
  bool same = std::memcmp(b.data(), field.data(), n) == 0;
  double mib = static_cast<double>(n) / (1 << 20);
  std::printf("| %-22s | %s | %8.0f | %8.0f |\n", name, same ? "  —   " : "WRONG!", mib / best_f,
              mib / best_b);
}

}  // namespace

int main(int argc, char** argv) {
  size_t times = 512;
  int rounds = 2;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--times") == 0) times = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
  }
  if (times == 0 || times % kChunkTimes != 0 || rounds < 1) {
    std::fprintf(stderr, "usage: zarvo_codec_bench [--times N (multiple of 8)] [--rounds N]\n");
    return 2;
  }
  std::vector<float> field = SmoothField(times);
  if (!zvbench::BitShuffleMatchesDefinition(field.data(), kChunkFloats * sizeof(float) + 13, 4)) {
    std::fprintf(stderr, "the bit shuffle disagrees with its definition\n");
    return 1;
  }
  struct Base {
    const char* name;
    Codec codec;
    int level;
  };
  const Base bases[] = {{"zstd-1", Codec::kZstd, 1},       {"zstd-3", Codec::kZstd, 3},
                        {"zstd-5", Codec::kZstd, 5},       {"lz4-1", Codec::kLz4, 1},
                        {"lz4-9", Codec::kLz4, 9},         {"deflate-1", Codec::kDeflate, 1},
                        {"deflate-4", Codec::kDeflate, 4}, {"deflate-6", Codec::kDeflate, 6}};
  std::printf("| variant | stored/raw | compress MiB/s | decompress MiB/s |\n|---|---|---|---|\n");
  for (const Base& b : bases)
    for (Prefilter f : {Prefilter::kNone, Prefilter::kShuffle, Prefilter::kBitShuffle}) {
      const char* suffix = f == Prefilter::kNone      ? ""
                           : f == Prefilter::kShuffle ? " + shuffle"
                                                      : " + bitshuffle";
      Variant v{std::string(b.name) + suffix, b.codec, b.level, f};
      if (!Run(v, field, rounds)) {
        std::fprintf(stderr, "%s: encode or decode failed\n", v.name.c_str());
        return 1;
      }
    }
  FilterSpeed("byte shuffle alone", zarvo::internal::ByteShuffle, zarvo::internal::ByteUnshuffle,
              field);
  FilterSpeed("bit shuffle alone", zvbench::BitShuffle, zvbench::BitUnshuffle, field);
  return 0;
}
