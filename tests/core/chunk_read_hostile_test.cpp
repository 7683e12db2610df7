// Reading chunked variables from files that lie, and under pressure: an
// index entry that the file cannot hold must be refused before the library
// allocates a chunk's worth of memory for it; an allocation that fails on a
// codec thread must come back as ZV_ENOMEM, not end the process; and a
// reader whose header names chunk pages that the writer has since reused
// must move on to the newest commit rather than call the file damaged.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zarvo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core_testing.h"
#include "engine/codec_pool.h"
#include "format/crc32c.h"
#include "format/extent_codec.h"
#include "format/prologue.h"
#include "memory_bound.h"
#include "temp_dir.h"

ZARVO_TEST_ALLOCATION_CAP

namespace zvtest {
namespace {

namespace zi = zarvo::internal;

constexpr uint64_t kPage = zi::kExtentPage;
constexpr uint64_t kData = zi::kExtentDataStart;

// A file whose one variable, x doubles, is chunked whole (one chunk of
// 8 * x bytes) with the index entry given; its root claims `end` bytes
// allocated while the file itself holds eight pages of data area.
std::vector<unsigned char> OneChunkFile(uint64_t x, const zi::StoredChunk& entry, uint64_t end) {
  zi::Schema schema;
  schema.format = zi::kFormatExtent;
  schema.dims.push_back(zi::Dimension{"x", x});
  schema.dim_names.Add("x", 0);
  zi::Variable v;
  v.name = "v";
  v.type = ZV_DOUBLE;
  v.dims = {0};
  schema.vars.push_back(v);
  schema.var_names.Add("v", 0);
  zi::StorageMap map;
  map.extents.resize(1);
  map.chunking.resize(1);
  map.chunking[0].lengths = {x};
  map.chunking[0].chunks.Set(0, entry);
  std::vector<unsigned char> blob = zi::EncodeExtentBlob(schema, map, 3);
  zi::ExtentRoot root;
  root.generation = 3;
  root.blob_offset = kData;
  root.blob_length = blob.size();
  root.blob_check = zi::Crc32c(blob.data(), blob.size());
  root.blob_space = kPage;
  root.end = end;
  zi::Prologue prologue;
  prologue.version = zi::kExtentFormatVersion;
  prologue.format = zi::kFormatExtent;
  prologue.slot_size = kPage;
  std::vector<unsigned char> file = zi::EncodePrologue(prologue);
  file.resize(kData + 8 * kPage, 0);
  std::copy(blob.begin(), blob.end(), file.begin() + static_cast<long>(kData));
  std::vector<unsigned char> slot = zi::EncodeExtentSlot(root);
  std::copy(slot.begin(), slot.end(), file.begin() + static_cast<long>(zi::kExtentSlotOffset[0]));
  return file;
}

// A chunk of 256 MiB (the largest there is) named by an entry that cannot
// be sound: its pages lie past the end of the 45 KiB file, or its 16 bytes
// are zeros.  Reading one value must be ZV_ECORRUPT, found before any
// allocation of the chunk's size.
TEST(ChunkEntries, ThatTheFileCannotHoldFailBeforeTheChunkIsAllocated) {
  const uint64_t x = uint64_t{1} << 25;  // doubles: 256 MiB
  const uint64_t gib = uint64_t{1} << 30;
  struct Case {
    const char* what;
    zi::StoredChunk entry;
    uint64_t end;
  };
  const Case cases[] = {
      {"pages past the end of the file", {gib, static_cast<uint32_t>(8 * x + 16), 0}, 2 * gib},
      {"a frame of zeros inside the file", {kData + kPage, 16, 0}, kData + 8 * kPage},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("lying.zv");
    ASSERT_TRUE(WriteFileBytes(path, OneChunkFile(x, c.entry, c.end)));
    const int code = RunWithMemoryBound(size_t{32} << 20, [&]() -> int {
      int id = -1;
      if (zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) != 0) return 10;
      double value = 0;
      long start = 5, count = 1;
      const int got = zvvarget(id, 0, &start, &count, &value);
      const int err = zverr;
      zvclose(id);
      if (got == 0) return 11;
      return err == ZV_ECORRUPT ? 0 : 12 + (err == ZV_ENOMEM);
    });
    EXPECT_EQ(code, 0) << "10: no open, 11: values, 12: another status, 13: ZV_ENOMEM, "
                       << kGrewPastBound << ": memory grew past the bound";
  }
}

#ifndef ZARVO_TEST_BOUND_BY_HEAP
// Writes eight chunks of 32 MiB (doubles of one value, compressed to
// almost nothing) and reopens the file to read.
int EightLargeChunks(const std::string& path, int* id) {
  const long n = 8L << 22, chunk = 1L << 22;
  if (zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, id) != 0) return 20;
  int x = zvdimdef(*id, "x", n);
  if (zvvardef(*id, "v", ZV_DOUBLE, 1, &x) != 0 || zvvardefchunk(*id, 0, &chunk) != 0 ||
      zvvardefcodec(*id, 0, ZV_CODEC_ZSTD, 1, 0) != 0 || zvendef(*id) != 0)
    return 21;
  std::vector<double> values(static_cast<size_t>(n), 1.5);
  long start = 0, count = n;
  if (zvvarput(*id, 0, &start, &count, values.data()) != 0 || zvclose(*id) != 0) return 22;
  return zv__open(path.c_str(), ZV_NOWRITE, nullptr, id) != 0 ? 23 : 0;
}

