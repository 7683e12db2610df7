// Every codec at a sample of its levels, with and without the byte shuffle,
// for each element width, on random, constant, smooth and empty chunks:
// what is stored decodes to exactly the bytes encoded, and compressible
// data is stored smaller while incompressible data falls back to raw.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <tuple>

#include "codec/chunk_frame.h"
#include "codec_samples.h"

namespace zvtest {
namespace {

using zarvo::internal::ChunkEncoding;
using zarvo::internal::ChunkHeader;
using zarvo::internal::ChunkScratch;
using zarvo::internal::Codec;
using zarvo::internal::Filter;
using zarvo::internal::LevelInEffect;

struct CodecLevel {
  Codec codec;
  // LevelInEffect turns this into the level the encoder takes, so zstd at 0 becomes 3, lz4 1 and
  // deflate 6.
  int level;  // as the user gives it: 0 = the codec's default
};

// Each default is listed both as 0 and as its explicit level, so both ways of asking for it are
// run. The 15 rows, with 2 shuffle settings, 4 widths and 4 samples, make 480 cases.
const CodecLevel kCodecLevels[] = {
    {Codec::kNone, 0},    {Codec::kZstd, 0},    {Codec::kZstd, 1},   {Codec::kZstd, 3},
    {Codec::kZstd, 19},   {Codec::kZstd, 22},   {Codec::kLz4, 0},    {Codec::kLz4, 1},
    {Codec::kLz4, 2},     {Codec::kLz4, 9},     {Codec::kLz4, 12},   {Codec::kDeflate, 0},
    {Codec::kDeflate, 1}, {Codec::kDeflate, 6}, {Codec::kDeflate, 9}};

using Case = std::tuple<CodecLevel, bool, int, Sample>;

class ChunkRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(ChunkRoundTrip, DecodesToTheBytesEncoded) {
  auto [cl, shuffle, width, sample] = GetParam();
  // The level has to be resolved first: EncodeChunk refuses a plain 0 for zstd, as the last test
  // shows.
  ChunkEncoding e{cl.codec, LevelInEffect(cl.codec, cl.level),
                  shuffle ? Filter::kShuffle : Filter::kNone, width};
  ASSERT_GE(e.level, 0);
  // 100003 is 3 past a multiple of 8, so widths 2, 4 and 8 leave a tail of 1, 3 and 3 bytes. The
  // empty sample ignores the length.
  Bytes raw = MakeSample(sample, 100003);
  Bytes stored = Encode(e, raw);
  // Encode returns no bytes when it fails, so a failed encode stops here. Even an empty chunk must
  // carry its frame.
  ASSERT_GE(stored.size(), zarvo::internal::kChunkFrameBytes);

  ChunkScratch scratch;
  ChunkHeader header;
  // DecodeChunk is told only raw.size(), so a changed last byte means it wrote past the chunk.
  Bytes back(raw.size() + 1, 0xEE);  // one guard byte past the chunk
  ASSERT_EQ(zarvo::internal::DecodeChunk(stored.data(), stored.size(), back.data(), raw.size(),
                                         &scratch, &header),
            ZV_NOERR);
  EXPECT_EQ(back.back(), 0xEE);
  back.pop_back();
  EXPECT_EQ(back, raw);
  EXPECT_EQ(header.decompressed, raw.size());
  // Empty chunks, and constant or smooth ones under kNone, meet neither branch below and are
  // checked only for the round trip.
  bool compressible = sample == Sample::kConstant || sample == Sample::kSmooth;
  if (cl.codec != Codec::kNone && compressible) {
    EXPECT_EQ(header.codec, cl.codec);
    EXPECT_EQ(header.filter, e.filter);
    // A constant chunk must shrink below 10000 bytes, a smooth one merely below its raw 100003.
    EXPECT_LT(stored.size(), sample == Sample::kConstant ? raw.size() / 10 : raw.size());
  } else if (sample == Sample::kRandom) {
    // This holds whichever codec was asked for: the header must name the encoding really stored,
    // or the reader would decompress raw bytes.
    EXPECT_EQ(header.codec, Codec::kNone);
    EXPECT_EQ(stored.size(), raw.size() + zarvo::internal::kChunkFrameBytes);
  }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  auto [cl, shuffle, width, sample] = info.param;
  // Indexed by the enum's numeric value, so the order must follow Codec. The name uses the level
  // as given, which keeps zstd0 and zstd3 apart; gtest needs unique names.
  const char* codecs[] = {"none", "zstd", "lz4", "deflate"};
  return std::string(codecs[static_cast<int>(cl.codec)]) + std::to_string(cl.level) +
         (shuffle ? "_shuffle" : "_plain") + "_w" + std::to_string(width) + "_" +
         SampleName(sample);
}

INSTANTIATE_TEST_SUITE_P(AllCodecs, ChunkRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kCodecLevels), ::testing::Bool(),
                                            ::testing::Values(1, 2, 4, 8),
                                            ::testing::Values(Sample::kRandom, Sample::kConstant,
                                                              Sample::kSmooth, Sample::kEmpty)),
                         CaseName);

