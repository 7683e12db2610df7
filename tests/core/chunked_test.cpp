// Chunked and compressed variables of the extent format: the rules of their
// definition, values through chunks of every shape against a plain array,
// unwritten chunks costing nothing, and damage found rather than returned.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zarvo.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core_testing.h"

namespace zvtest {
namespace {

// Failure is recorded with EXPECT because gtest's ASSERT macros need a function that returns void;
// the caller goes on with whatever id holds.
int CreateExtent(const std::string& path) {
  int id = -1;
  EXPECT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  return id;
}

// One row of the table: `call` makes the definition under test, and its result is compared with
// `expected`. A row that needs an earlier step to go a certain way returns -1000 when it does not,
// a value that no row expects.
struct DefinitionCase {
  const char* what;
  int expected;
  // Runs on a format-3 file in define mode with variables kStored (defined
  // before the last zvendef), kScalar and kGrid (float over y=4 x=6);
  // returns the call's zverr, or 0.
  int (*call)(int id);
};

// These are the ids that zvvardef hands out in order of definition, so they hold only while the
// test defines stored, scalar and grid in that order.
constexpr int kStored = 0, kScalar = 1, kGrid = 2;

// Reads zverr only after a failure, so an error left by an earlier call cannot be taken for this
// one's.
int Status(int r) { return r == 0 ? 0 : zverr; }

const DefinitionCase kDefinitions[] = {
    {"a scalar cannot be chunked", ZV_EINVAL,
     [](int id) {
       long one = 1;
       return Status(zvvardefchunk(id, kScalar, &one));
     }},
    {"a length of 0", ZV_EINVAL,
     [](int id) {
       long l[2] = {0, 2};
       return Status(zvvardefchunk(id, kGrid, l));
     }},
    {"a negative length", ZV_EINVAL,
     [](int id) {
       long l[2] = {2, -1};
       return Status(zvvardefchunk(id, kGrid, l));
     }},
    {"a chunk above 256 MiB", ZV_EINVAL,
     [](int id) {
       long l[2] = {1L << 13, 1L << 13};  // 2^26 floats = 256 MiB + nothing: fits
       if (zvvardefchunk(id, kGrid, l) != 0) return -1000;
       // One more column adds 2^13 floats, or 32 KiB, to a chunk of exactly 256 MiB. The grid is
       // only 4 by 6, so the limit applies to the lengths as given, not to the part of the chunk
       // that the variable covers.
       l[1] += 1;
       return Status(zvvardefchunk(id, kGrid, l));
     }},
    {"lengths past the dimension are fine", 0,
     [](int id) {
       long l[2] = {100, 100};
       return Status(zvvardefchunk(id, kGrid, l));
     }},
    {"a codec on a contiguous variable", ZV_EINVAL,
     [](int id) { return Status(zvvardefcodec(id, kGrid, ZV_CODEC_ZSTD, 0, 0)); }},
    {"shuffle on a contiguous variable", ZV_EINVAL,
     [](int id) { return Status(zvvardefcodec(id, kGrid, ZV_CODEC_NONE, 0, 1)); }},
    {"no codec on a contiguous variable", 0,
     [](int id) { return Status(zvvardefcodec(id, kGrid, ZV_CODEC_NONE, 0, 0)); }},
    {"an unknown codec", ZV_EINVAL,
     [](int id) {
       // The grid is chunked first because a codec on a contiguous variable is also ZV_EINVAL,
       // which would hide whether the codec number itself was refused.
       long l[2] = {2, 2};
       zvvardefchunk(id, kGrid, l);
       return Status(zvvardefcodec(id, kGrid, 4, 0, 0));
     }},
    {"levels outside the codec's range", ZV_EINVAL,
     [](int id) {
       long l[2] = {2, 2};
       zvvardefchunk(id, kGrid, l);
       // Pairs of codec and level. The last shows that having no codec admits no level but 0.
       const int bad[][2] = {{ZV_CODEC_ZSTD, 23},
                             {ZV_CODEC_LZ4, 13},
                             {ZV_CODEC_DEFLATE, 10},
                             {ZV_CODEC_ZSTD, -1},
                             {ZV_CODEC_NONE, 1}};
       for (const auto& b : bad)
         if (zvvardefcodec(id, kGrid, b[0], b[1], 0) == 0 || zverr != ZV_EINVAL) return -1000;
       // Level 9 is valid for deflate, so this refusal can only come from the shuffle argument,
       // which is neither 0 nor 1.
       return Status(zvvardefcodec(id, kGrid, ZV_CODEC_DEFLATE, 9, 2));
     }},
    {"a variable with storage", ZV_ESTORAGE,
     [](int id) {
       long l[2] = {2, 2};
       // Both calls must be refused, even the request for no codec, which the grid accepts while
       // it is contiguous.
       if (zvvardefchunk(id, kStored, l) == 0 || zverr != ZV_ESTORAGE) return -1000;
       return Status(zvvardefcodec(id, kStored, ZV_CODEC_NONE, 0, 0));
     }},
    {"no such variable", ZV_ENOTVAR, [](int id) { return Status(zvvardefchunk(id, 7, nullptr)); }},
};

TEST(ChunkedDefinitions, RefusalsAndAcceptances) {
  for (const DefinitionCase& c : kDefinitions) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    int id = CreateExtent(dir.file("defs.zv"));
    int y = zvdimdef(id, "y", 4), x = zvdimdef(id, "x", 6), dims[2] = {y, x};
    // Defined ahead of the zvendef and zvredef pair, so this variable already has storage when
    // define mode is entered again; the scalar and the grid are added afterwards and have none.
    ASSERT_EQ(zvvardef(id, "stored", ZV_SHORT, 1, &x), 0);
    ASSERT_EQ(zvendef(id), 0);
    ASSERT_EQ(zvredef(id), 0);
    ASSERT_EQ(zvvardef(id, "scalar", ZV_INT, 0, nullptr), kScalar);
    ASSERT_EQ(zvvardef(id, "grid", ZV_FLOAT, 2, dims), kGrid);
    EXPECT_EQ(c.call(id), c.expected);
    zvclose(id);
  }
}

}  // namespace
}  // namespace zvtest

