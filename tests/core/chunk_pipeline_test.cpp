// Chunks on their way out of a writer (encoded on the codec threads, not yet
// in the index) and chunks decoded straight into the caller's buffer: gets
// and puts at every moment of that trip see the newest values, against a
// plain array kept beside the file.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <string>
#include <thread>
#include <vector>

#include "core_testing.h"

namespace zvtest {
namespace {

constexpr long kRecords = 24, kX = 96, kChunkRecords = 2, kChunkX = 48;

struct CodecCase {
  const char* what;
  int codec, level, shuffle;
};

const CodecCase kCodecs[] = {{"no codec", ZV_CODEC_NONE, 0, 0},
                             {"zstd with shuffle", ZV_CODEC_ZSTD, 3, 1},
                             {"lz4", ZV_CODEC_LZ4, 1, 0},
                             {"deflate with shuffle", ZV_CODEC_DEFLATE, 1, 1}};

// A slab of (records, x) and what it should read as from the model.
struct Slab {
  long start[2], count[2];
};

const Slab kSlabs[] = {
    {{0, 0}, {kRecords, kX}},             // all of it: whole chunks, each in runs
    {{0, 0}, {kChunkRecords, kChunkX}},   // one chunk, whole
    {{0, kChunkX}, {kRecords, kChunkX}},  // a column of chunks, each one run
    {{2, 0}, {4, kX}},                    // whole rows of chunks
    {{1, 10}, {5, 50}},                   // parts of several
    {{kRecords - 2, 0}, {2, kChunkX}},    // the last chunk written
    {{6, 48}, {kChunkRecords, kChunkX}},  // one chunk, beside others
};

class Model {
 public:
  Model() : values_(kRecords * kX, 0) {}
  int& at(long r, long x) { return values_[static_cast<size_t>(r * kX + x)]; }
  // The slabs that lie within the first `records` records.
  void Check(int id, const std::string& when, long records = kRecords) {
    for (const Slab& s : kSlabs) {
      if (s.start[0] + s.count[0] > records) continue;
      std::vector<int> got(static_cast<size_t>(s.count[0] * s.count[1]), -7);
      ASSERT_EQ(zvvarget(id, 0, s.start, s.count, got.data()), 0) << when;
      for (long r = 0; r < s.count[0]; ++r)
        for (long x = 0; x < s.count[1]; ++x)
          ASSERT_EQ(got[static_cast<size_t>(r * s.count[1] + x)],
                    at(s.start[0] + r, s.start[1] + x))
              << when << ": record " << s.start[0] + r << ", x " << s.start[1] + x
              << " of the slab at (" << s.start[0] << ", " << s.start[1] << ")";
    }
  }

 private:
  std::vector<int> values_;
};

class ChunkPipeline : public ::testing::TestWithParam<CodecCase> {};

TEST_P(ChunkPipeline, GetsAndPutsSeeChunksOnTheirWayOutAndAfter) {
  const CodecCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("pipeline.zv");
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  int dims[2] = {zvdimdef(id, "time", ZV_UNLIMITED), zvdimdef(id, "x", kX)};
  ASSERT_EQ(zvvardef(id, "v", ZV_INT, 2, dims), 0);
  const long chunk[2] = {kChunkRecords, kChunkX};
  ASSERT_EQ(zvvardefchunk(id, 0, chunk), 0);
  ASSERT_EQ(zvvardefcodec(id, 0, c.codec, c.level, c.shuffle), 0);
  ASSERT_EQ(zvendef(id), 0);
  Model model;
  // Two records per put complete a row of chunks each time: they leave for
  // the codec threads while the next puts come.
  for (long r = 0; r < kRecords; r += kChunkRecords) {
    std::vector<int> values(static_cast<size_t>(kChunkRecords * kX));
    for (long i = 0; i < kChunkRecords * kX; ++i) {
      values[static_cast<size_t>(i)] = static_cast<int>(r * 1000 + i * 7 % 311);
      model.at(r + i / kX, i % kX) = values[static_cast<size_t>(i)];
    }
    long start[2] = {r, 0}, count[2] = {kChunkRecords, kX};
    ASSERT_EQ(zvvarput(id, 0, start, count, values.data()), 0);
    model.Check(id, "after the put of record " + std::to_string(r), r + kChunkRecords);
  }
  // Back into chunks that may still be on their way out, and the first ones.
  for (long r : {kRecords - 1, kRecords - 3, 0L}) {
    long start[2] = {r, 47}, count[2] = {1, 2};
    int two[2] = {-100 - static_cast<int>(r), -200 - static_cast<int>(r)};
    ASSERT_EQ(zvvarput(id, 0, start, count, two), 0);
    model.at(r, 47) = two[0];
    model.at(r, 48) = two[1];
  }
  model.Check(id, "after the puts back");
  ASSERT_EQ(zvsync(id), 0);
  model.Check(id, "after the sync");
  ASSERT_EQ(zvclose(id), 0);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  model.Check(id, "reopened");
  model.Check(id, "reopened, read again from the cache");
  ASSERT_EQ(zvclose(id), 0);
}

INSTANTIATE_TEST_SUITE_P(Codecs, ChunkPipeline, ::testing::ValuesIn(kCodecs),
                         [](const ::testing::TestParamInfo<CodecCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

// Writers of different files share the one pool: each waits for its own
// chunks while helping with whoever's are queued.
TEST(ChunkPipelineThreads, WritersOfDifferentChunkedFilesShareThePool) {
  TempDir dir;
  constexpr int kWriters = 3;
  std::vector<std::string> failures(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      const std::string path = dir.file("w" + std::to_string(w) + ".zv");
      int id = -1;
      if (zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id) != 0)
        return void(failures[w] = "create");
      int dims[2] = {zvdimdef(id, "time", ZV_UNLIMITED), zvdimdef(id, "x", kX)};
      const long chunk[2] = {kChunkRecords, kChunkX};
      if (zvvardef(id, "v", ZV_INT, 2, dims) != 0 || zvvardefchunk(id, 0, chunk) != 0 ||
          zvvardefcodec(id, 0, ZV_CODEC_ZSTD, 1, 1) != 0 || zvendef(id) != 0)
        return void(failures[w] = "define");
      std::vector<int> all(static_cast<size_t>(kRecords * kX));
      for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i) * (w + 3);
      for (long r = 0; r < kRecords; r += kChunkRecords) {
        long start[2] = {r, 0}, count[2] = {kChunkRecords, kX};
        if (zvvarput(id, 0, start, count, all.data() + r * kX) != 0)
          return void(failures[w] = "put");
      }
      if (zvclose(id) != 0 || zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) != 0)
        return void(failures[w] = "close and reopen");
      std::vector<int> got(all.size(), -1);
      long start[2] = {0, 0}, count[2] = {kRecords, kX};
      if (zvvarget(id, 0, start, count, got.data()) != 0 || got != all)
        failures[w] = "the values read back differ";
      zvclose(id);
    });
  for (std::thread& t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(failures[w], "") << "writer " << w;
}

}  // namespace
}  // namespace zvtest
