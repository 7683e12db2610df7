// A reader of a live extent-format file that has not synced since the
// writer last committed may find that the writer reused the pages of a chunk
// its header names (a record variable's last chunk moves at every sync).
// The read must give the values of a committed state, never the reused
// bytes and never damage; a chunk that is really damaged still fails.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "core_testing.h"

namespace zvtest {
namespace {

constexpr long kWidth = 64;

// A reader's cache of decoded chunks would serve its old chunk from memory
// and never look at the reused pages: the tests read past it.
class NoChunkCache {
 public:
  NoChunkCache() { setenv("ZARVO_CHUNK_CACHE", "0", 1); }
  ~NoChunkCache() { unsetenv("ZARVO_CHUNK_CACHE"); }
};

int Value(long record, long j) { return static_cast<int>(record * 1000 + j); }

int CreateSeries(const std::string& path) {
  int id = -1;
  EXPECT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  int dims[2] = {zvdimdef(id, "t", ZV_UNLIMITED), zvdimdef(id, "w", kWidth)};
  EXPECT_EQ(zvvardef(id, "series", ZV_INT, 2, dims), 0);  // default chunks
  EXPECT_EQ(zvendef(id), 0);
  return id;
}

int Append(int id, long record) {
  std::vector<int> row(static_cast<size_t>(kWidth));
  for (long j = 0; j < kWidth; ++j) row[static_cast<size_t>(j)] = Value(record, j);
  long start[2] = {record, 0}, count[2] = {1, kWidth};
  return zvvarput(id, 0, start, count, row.data());
}

// "" when the reader's first `records` records read back right.
std::string CheckRecords(int reader, long records) {
  std::vector<int> got(static_cast<size_t>(records * kWidth));
  long start[2] = {0, 0}, count[2] = {records, kWidth};
  if (zvvarget(reader, 0, start, count, got.data()) != 0)
    return std::string("get failed: ") + zvstrerror(zverr);
  for (long r = 0; r < records; ++r)
    for (long j = 0; j < kWidth; ++j)
      if (got[static_cast<size_t>(r * kWidth + j)] != Value(r, j))
        return "record " + std::to_string(r) + " value " + std::to_string(j) + " is wrong";
  return "";
}

TEST(ReaderReuse, AReaderBehindTheWriterReadsCommittedValuesInOneProcess) {
  NoChunkCache no_cache;
  TempDir dir;
  const std::string path = dir.file("live.zv");
  int writer = CreateSeries(path);
  ASSERT_EQ(Append(writer, 0), 0);
  ASSERT_EQ(zvsync(writer), 0);
  int reader = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), 0);
  // Each sync stores the one chunk anew and frees its old pages, which the
  // commits after next reuse: the reader's chunk is overwritten soon.
  for (long r = 1; r < 12; ++r) {
    ASSERT_EQ(Append(writer, r), 0);
    ASSERT_EQ(zvsync(writer), 0);
    ASSERT_EQ(CheckRecords(reader, 1), "") << "after the writer's sync " << r;
  }
  ASSERT_EQ(zvsync(reader), 0);
  ASSERT_EQ(CheckRecords(reader, 12), "");
  ASSERT_EQ(zvclose(reader), 0);
  ASSERT_EQ(zvclose(writer), 0);
}

TEST(ReaderReuse, AReaderFollowsAWriterInAnotherProcess) {
  NoChunkCache no_cache;
  TempDir dir;
  const std::string path = dir.file("follow.zv");
  int id = CreateSeries(path);
  ASSERT_EQ(Append(id, 0), 0);
  ASSERT_EQ(zvclose(id), 0);
  const long kRecords = 3000;
  Child writer([&](const Reporter& out) {
    int w = -1;
    if (zv__open(path.c_str(), ZV_WRITE, nullptr, &w) != 0) return 10;
    for (long r = 1; r < kRecords; ++r) {
      if (Append(w, r) != 0) return 11;
      if (r % 3 == 0 && zvsync(w) != 0) return 12;
      if (r % 300 == 0) out.Report(r);
    }
    return zvclose(w) == 0 ? 0 : 13;
  });
  ASSERT_TRUE(writer.started());
  int reader = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), 0);
  long seen = 1, reads = 0;
  for (int round = 0; seen < kRecords; ++round) {
    // Several reads between syncs, so that the writer gets ahead.
    ASSERT_EQ(CheckRecords(reader, seen), "") << "round " << round << ", " << seen << " records";
    ++reads;
    if (round % 4 == 3) {
      const int status = zvsync(reader) == 0 ? 0 : zverr;
      ASSERT_TRUE(status == 0 || status == ZV_EBUSY) << zvstrerror(status);
      long records = 0;
      ASSERT_EQ(zvdiminq(reader, 0, nullptr, &records), 0);
      ASSERT_GE(records, seen);
      seen = records;
    }
    if (round > 200000) break;
  }
  EXPECT_EQ(writer.Wait(), 0);
  ASSERT_EQ(zvsync(reader), 0);
  ASSERT_EQ(CheckRecords(reader, kRecords), "");
  ASSERT_EQ(zvclose(reader), 0);
  std::printf("reads while following: %ld\n", reads);
}