TEST(CodecLevels, ZeroIsTheDefaultAndTheRangesAreTheCodecs) {
  // An in_effect of -1 means the codec does not take that level; an unknown codec gets it even for
  // level 0.
  struct Row {
    Codec codec;
    int level, in_effect;
  } rows[] = {{Codec::kNone, 0, 0},          {Codec::kNone, 1, -1},   {Codec::kZstd, 0, 3},
              {Codec::kZstd, 22, 22},        {Codec::kZstd, 23, -1},  {Codec::kZstd, -1, -1},
              {Codec::kLz4, 0, 1},           {Codec::kLz4, 12, 12},   {Codec::kLz4, 13, -1},
              {Codec::kDeflate, 0, 6},       {Codec::kDeflate, 9, 9}, {Codec::kDeflate, 10, -1},
              {static_cast<Codec>(4), 0, -1}};
  for (const Row& r : rows)
    EXPECT_EQ(LevelInEffect(r.codec, r.level), r.in_effect)
        << static_cast<int>(r.codec) << " level " << r.level;
}

TEST(EncodeChunk, RefusesWhatItCannotWrite) {
  Bytes raw = MakeSample(Sample::kSmooth, 4096);
  ChunkScratch scratch;
  ChunkEncoding good{Codec::kZstd, 3, Filter::kShuffle, 4};
  Bytes out(zarvo::internal::StoredChunkBound(good, raw.size()));
  size_t stored = 0;
  // Each entry has one thing wrong: a level below or above the range, a shuffle width of 3, an
  // unknown filter, an unknown codec.
  ChunkEncoding bad[] = {{Codec::kZstd, 0, Filter::kShuffle, 4},  // 0 is not a level in effect
                         {Codec::kZstd, 23, Filter::kNone, 4},
                         {Codec::kLz4, 1, Filter::kShuffle, 3},
                         {Codec::kLz4, 1, static_cast<Filter>(2), 4},
                         {static_cast<Codec>(4), 1, Filter::kNone, 1}};
  for (const ChunkEncoding& e : bad)
    EXPECT_EQ(EncodeChunk(e, raw.data(), raw.size(), out.data(), out.size(), &stored, &scratch),
              ZV_EINVAL);
  // One byte less than StoredChunkBound is refused, however small the result might have been.
  EXPECT_EQ(
      EncodeChunk(good, raw.data(), raw.size(), out.data(), out.size() - 1, &stored, &scratch),
      ZV_EINVAL);
  // raw holds only 4096 bytes, so the size must be refused before any input is read.
  EXPECT_EQ(EncodeChunk(good, raw.data(), zarvo::internal::kMaxChunkBytes + 1, out.data(),
                        out.size(), &stored, &scratch),
            ZV_EINVAL);
  // The same call with nothing altered succeeds, and with the scratch that went through the
  // refusals.
  EXPECT_EQ(EncodeChunk(good, raw.data(), raw.size(), out.data(), out.size(), &stored, &scratch),
            ZV_NOERR);
}

}  // namespace
}  // namespace zvtest
