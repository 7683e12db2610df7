// A writer killed with SIGKILL at random moments: while it appends and
// syncs records, every record whose sync returned reads back exactly and the
// file always opens (for writing, too: a dead writer leaves no lock); while it
// redefines a file that holds data, the file opens with the old schema or the
// new one and nothing else, the old data intact.
//
// ZARVO_CRASH_TRIALS changes the number of trials of each kind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "core_testing.h"
#include "differential_checks.h"
#include "record_workload.h"

namespace zvtest {
namespace {

using Clock = std::chrono::steady_clock;

int Trials(int fallback) {
  const char* v = std::getenv("ZARVO_CRASH_TRIALS");
  return v && *v ? std::atoi(v) : fallback;
}

// The child: continues the file from its record count, appending records
// and syncing every few, reporting the record count after each sync.
int AppendForever(const std::string& path, uint64_t seed, const Reporter& out) {
  int id = -1;
  if (zv__open(path.c_str(), ZV_WRITE, nullptr, &id) != 0) return 10;
  long records = 0;
  if (zvdiminq(id, 0, nullptr, &records) == -1) return 11;
  Rng rng(seed);
  for (long r = records; r < records + 100000; ++r) {
    if (!AppendRecord(id, r)) return 12;
    if (rng.Chance(3)) {
      if (zvsync(id) == -1) return 14;
      out.Report(r + 1);
    }
  }
  return zvclose(id) == -1 ? 15 : 0;
}

// The parameter: the create flags, classic or extent format.
class Crash : public ::testing::TestWithParam<int> {};

TEST_P(Crash, KilledAppenderLosesNoSyncedRecord) {
  TempDir dir;
  std::string path = dir.file("records.zv");
  Rng rng(20240611);
  int trials = Trials(300), done = 0, with_reports = 0;
  auto deadline = Clock::now() + std::chrono::seconds(45);
  for (int trial = 0; trial < trials && Clock::now() < deadline; ++trial) {
    if (trial % 40 == 0) CreateRecordFile(path, 0, GetParam());  // keeps the checks cheap
    uint64_t seed = rng.Next();
    Child child([&](const Reporter& out) { return AppendForever(path, seed, out); });
    ASSERT_TRUE(child.started());
    // The kill follows a chosen number of syncs (so that what a trial covers
    // does not depend on the machine's speed or load) and a short random
    // delay: before the first sync, or in or between later ones.
    size_t syncs = rng.Chance(5) ? 0 : 1 + rng.Below(rng.Chance(4) ? 60 : 10);
    bool reported = child.WaitForReports(syncs, 30000);
    long delay_us = static_cast<long>(rng.Below(rng.Chance(2) ? 300 : 3000));
    usleep(static_cast<useconds_t>(delay_us));
    child.Kill();
    int code = child.Wait();
    ASSERT_TRUE(code == 1000 + SIGKILL || code == 0) << "child failed with " << code;
    ASSERT_TRUE(reported) << "the child stopped reporting syncs";
    long synced = child.Poll().empty() ? 0 : child.Poll().back();
    with_reports += child.Poll().empty() ? 0 : 1;
    long records = 0;
    std::string err = CheckRecords(path, synced, &records);
    ASSERT_EQ(err, "") << "trial " << trial << " killed " << delay_us << " us after sync " << syncs;
    ++done;
  }
  EXPECT_GE(done, 100) << "too few trials in the time allowed";
  std::printf("crash trials while appending: %d (%d after at least one sync)\n", done,
              with_reports);
}

// The child of the second variant: reports 1 once open, 2 once the new
// schema is committed.
int Redefine(const std::string& path, const Reporter& out) {
  int id = -1;
  if (zv__open(path.c_str(), ZV_WRITE, nullptr, &id) != 0) return 10;
  out.Report(1);
  if (zvredef(id) == -1) return 11;
  int t = 0, extra = zvdimdef(id, "extra", 3);
  int dims[2] = {t, extra};
  if (zvvardef(id, "added", ZV_SHORT, 2, dims) == -1) return 12;
  if (zvattput(id, -1, "history", ZV_CHAR, 7, "redefed") == -1) return 13;
  if (zvendef(id) == -1) return 14;
  out.Report(2);
  return zvclose(id) == -1 ? 15 : 0;
}

std::string SchemaOf(const std::string& path) {
  int id = -1;
  if (zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) != 0) return "<does not open>";
  std::string schema = DumpFile(id, false);
  zvclose(id);
  return schema;
}

TEST_P(Crash, KilledRedefinitionLeavesOldOrNewSchema) {
  TempDir dir;
  std::string path = dir.file("redef.zv");
  const long bulk = 1L << 18;
  CreateRecordFile(path, bulk, GetParam());
  {
    // Enough data that the rewrite into a new file takes a while.
    Child fill([&](const Reporter& out) { return AppendForever(path, 7, out); });
    fill.WaitForReports(500, 20000);
  }
  long records = 0;
  ASSERT_EQ(CheckRecords(path, 0, &records), "");
  ASSERT_GT(records, 400);
  std::vector<unsigned char> original = ReadFileBytes(path);
  std::string old_schema = SchemaOf(path);

  // How long the redefinition takes once the file is open.
  long redefinition_us = 0;
  {
    Child calibrate([&](const Reporter& out) { return Redefine(path, out); });
    ASSERT_TRUE(calibrate.WaitForReports(1, 30000));
    auto open = Clock::now();
    ASSERT_EQ(calibrate.Wait(), 0);
    redefinition_us = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - open).count());
  }
  std::string new_schema = SchemaOf(path);
  ASSERT_NE(new_schema, old_schema);

  Rng rng(99);
  int trials = Trials(150) / 2 + 1, olds = 0, news = 0;
  auto deadline = Clock::now() + std::chrono::seconds(30);
  for (int trial = 0; trial < trials && Clock::now() < deadline; ++trial) {
    ASSERT_TRUE(WriteFileBytes(path, original));
    Child child([&](const Reporter& out) { return Redefine(path, out); });
    // Stage 0: kill at once; 1..8: once the file is open, somewhere within
    // the redefinition's time; 9: once it has committed.
    int stage = static_cast<int>(rng.Below(10));
    if (stage > 0) {
      ASSERT_TRUE(child.WaitForReports(stage == 9 ? 2 : 1, 30000));
    }
    long delay_us = static_cast<long>(
        rng.Below(static_cast<size_t>(stage >= 1 && stage <= 8 ? redefinition_us + 100 : 200)));
    usleep(static_cast<useconds_t>(delay_us));
    child.Kill();
    child.Wait();
    bool committed = !child.Poll().empty() && child.Poll().back() == 2;
    std::string schema = SchemaOf(path);
    if (stage == 9) {
      EXPECT_TRUE(committed);
    }
    if (schema == old_schema) {
      ++olds;
      EXPECT_FALSE(committed) << "trial " << trial << ": the committed schema was lost";
    } else {
      ++news;
      ASSERT_EQ(schema, new_schema) << "trial " << trial << " after " << delay_us << " us";
    }
    long now_records = 0;
    ASSERT_EQ(CheckRecords(path, records, &now_records), "") << "trial " << trial;
    EXPECT_EQ(now_records, records);
    EXPECT_TRUE(BulkIntact(path, bulk)) << "trial " << trial;
    int writer = -1;
    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &writer), 0) << "a lock was left behind";
    zvclose(writer);
  }
  std::printf("crash trials during a redefinition: %d (old schema %d, new schema %d)\n",
              olds + news, olds, news);
  EXPECT_GT(news, 0) << "no killed redefinition ever got as far as its commit";
  // Whatever the killed writers left beside the file does not stand in the
  // way of the next redefinition.
  ASSERT_TRUE(WriteFileBytes(path, original));
  Child last([&](const Reporter& out) { return Redefine(path, out); });
  EXPECT_EQ(last.Wait(), 0);
  EXPECT_EQ(SchemaOf(path), new_schema);
}

INSTANTIATE_TEST_SUITE_P(Formats, Crash, ::testing::Values(ZV_CLOBBER, ZV_EXTENT),
                         [](const auto& info) { return info.param ? "Extent" : "Classic"; });

}  // namespace
}  // namespace zvtest
