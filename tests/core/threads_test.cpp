// Threads: writers of different files at once (the table of open files is
// shared), many threads reading and asking about one file at once (its read
// path shares no mutable buffer), and threads failing at once, each of which
// must read its own status in zverr.  Every value must come back right.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core_testing.h"
#include "record_workload.h"

namespace zvtest {
namespace {

constexpr long kRecords = 300;

// chunked: in the extent format, both variables chunked and compressed, so
// that readers share the file's cache of decoded chunks.
std::string WriteOwnFile(const std::string& path, bool chunked = false) {
  int id = -1;
  if (zv__create(path.c_str(), chunked ? ZV_EXTENT : ZV_CLOBBER, 0, nullptr, &id) != 0)
    return "create";
  int t = zvdimdef(id, "time", ZV_UNLIMITED), w = zvdimdef(id, "w", kWidth);
  int dims[2] = {t, w};
  if (zvvardef(id, "counts", ZV_INT, 2, dims) != 0 ||
      zvvardef(id, "level", ZV_DOUBLE, 1, dims) != 1)
    return "define";
  const long counts_chunk[2] = {7, kWidth}, level_chunk[1] = {5};
  if (chunked &&
      (zvvardefchunk(id, 0, counts_chunk) == -1 ||
       zvvardefcodec(id, 0, ZV_CODEC_ZSTD, 0, 1) == -1 || zvvardefchunk(id, 1, level_chunk) == -1 ||
       zvvardefcodec(id, 1, ZV_CODEC_LZ4, 0, 0) == -1))
    return "chunks";
  if (zvendef(id) == -1) return "define";
  for (long r = 0; r < kRecords; ++r) {
    if (!AppendRecord(id, r)) return "append";
    if (r % 50 == 49 && zvsync(id) == -1) return "sync";
  }
  if (zvclose(id) == -1) return "close";
  long records = 0;
  std::string err = CheckRecords(path, kRecords, &records);
  return err.empty() && records != kRecords ? "record count" : err;
}

TEST(Threads, WritersOfDifferentFilesAtOnce) {
  TempDir dir;
  std::vector<std::string> errors(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < errors.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3 && errors[t].empty(); ++round)
        errors[t] = WriteOwnFile(dir.file("own" + std::to_string(t) + ".zv"));
    });
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < errors.size(); ++t) EXPECT_EQ(errors[t], "") << "thread " << t;
}

class ThreadsReadingOneFile : public ::testing::TestWithParam<bool> {};

TEST_P(ThreadsReadingOneFile, ReadersOfOneFileAtOnce) {
  TempDir dir;
  std::string path = dir.file("shared.zv");
  ASSERT_EQ(WriteOwnFile(path, GetParam()), "");
  int shared = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &shared), 0);
  std::vector<std::string> errors(6);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < errors.size(); ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40 && errors[t].empty(); ++i) {
        long records = 0;
        int ndims, nvars, ngatts, recdim;
        if (zvinquire(shared, &ndims, &nvars, &ngatts, &recdim) == -1 || nvars != 2 ||
            zvvarid(shared, "level") != 1 || zvdimid(shared, "w") != 1)
          errors[t] = "inquiries";
        else
          errors[t] = CheckOpenRecords(shared, kRecords, &records);
        if (t % 2 == 1 && errors[t].empty())  // other threads open, read, close their own
          errors[t] = CheckRecords(path, kRecords, &records);
      }
    });
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < errors.size(); ++t) EXPECT_EQ(errors[t], "") << "thread " << t;
  EXPECT_EQ(zvclose(shared), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ThreadsReadingOneFile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Chunked" : "Contiguous";
                         });

// Two threads fail different calls, first in strict turns (each reads its
// status only after the other has failed since: a word shared by the process
// then holds the other's status every time), then freely at once.
TEST(Threads, EachThreadReadsItsOwnLastStatus) {
  constexpr int kTurns = 2000, kFree = 20000;
  struct Failing {
    int status;
    int (*call)();
  };
  const Failing failing[2] = {{ZV_EBADID, [] { return zvdimid(1 << 20, "x"); }},
                              {ZV_EBADTYPE, [] { return zvtypelen(99); }}};
  zverr = ZV_EIO;  // this thread's: the others start at 0
  std::atomic<int> turn{0};
  std::vector<std::string> errors(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      const Failing& mine = failing[t];
      if (zverr != 0) errors[t] = "a new thread starts with status " + std::to_string(zverr);
      for (int i = 0; i < kTurns; ++i) {
        while (turn.load() != 2 * i + t) std::this_thread::yield();
        if (i > 0 && zverr != mine.status && errors[t].empty())
          errors[t] = "in turn " + std::to_string(i) + " the status read " + std::to_string(zverr);
        if (mine.call() != -1 && errors[t].empty()) errors[t] = "the call did not fail";
        turn.fetch_add(1);
      }
      for (int i = 0; i < kFree && errors[t].empty(); ++i) {
        zverr = 0;
        if (mine.call() != -1 || zverr != mine.status)
          errors[t] = "at once, the status read " + std::to_string(zverr);
      }
    });
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < errors.size(); ++t) EXPECT_EQ(errors[t], "") << "thread " << t;
  EXPECT_EQ(zverr, ZV_EIO) << "another thread's failure reached this thread's status";
  zverr = 0;
}

}  // namespace
}  // namespace zvtest
