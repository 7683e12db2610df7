// Memory a writer's codec threads keep after it closed.  Shuffling a chunk
// needs a buffer of the chunk's size; a thread may keep a small one for the
// next chunk, but a writer of huge shuffled chunks must not leave every
// codec thread holding one of them for the rest of the process.
//
// Each case runs in a forked child, so that the thread count it asks for is
// the one the pool starts with.
#include <gtest/gtest.h>
#include <malloc.h>
#include <zarvo.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core_testing.h"
#include "memory_bound.h"

namespace zvtest {
namespace {

constexpr long kChunkValues = 4L << 20;  // 32 MiB of doubles
constexpr long kChunks = 4;

// Bytes the allocator holds in blocks of their own (large buffers); under
// AddressSanitizer, whose allocator mallinfo2 does not see, all it holds.
size_t LargeBlockBytes() {
#ifdef ZARVO_TEST_BOUND_BY_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().hblkhd;
#endif
}

struct WriteCase {
  const char* what;
  int codec, level;
};

class CodecThreadMemory : public ::testing::TestWithParam<WriteCase> {};

TEST_P(CodecThreadMemory, AWriterOfLargeShuffledChunksLeavesNoChunkSizedScratch) {
  const WriteCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("shuffled.zv");
  const int code = RunInChild([&]() -> int {
    setenv("ZARVO_THREADS", "2", 1);
    const size_t before = LargeBlockBytes();
    {
      int id = -1;
      if (zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id) != 0) return 20;
      int dim = zvdimdef(id, "time", ZV_UNLIMITED);
      const long chunk = kChunkValues;
      if (zvvardef(id, "v", ZV_DOUBLE, 1, &dim) != 0 || zvvardefchunk(id, 0, &chunk) != 0 ||
          zvvardefcodec(id, 0, c.codec, c.level, 1) != 0 || zvendef(id) != 0)
        return 21;
      std::vector<double> values(static_cast<size_t>(kChunkValues), 2.5);
      for (long k = 0; k < kChunks; ++k) {
        long start = k * kChunkValues, count = kChunkValues;
        if (zvvarput(id, 0, &start, &count, values.data()) != 0) return 22;
      }
      if (zvclose(id) != 0) return 23;
    }
    const size_t kept = LargeBlockBytes() - std::min(LargeBlockBytes(), before);
    // Two threads may keep a few MiB each; one chunk-sized buffer is 32 MiB.
    std::printf("bytes kept after the close: %zu\n", kept);
    return kept < (size_t{16} << 20) ? 0 : 40;
  });
  EXPECT_EQ(code, 0) << "2x: the file was not written; 40: chunk-sized buffers stayed";
}

const WriteCase kCases[] = {{"lz4", ZV_CODEC_LZ4, 1}, {"zstd", ZV_CODEC_ZSTD, 1}};

INSTANTIATE_TEST_SUITE_P(Codecs, CodecThreadMemory, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
}  // namespace zvtest