namespace zvtest {
namespace {

TEST(ChunkedDefinitions, InquiriesReportTheLayoutInEffectAndNullReturnsToTheDefault) {
  TempDir dir;
  std::string path = dir.file("inq.zv");
  int id = CreateExtent(path);
  int t = zvdimdef(id, "t", ZV_UNLIMITED), x = zvdimdef(id, "x", 10), dims[2] = {t, x};
  ASSERT_EQ(zvvardef(id, "v", ZV_DOUBLE, 2, dims), 0);
  ASSERT_EQ(zvvardef(id, "fixed", ZV_DOUBLE, 1, &x), 1);
  int chunked = -1, codec = -1, level = -1, shuffle = -1;
  // A marker that no layout could report, so an inquiry that writes to the array shows.
  long lengths[2] = {-5, -5};
  ASSERT_EQ(zvvarinqchunk(id, 1, &chunked, lengths), 0);
  EXPECT_EQ(chunked, 0);
  EXPECT_EQ(lengths[0], -5);  // left alone for a contiguous variable
  const long want[2] = {3, 4};
  ASSERT_EQ(zvvardefchunk(id, 0, want), 0);
  // Pairs of codec and the level reported after asking for level 0: zero stands for the codec's
  // own default and is not reported back as 0.
  const int defaults[][2] = {{ZV_CODEC_ZSTD, 3}, {ZV_CODEC_LZ4, 1}, {ZV_CODEC_DEFLATE, 6}};
  for (const auto& d : defaults) {
    ASSERT_EQ(zvvardefcodec(id, 0, d[0], 0, 1), 0);
    ASSERT_EQ(zvvarinqcodec(id, 0, &codec, &level, &shuffle), 0);
    EXPECT_EQ(codec, d[0]);
    EXPECT_EQ(level, d[1]);
    EXPECT_EQ(shuffle, 1);
  }
  // Null lengths undo the explicit chunking and drop the codec with it. The variable stays chunked
  // because it has the record dimension, unlike "fixed", which is contiguous by default.
  ASSERT_EQ(zvvardefchunk(id, 0, nullptr), 0);
  ASSERT_EQ(zvvarinqcodec(id, 0, &codec, &level, &shuffle), 0);
  EXPECT_EQ(codec, ZV_CODEC_NONE);
  ASSERT_EQ(zvvarinqchunk(id, 0, &chunked, lengths), 0);
  EXPECT_EQ(chunked, 1);
  // A record is 10 doubles, and 1048576 / 80 rounds down to 13107 records, 16 bytes short of 1
  // MiB.
  EXPECT_EQ(lengths[0], (1 << 20) / 80);  // the default: records of 80 bytes that fill 1 MiB
  EXPECT_EQ(lengths[1], 10);
  ASSERT_EQ(zvvardefchunk(id, 0, want), 0);
  // Codec, level and shuffle all differ from the defaults that the null call restored, so the
  // checks after reopening can pass only if the file carried them.
  ASSERT_EQ(zvvardefcodec(id, 0, ZV_CODEC_LZ4, 9, 0), 0);
  // Closes straight from define mode, without zvendef; the definitions must still reach the file.
  ASSERT_EQ(zvclose(id), 0);

  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  ASSERT_EQ(zvvarinqchunk(id, 0, &chunked, lengths), 0);
  EXPECT_EQ(chunked, 1);
  EXPECT_EQ(lengths[0], 3);
  EXPECT_EQ(lengths[1], 4);
  ASSERT_EQ(zvvarinqcodec(id, 0, &codec, &level, &shuffle), 0);
  EXPECT_EQ(codec, ZV_CODEC_LZ4);
  EXPECT_EQ(level, 9);
  EXPECT_EQ(shuffle, 0);
  ASSERT_EQ(zvclose(id), 0);
}

TEST(ChunkedDefinitions, ClassicFormatsRefuseAndReportContiguous) {
  for (int mode : {0, ZV_LARGE}) {
    TempDir dir;
    int id = -1;
    ASSERT_EQ(zv__create(dir.file("classic.zv").c_str(), mode, 0, nullptr, &id), 0);
    int x = zvdimdef(id, "x", 10);
    ASSERT_EQ(zvvardef(id, "v", ZV_INT, 1, &x), 0);
    long l = 2;
    EXPECT_EQ(zvvardefchunk(id, 0, &l), -1);
    EXPECT_EQ(zverr, ZV_ENOTEXTENT);
    EXPECT_EQ(zvvardefcodec(id, 0, ZV_CODEC_NONE, 0, 0), -1);
    EXPECT_EQ(zverr, ZV_ENOTEXTENT);
    int chunked = -1, codec = -1, level = -1, shuffle = -1;
    ASSERT_EQ(zvvarinqchunk(id, 0, &chunked, nullptr), 0);
    ASSERT_EQ(zvvarinqcodec(id, 0, &codec, &level, &shuffle), 0);
    // All four started at -1, so the sum also shows that the inquiries filled them in.
    EXPECT_EQ(chunked + codec + level + shuffle, 0);
    ASSERT_EQ(zvendef(id), 0);
    // The same call gave ZV_ENOTEXTENT in define mode; outside it, the mode error is reported
    // ahead of the format error.
    EXPECT_EQ(zvvardefchunk(id, 0, &l), -1);
    EXPECT_EQ(zverr, ZV_ENOTINDEFINE);
    ASSERT_EQ(zvclose(id), 0);
  }
}

// A 3-d variable (record dimension first) of shorts in chunks of every kind,
// written by random hyperslabs (partly over one another, with commits and a
// reopening between) and read back by random hyperslabs against a plain array.
struct Shape {
  // Chunk lengths in the order t, y, x.
  long chunk[3];
  int codec, level, shuffle;
};

class ChunkedValues : public ::testing::TestWithParam<Shape> {};

TEST_P(ChunkedValues, MatchAPlainArrayThroughPartialWritesAndReopenings) {
  const Shape shape = GetParam();
  const long kRecs = 9, kY = 7, kX = 11;
  // Written values are never negative, so -7 can only mean an element that was not written.
  const short kFill = -7;
  TempDir dir;
  std::string path = dir.file("values.zv");
  int id = CreateExtent(path);
  int dims[3] = {zvdimdef(id, "t", ZV_UNLIMITED), zvdimdef(id, "y", kY), zvdimdef(id, "x", kX)};
  ASSERT_EQ(zvvardef(id, "v", ZV_SHORT, 3, dims), 0);
  ASSERT_EQ(zvattput(id, 0, "_FillValue", ZV_SHORT, 1, &kFill), 0);
  ASSERT_EQ(zvvardefchunk(id, 0, shape.chunk), 0);
  ASSERT_EQ(zvvardefcodec(id, 0, shape.codec, shape.level, shape.shuffle), 0);
  ASSERT_EQ(zvendef(id), 0);
  // Starts as fill throughout, since a record below numrecs may have elements that no write
  // touched.
  std::vector<short> model(static_cast<size_t>(kRecs * kY * kX), kFill);
  long numrecs = 0;
  // The seed depends only on the shape, so a failing case repeats exactly.
  std::mt19937 rng(static_cast<unsigned>(shape.chunk[0] * 131 + shape.chunk[2] + shape.codec));
  // Picks a non-empty range inside [0, size): for size 7 and start 4, count is 1 to 3. The size
  // must be above 0, as it is a divisor.
  auto pick = [&](long size, long* start, long* count) {
    *start = static_cast<long>(rng() % static_cast<unsigned>(size));
    *count = 1 + static_cast<long>(rng() % static_cast<unsigned>(size - *start));
  };
  const long shape3[3] = {kRecs, kY, kX};
  auto check = [&](int handle) {
    // Record ranges are drawn from numrecs, not kRecs, to stay within records that exist; with
    // none yet, the loop does not run.
    for (int r = 0; r < 12 && numrecs > 0; ++r) {
      long start[3], count[3];
      pick(numrecs, &start[0], &count[0]);
      for (int d = 1; d < 3; ++d) pick(shape3[d], &start[d], &count[d]);
      std::vector<short> got(static_cast<size_t>(count[0] * count[1] * count[2]));
      ASSERT_EQ(zvvarget(handle, 0, start, count, got.data()), 0);
      size_t i = 0;
      for (long a = 0; a < count[0]; ++a)
        for (long b = 0; b < count[1]; ++b)
          for (long c = 0; c < count[2]; ++c, ++i) {
            // Row-major position in the model: record 2, y 3, x 4 is (2 * 7 + 3) * 11 + 4 = 191.
            ASSERT_EQ(got[i], model[static_cast<size_t>(((start[0] + a) * kY + start[1] + b) * kX +
                                                        start[2] + c)])
                << a << " " << b << " " << c;
          }
    }
  };
  for (int round = 0; round < 40; ++round) {
    long start[3], count[3];
    // Records are drawn from all nine, so a write may start past the current end and leave records
    // between that must read as fill.
    for (int d = 0; d < 3; ++d) pick(shape3[d], &start[d], &count[d]);
    std::vector<short> values(static_cast<size_t>(count[0] * count[1] * count[2]));
    size_t i = 0;
    for (long a = 0; a < count[0]; ++a)
      for (long b = 0; b < count[1]; ++b)
        for (long c = 0; c < count[2]; ++c, ++i) {
          // Smooth enough to compress, different every round.
          values[i] = static_cast<short>(round * 100 + a + b + c);
          model[static_cast<size_t>(((start[0] + a) * kY + start[1] + b) * kX + start[2] + c)] =
              values[i];
        }
    ASSERT_EQ(zvvarput(id, 0, start, count, values.data()), 0);
    // Grows to one past the highest record written and never shrinks, as the file's record count
    // does.
    numrecs = std::max(numrecs, start[0] + count[0]);
    // Reads back through the writing handle before any sync, so values not yet committed must be
    // visible too.
    check(id);
    // Commits after rounds 3, 10, 17, 24, 31 and 38; the reopenings below follow rounds 5, 18 and
    // 31, so only the last comes right after a sync.
    if (round % 7 == 3) {
      ASSERT_EQ(zvsync(id), 0);
    }
    if (round % 13 == 5) {
      ASSERT_EQ(zvclose(id), 0);
      ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), 0);
      check(id);
    }
  }
  ASSERT_EQ(zvclose(id), 0);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  check(id);
  ASSERT_EQ(zvclose(id), 0);
}