#endif

// Memory runs out while the codec threads decode a read's chunks: the read
// fails with ZV_ENOMEM and the process goes on.  A child makes its own
// codec threads (a forked one does not inherit its parent's), so all of
// the work happens there.  AddressSanitizer ends a program whose allocation
// fails instead of throwing, so this runs outside it only.
TEST(CodecThreads, AnAllocationThatFailsOnThemIsNoMemory) {
#ifdef ZARVO_TEST_BOUND_BY_HEAP
  GTEST_SKIP() << "a failed allocation ends a program under AddressSanitizer";
#else
  TempDir dir;
  const std::string path = dir.file("large_chunks.zv");
  const int code = RunInChild([&]() -> int {
    setenv("ZARVO_THREADS", "4", 1);
    setenv("ZARVO_CHUNK_CACHE", "0", 1);
    if (zi::CodecThreads() < 2) return 30;
    int id = -1;
    if (int made = EightLargeChunks(path, &id)) return made;
    std::vector<double> out(8u << 22);
    // A read of two chunks starts the codec threads while memory lasts.
    long start = 0, count = 2L << 22;
    if (zvvarget(id, 0, &start, &count, out.data()) != 0) return 24;
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages <= 0) return 31;
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (8u << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 32;
    count = static_cast<long>(out.size());
    const int got = zvvarget(id, 0, &start, &count, out.data());
    const int err = zverr;
    // A task still running on a codec thread would show now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Nothing failed after all: then the values must be the file's, not
    // the fill value of a chunk whose decoding failed without a status.
    if (got == 0)
      return std::all_of(out.begin(), out.end(), [](double v) { return v == 1.5; }) ? 0 : 34;
    return err == ZV_ENOMEM ? 0 : 33;
  });
  EXPECT_EQ(code, 0) << "1006: the process aborted; 2x: the file was not made; 33: not ZV_ENOMEM; "
                        "34: values that are not the file's";
#endif
}

// A read of eight 32 MiB chunks on eight codec threads decodes a batch of
// bounded size at a time, not two chunks per thread: with no cache its
// memory stays well under the variable's 256 MiB.
TEST(CodecThreads, AReadOfLargeChunksHoldsABoundedBatch) {
#ifdef ZARVO_TEST_BOUND_BY_HEAP
  GTEST_SKIP() << "the file takes more memory to write than the heap watch allows for";
#else
  TempDir dir;
  const std::string path = dir.file("large_chunks.zv");
  const int code = RunInChild([&]() -> int {
    setenv("ZARVO_THREADS", "8", 1);
    setenv("ZARVO_CHUNK_CACHE", "0", 1);
    if (zi::CodecThreads() != 8) return 30;
    int id = -1;
    if (int made = EightLargeChunks(path, &id)) return made;
    std::vector<double> out(8u << 22);
    return RunBounded(size_t{160} << 20, [&]() -> int {
      long start = 0, count = static_cast<long>(out.size());
      if (zvvarget(id, 0, &start, &count, out.data()) != 0) return zverr == ZV_ENOMEM ? 34 : 35;
      return std::all_of(out.begin(), out.end(), [](double v) { return v == 1.5; }) ? 0 : 36;
    });
  });
  EXPECT_EQ(code, 0) << "2x: the file was not made; 34: ZV_ENOMEM; 35: another failure; "
                        "36: wrong values";
#endif
}

// A reader holds the first commit's header and reads nothing (so caches
// nothing) while the writer rewrites the variable's one chunk at every
// commit: the pages of the first copy are freed and, some commits later,
// written again.  The reader's read must then succeed with the values of
// one commit, not report damage that is only its own stale view.
TEST(StaleReaders, MoveOnWhenTheirChunksPagesAreReused) {
  TempDir dir;
  const std::string path = dir.file("rewritten.zv");
  const long n = 1024;
  int writer = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &writer), 0);
  int x = zvdimdef(writer, "x", n);
  ASSERT_EQ(zvvardef(writer, "v", ZV_INT, 1, &x), 0);
  ASSERT_EQ(zvvardefchunk(writer, 0, &n), 0);
  ASSERT_EQ(zvendef(writer), 0);
  long start = 0, count = n;
  std::vector<int> values(static_cast<size_t>(n), 1);
  ASSERT_EQ(zvvarput(writer, 0, &start, &count, values.data()), 0);
  ASSERT_EQ(zvsync(writer), 0);
  int reader = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), 0);
  const int rounds = 12;
  for (int round = 2; round <= rounds; ++round) {
    values.assign(static_cast<size_t>(n), round);
    ASSERT_EQ(zvvarput(writer, 0, &start, &count, values.data()), 0);
    ASSERT_EQ(zvsync(writer), 0);
  }
  std::vector<int> seen(static_cast<size_t>(n), -1);
  ASSERT_EQ(zvvarget(reader, 0, &start, &count, seen.data()), 0) << zvstrerror(zverr);
  EXPECT_TRUE(seen[0] == 1 || seen[0] == rounds) << seen[0];
  EXPECT_EQ(seen, std::vector<int>(static_cast<size_t>(n), seen[0]));
  EXPECT_EQ(zvclose(reader), 0);
  EXPECT_EQ(zvclose(writer), 0);
}

}  // namespace
}  // namespace zvtest
