// Threads: writers of different files at once (the table of open files is
// shared), and many threads reading and asking about one file at once (its
// read path shares no mutable buffer).  Every value must come back right.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core_testing.h"
#include "record_workload.h"

namespace zvtest {
namespace {

constexpr long kRecords = 300;

std::string WriteOwnFile(const std::string& path) {
  int id = -1;
  if (zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id) != 0) return "create";
  int t = zvdimdef(id, "time", ZV_UNLIMITED), w = zvdimdef(id, "w", kWidth);
  int dims[2] = {t, w};
  if (zvvardef(id, "counts", ZV_INT, 2, dims) != 0 ||
      zvvardef(id, "level", ZV_DOUBLE, 1, dims) != 1 || zvendef(id) == -1)
    return "define";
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

TEST(Threads, ReadersOfOneFileAtOnce) {
  TempDir dir;
  std::string path = dir.file("shared.zv");
  ASSERT_EQ(WriteOwnFile(path), "");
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

}  // namespace
}  // namespace zvtest