// The shapes cover a whole record per chunk, lengths that do not divide the dimensions (2, 3, 4
// over 9, 7, 11), lengths past a dimension, one value per chunk, and a single chunk larger than
// all the data.
INSTANTIATE_TEST_SUITE_P(Layouts, ChunkedValues,
                         ::testing::Values(Shape{{1, 7, 11}, ZV_CODEC_NONE, 0, 0},
                                           Shape{{2, 3, 4}, ZV_CODEC_ZSTD, 0, 1},
                                           Shape{{4, 1, 20}, ZV_CODEC_LZ4, 9, 0},
                                           Shape{{3, 8, 2}, ZV_CODEC_DEFLATE, 1, 1},
                                           Shape{{1, 1, 1}, ZV_CODEC_LZ4, 0, 1},
                                           Shape{{16, 16, 16}, ZV_CODEC_ZSTD, 19, 0}));

TEST(ChunkedStorage, ChunksNeverWrittenTakeNoSpace) {
  TempDir dir;
  std::string path = dir.file("sparse.zv");
  int id = CreateExtent(path);
  int y = zvdimdef(id, "y", 1L << 16), x = zvdimdef(id, "x", 1L << 16), dims[2] = {y, x};
  ASSERT_EQ(zvvardef(id, "huge", ZV_DOUBLE, 2, dims), 0);  // 32 GiB
  // A chunk is 256 * 256 doubles, or 512 KiB, and the variable has 65536 of them. The 64 KiB bound
  // below therefore needs the one written chunk to be compressed as well as the others to be
  // absent.
  const long chunk[2] = {256, 256};
  ASSERT_EQ(zvvardefchunk(id, 0, chunk), 0);
  ASSERT_EQ(zvvardefcodec(id, 0, ZV_CODEC_ZSTD, 1, 1), 0);
  ASSERT_EQ(zvendef(id), 0);
  long at[2] = {40000, 50000}, one[2] = {1, 1};
  double value = 3.5;
  ASSERT_EQ(zvvarput(id, 0, at, one, &value), 0);
  ASSERT_EQ(zvclose(id), 0);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_LT(st.st_size, 64 << 10);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  double got[2] = {0, 0};
  // The second value lies in the same chunk as the written one (column 81 of the chunk, after
  // column 80), so it checks the fill inside a stored chunk, here the default for doubles.
  long two[2] = {1, 2};
  ASSERT_EQ(zvvarget(id, 0, at, two, got), 0);
  EXPECT_EQ(got[0], 3.5);
  EXPECT_EQ(got[1], 9.969209968386869e36);
  ASSERT_EQ(zvclose(id), 0);
}