// A writer that rewrites the same chunks and syncs as fast as it can may
// reuse, before a reader's get reads them, the pages of the header the get
// turned to: the get goes on to newer headers, and gives committed values
// or ZV_EBUSY, never damage on a sound file.
TEST(ReaderReuse, AReaderOutrunByItsWriterGetsCommittedValuesOrBusy) {
  NoChunkCache no_cache;
  TempDir dir;
  const std::string path = dir.file("outrun.zv");
  constexpr long kRecords = 8, kCommits = 2000;
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  int dims[2] = {zvdimdef(id, "t", ZV_UNLIMITED), zvdimdef(id, "w", kWidth)};
  ASSERT_EQ(zvvardef(id, "series", ZV_INT, 2, dims), 0);
  const long one_record[2] = {1, kWidth};
  ASSERT_EQ(zvvardefchunk(id, 0, one_record), 0);
  ASSERT_EQ(zvendef(id), 0);
  auto put = [](int w, long record, long version) {
    std::vector<int> row(static_cast<size_t>(kWidth));
    for (long j = 0; j < kWidth; ++j)
      row[static_cast<size_t>(j)] = static_cast<int>(version * 1000 + j);
    long start[2] = {record, 0}, count[2] = {1, kWidth};
    return zvvarput(w, 0, start, count, row.data());
  };
  for (long r = 0; r < kRecords; ++r) ASSERT_EQ(put(id, r, 0), 0);
  ASSERT_EQ(zvclose(id), 0);
  Child writer([&](const Reporter& out) {
    int w = -1;
    if (zv__open(path.c_str(), ZV_WRITE, nullptr, &w) != 0) return 10;
    for (long k = 1; k <= kCommits; ++k)
      if (put(w, k % kRecords, k) != 0 || zvsync(w) != 0) return 11;
    out.Report(kCommits);
    return zvclose(w) == 0 ? 0 : 12;
  });
  ASSERT_TRUE(writer.started());
  int reader = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), 0);
  std::vector<int> got(static_cast<size_t>(kRecords * kWidth));
  long start[2] = {0, 0}, count[2] = {kRecords, kWidth}, reads = 0, busy = 0;
  // Until the writer is done (or it failed: its exit code tells below).
  while (writer.Poll().empty() && reads < 1000000) {
    ++reads;
    if (zvvarget(reader, 0, start, count, got.data()) != 0) {
      ASSERT_EQ(zverr, ZV_EBUSY) << "read " << reads << ": " << zvstrerror(zverr);
      ++busy;
      continue;
    }
    for (long r = 0; r < kRecords; ++r)
      for (long j = 0; j < kWidth; ++j)
        ASSERT_EQ(got[static_cast<size_t>(r * kWidth + j)] - j,
                  got[static_cast<size_t>(r * kWidth)])
            << "record " << r << " mixes versions, read " << reads;
  }
  EXPECT_EQ(writer.Wait(), 0);
  ASSERT_EQ(zvclose(reader), 0);
  std::printf("reads of an outrun reader: %ld, of which busy %ld\n", reads, busy);
}

// The reader's chunk is damaged in every header the file has: a newer
// commit does not hide it.
TEST(ReaderReuse, DamageSeenThroughTheNewestHeaderStillFails) {
  NoChunkCache no_cache;
  TempDir dir;
  const std::string path = dir.file("damaged.zv");
  int writer = CreateSeries(path);
  int t = 0, other = -1;
  ASSERT_EQ(zvredef(writer), 0);
  ASSERT_EQ(zvvardef(writer, "other", ZV_INT, 1, &t), 1);
  ASSERT_EQ(zvendef(writer), 0);
  ASSERT_EQ(Append(writer, 0), 0);
  ASSERT_EQ(zvsync(writer), 0);
  int reader = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), 0);
  for (long r = 0; r < 4; ++r) {
    long start = r + 1, count = 1;
    ASSERT_EQ(zvvarput(writer, 1, &start, &count, &other), 0);
    ASSERT_EQ(zvsync(writer), 0);
  }
  // The series' chunk, stored once and named by every header since, is
  // found by its values (stored without a codec) and one byte flipped.
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  const int marker = Value(0, 40);
  size_t at = bytes.size();
  for (size_t i = 0; i + 4 <= bytes.size() && at == bytes.size(); ++i)
    if (std::memcmp(&bytes[i], &marker, 4) == 0) at = i;
  ASSERT_LT(at, bytes.size());
  bytes[at] ^= 0x10;
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  EXPECT_NE(CheckRecords(reader, 1), "");
  EXPECT_EQ(zverr, ZV_ECORRUPT);
  ASSERT_EQ(zvclose(reader), 0);
  ASSERT_EQ(zvclose(writer), 0);
}

}  // namespace
}  // namespace zvtest
