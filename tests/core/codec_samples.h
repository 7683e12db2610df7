// codec_samples.h - the kinds of chunk content that the codec tests run
// through every codec: random bytes (incompressible), a constant, a smooth
// float field rounded to 0.01 (the data the codecs are for), and nothing.
// Lengths are deliberately not multiples of 8, so that the shuffle's tail
// is always exercised.  Header-only.
#ifndef ZARVO_TESTS_CODEC_SAMPLES_H
#define ZARVO_TESTS_CODEC_SAMPLES_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/chunk_frame.h"

namespace zvtest {

using Bytes = std::vector<unsigned char>;

enum class Sample { kRandom, kConstant, kSmooth, kEmpty };

inline const char* SampleName(Sample s) {
  switch (s) {
    case Sample::kRandom:
      return "random";
    case Sample::kConstant:
      return "constant";
    case Sample::kSmooth:
      return "smooth";
    case Sample::kEmpty:
      break;
  }
  return "empty";
}

inline Bytes MakeSample(Sample kind, size_t n, uint32_t seed = 7) {
  Bytes b(kind == Sample::kEmpty ? 0 : n);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < b.size(); ++i) {
    if (kind == Sample::kRandom) b[i] = static_cast<unsigned char>(rng());
    if (kind == Sample::kConstant) b[i] = 0x5A;
  }
  if (kind == Sample::kSmooth) {
    for (size_t i = 0; i + 4 <= b.size(); i += 4) {
      double x = static_cast<double>(i / 4);
      float v = static_cast<float>(
          std::round((20.0 + 7.0 * std::sin(x / 300.0) + 2.0 * std::cos(x / 37.0)) * 100.0) /
          100.0);
      std::memcpy(&b[i], &v, 4);
    }
  }
  return b;
}

// One stored chunk of raw under the encoding (the test fails on error).
inline Bytes Encode(const zarvo::internal::ChunkEncoding& e, const Bytes& raw) {
  zarvo::internal::ChunkScratch scratch;
  Bytes out(zarvo::internal::StoredChunkBound(e, raw.size()));
  size_t stored = 0;
  int status = zarvo::internal::EncodeChunk(e, raw.data(), raw.size(), out.data(), out.size(),
                                            &stored, &scratch);
  out.resize(status == 0 ? stored : 0);
  return out;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_CODEC_SAMPLES_H