// Every byte of a stored chunk is covered: a flip anywhere in it fails the
// read, and leaves other chunks readable.
TEST(ChunkedStorage, AFlippedByteInAStoredChunkFailsTheReadAsDamage) {
  TempDir dir;
  std::string path = dir.file("flip.zv");
  int id = CreateExtent(path);
  int x = zvdimdef(id, "x", 2048);
  ASSERT_EQ(zvvardef(id, "v", ZV_INT, 1, &x), 0);
  const long chunk = 1024;
  ASSERT_EQ(zvvardefchunk(id, 0, &chunk), 0);
  ASSERT_EQ(zvendef(id), 0);
  std::vector<int> values(2048);
  // The high half 0x5a5a makes each value distinctive enough to be found by its bytes in the file.
  for (size_t i = 0; i < values.size(); ++i) values[i] = 0x5a5a0000 + static_cast<int>(i);
  long start = 0, count = 2048;
  ASSERT_EQ(zvvarput(id, 0, &start, &count, values.data()), 0);
  ASSERT_EQ(zvclose(id), 0);
  const std::vector<unsigned char> clean = ReadFileBytes(path);
  // The second chunk's values, stored without a codec, are in the file as they are.
  size_t found = clean.size();
  // Tries every byte offset, so nothing is assumed about alignment; found stays at the file size
  // if there is no match.
  for (size_t i = 0; i + 4 <= clean.size(); ++i) {
    int v;
    std::memcpy(&v, &clean[i], 4);
    if (v == values[1500]) found = i;
  }
  ASSERT_LT(found, clean.size());
  // Steps back from value 1500 to the start of its frame: 476 values of 4 bytes precede it in the
  // second chunk, after a 12-byte header, 1916 bytes in all.
  const size_t frame = found - (1500 - 1024) * 4 - 12;
  // The frame's decompressed length, its first and a middle value, its CRC-32C.
  for (size_t at : {frame + 4, frame + 12, found + 2, frame + 12 + 4096 + 1}) {
    SCOPED_TRACE(at - frame);
    ASSERT_LT(at, clean.size());
    // Starts from the clean bytes each time, so just one bit is wrong in each pass.
    std::vector<unsigned char> bytes = clean;
    bytes[at] ^= 0x40;
    WriteFileBytes(path, bytes);
    ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
    std::vector<int> got(2048);
    std::string said = CaptureStderr([&] {
      ScopedOptions verbose(ZV_VERBOSE);
      EXPECT_EQ(zvvarget(id, 0, &start, &count, got.data()), -1);
    });
    EXPECT_EQ(zverr, ZV_ECORRUPT);
    // The message names the chunk by the index of its first element, 1024, not by its number.
    EXPECT_NE(said.find("variable \"v\": the stored chunk at (1024) is damaged"), std::string::npos)
        << said;
    // Covers only the first chunk, on the handle whose read has just failed: damage in one chunk
    // must not spoil the rest.
    long first = 0, half = 1024;
    EXPECT_EQ(zvvarget(id, 0, &first, &half, got.data()), 0);
    EXPECT_EQ(got[5], values[5]);
    ASSERT_EQ(zvclose(id), 0);
  }
}

}  // namespace
}  // namespace zvtest
