// Record variables of the extent format are chunked by default, and a chunk
// along the record dimension costs the records it holds: the last, partly
// filled chunk of a growing variable is never stored as a whole one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zarvo.h>

#include <string>
#include <vector>

#include "core_testing.h"

namespace zvtest {
namespace {

struct DefaultCase {
  const char* what;
  int type;
  std::vector<long> inner;  // the sizes of the dimensions after the first
  bool record;
  std::vector<long> expected;  // empty: contiguous
};

const DefaultCase kDefaults[] = {
    {"doubles of 10: records of 80 bytes", ZV_DOUBLE, {10}, true, {13107, 10}},
    {"bytes alone: a million records", ZV_BYTE, {}, true, {1 << 20}},
    {"a record of 2 MiB: one per chunk", ZV_FLOAT, {512, 1024}, true, {1, 512, 1024}},
    {"a record past the chunk limit stays contiguous", ZV_SHORT, {16384, 16384}, true, {}},
    {"a fixed variable stays contiguous", ZV_INT, {100}, false, {}},
};

TEST(RecordChunks, DefaultLayoutFillsAMebibyteWithWholeRecords) {
  for (const DefaultCase& c : kDefaults) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    int id = -1;
    ASSERT_EQ(zv__create(dir.file("d.zv").c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
    std::vector<int> dims;
    if (c.record) dims.push_back(zvdimdef(id, "t", ZV_UNLIMITED));
    for (size_t d = 0; d < c.inner.size(); ++d)
      dims.push_back(zvdimdef(id, ("d" + std::to_string(d)).c_str(), c.inner[d]));
    ASSERT_EQ(zvvardef(id, "v", c.type, static_cast<int>(dims.size()), dims.data()), 0);
    // As defined, and as the file keeps it.
    for (int pass = 0; pass < 2; ++pass) {
      int chunked = -1;
      std::vector<long> lengths(dims.size(), -1);
      ASSERT_EQ(zvvarinqchunk(id, 0, &chunked, lengths.data()), 0);
      EXPECT_EQ(chunked, c.expected.empty() ? 0 : 1);
      if (!c.expected.empty()) {
        EXPECT_EQ(lengths, c.expected);
      }
      if (pass == 0) {
        ASSERT_EQ(zvendef(id), 0);
        ASSERT_EQ(zvclose(id), 0);
        ASSERT_EQ(zv__open(dir.file("d.zv").c_str(), ZV_NOWRITE, nullptr, &id), 0);
      }
    }
    ASSERT_EQ(zvclose(id), 0);
  }
}

TEST(RecordChunks, ADefaultChunkedRecordVariableTakesACodec) {
  TempDir dir;
  int id = -1;
  ASSERT_EQ(zv__create(dir.file("c.zv").c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  int t = zvdimdef(id, "t", ZV_UNLIMITED);
  ASSERT_EQ(zvvardef(id, "v", ZV_INT, 1, &t), 0);
  EXPECT_EQ(zvvardefcodec(id, 0, ZV_CODEC_ZSTD, 0, 1), 0);
  ASSERT_EQ(zvclose(id), 0);
}

off_t FileLength(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Chunks of 1024 records of 1 KiB, few of them written, over several
// sessions: the file holds what was written, with a gap of records never
// written reading as the fill value.
class PartialChunk : public ::testing::TestWithParam<int> {};

TEST_P(PartialChunk, StoresOnlyTheRecordsItHolds) {
  TempDir dir;
  const std::string path = dir.file("partial.zv");
  const long kWidth = 256, kFill = -3;
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  int dims[2] = {zvdimdef(id, "t", ZV_UNLIMITED), zvdimdef(id, "w", kWidth)};
  ASSERT_EQ(zvvardef(id, "v", ZV_INT, 2, dims), 0);
  const int fill = static_cast<int>(kFill);
  ASSERT_EQ(zvattput(id, 0, "_FillValue", ZV_INT, 1, &fill), 0);
  const long chunk[2] = {1024, kWidth};
  ASSERT_EQ(zvvardefchunk(id, 0, chunk), 0);
  // Values that no codec shrinks much, so the stored size is the records'.
  ASSERT_EQ(zvvardefcodec(id, 0, GetParam(), 0, 0), 0);
  ASSERT_EQ(zvendef(id), 0);
  auto value = [](long r, long j) { return static_cast<int>((r * 2654435761u + j * 40503u) >> 3); };
  auto put = [&](long r) {
    std::vector<int> row(static_cast<size_t>(kWidth));
    for (long j = 0; j < kWidth; ++j) row[static_cast<size_t>(j)] = value(r, j);
    long start[2] = {r, 0}, count[2] = {1, kWidth};
    return zvvarput(id, 0, start, count, row.data());
  };
  const std::vector<long> written = {0, 1, 2, 6, 7};  // 3..5 never written
  for (long r : written) {
    ASSERT_EQ(put(r), 0);
    ASSERT_EQ(zvsync(id), 0);
    ASSERT_EQ(zvclose(id), 0);
    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), 0);
  }
  ASSERT_EQ(zvclose(id), 0);
  // A whole chunk would be 1 MiB; eight records, rewritten copy-on-write
  // five times, take a few pages each.
  EXPECT_LT(FileLength(path), 256 << 10);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  std::vector<int> got(static_cast<size_t>(8 * kWidth));
  long start[2] = {0, 0}, count[2] = {8, kWidth};
  ASSERT_EQ(zvvarget(id, 0, start, count, got.data()), 0);
  for (long r = 0; r < 8; ++r) {
    const bool was_written = r < 3 || r > 5;
    for (long j = 0; j < kWidth; ++j)
      ASSERT_EQ(got[static_cast<size_t>(r * kWidth + j)], was_written ? value(r, j) : fill)
          << "record " << r << " value " << j;
  }
  ASSERT_EQ(zvclose(id), 0);
}

INSTANTIATE_TEST_SUITE_P(Codecs, PartialChunk, ::testing::Values(ZV_CODEC_NONE, ZV_CODEC_LZ4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == ZV_CODEC_NONE ? "Uncompressed" : "Compressed";
                         });

}  // namespace
}  // namespace zvtest
