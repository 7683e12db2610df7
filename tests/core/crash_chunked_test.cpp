// A writer of chunked, compressed variables killed with SIGKILL at random
// moments, while it rewrites parts of a fixed variable, appends records and
// rewrites older ones between commits: the file always opens (for writing
// too) and every variable equals its state at the commit the file holds,
// which is the last one the writer reported or a later one.
//
// ZARVO_CRASH_TRIALS changes the number of trials.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "core_testing.h"
#include "differential_checks.h"
#include "engine/extent_store.h"

namespace zvtest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kField = 4096, kWidth = 64;

// The whole history is a function of the round, so that the state after any
// round can be rebuilt here: round k writes a band of the field, appends
// record k and, every fifth round, rewrites an older record.
struct State {
  std::vector<int> field = std::vector<int>(static_cast<size_t>(kField), -1);
  std::vector<int> series;  // records * kWidth
};

long BandStart(long k) { return k * 613 % kField; }
long BandCount(long k) { return std::min(kField - BandStart(k), 300 + k % 500); }
int RecordValue(long k, long record, long j) {
  return static_cast<int>(k * 100000 + record * 100 + j);
}

int Round(int id, long k, State* state) {
  std::vector<int> band(static_cast<size_t>(BandCount(k)));
  for (long i = 0; i < BandCount(k); ++i)
    band[static_cast<size_t>(i)] = static_cast<int>(k * 7 + i);
  long start = BandStart(k), count = BandCount(k);
  if (id >= 0 && zvvarput(id, 0, &start, &count, band.data()) != 0) return -1;
  std::copy(band.begin(), band.end(), state->field.begin() + start);
  auto put_record = [&](long record) {
    std::vector<int> row(static_cast<size_t>(kWidth));
    for (long j = 0; j < kWidth; ++j) row[static_cast<size_t>(j)] = RecordValue(k, record, j);
    long at[2] = {record, 0}, edge[2] = {1, kWidth};
    if (id >= 0 && zvvarput(id, 1, at, edge, row.data()) != 0) return -1;
    if (state->series.size() < static_cast<size_t>((record + 1) * kWidth))
      state->series.resize(static_cast<size_t>((record + 1) * kWidth));
    std::copy(row.begin(), row.end(), state->series.begin() + record * kWidth);
    return 0;
  };
  if (put_record(k) != 0) return -1;
  return k % 5 == 4 ? put_record(k / 2) : 0;
}

void CreateChunkedFile(const std::string& path) {
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  int x = zvdimdef(id, "x", kField), t = zvdimdef(id, "t", ZV_UNLIMITED),
      w = zvdimdef(id, "w", kWidth);
  int dims[2] = {t, w};
  ASSERT_EQ(zvvardef(id, "field", ZV_INT, 1, &x), 0);
  ASSERT_EQ(zvvardef(id, "series", ZV_INT, 2, dims), 1);
  const int fill = -1;
  ASSERT_EQ(zvattput(id, 0, "_FillValue", ZV_INT, 1, &fill), 0);
  const long field_chunk = 1024, series_chunk[2] = {8, kWidth};
  ASSERT_EQ(zvvardefchunk(id, 0, &field_chunk), 0);
  ASSERT_EQ(zvvardefcodec(id, 0, ZV_CODEC_ZSTD, 0, 1), 0);
  ASSERT_EQ(zvvardefchunk(id, 1, series_chunk), 0);
  ASSERT_EQ(zvvardefcodec(id, 1, ZV_CODEC_LZ4, 0, 1), 0);
  ASSERT_EQ(zvclose(id), 0);
}

// The child: rounds from 0, a commit now and then, reporting each round
// committed.
int WriteRounds(const std::string& path, uint64_t seed, const Reporter& out) {
  int id = -1;
  if (zv__open(path.c_str(), ZV_WRITE, nullptr, &id) != 0) return 10;
  Rng rng(seed);
  State state;
  for (long k = 0; k < 100000; ++k) {
    if (Round(id, k, &state) != 0) return 11;
    if (rng.Chance(3)) {
      if (zvsync(id) != 0) return 12;
      out.Report(k + 1);
    }
  }
  return zvclose(id) == 0 ? 0 : 13;
}

// "" when the file holds the state after some round at or past `rounds`.
std::string CheckCommitted(const std::string& path, long rounds) {
  int id = -1;
  if (zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) != 0) return "does not open";
  long records = -1;
  zvdiminq(id, 1, nullptr, &records);
  State want;
  for (long k = 0; k < records; ++k) Round(-1, k, &want);
  State got;
  got.series.resize(want.series.size());
  long zero = 0, n = kField, start[2] = {0, 0}, count[2] = {records, kWidth};
  bool read = zvvarget(id, 0, &zero, &n, got.field.data()) == 0 &&
              (records == 0 || zvvarget(id, 1, start, count, got.series.data()) == 0);
  zvclose(id);
  if (!read) return std::string("a get failed: ") + zvstrerror(zverr);
  if (records < rounds)
    return std::to_string(records) + " rounds in the file, " + std::to_string(rounds) +
           " committed";
  if (got.field != want.field) return "the field is not as after round " + std::to_string(records);
  if (got.series != want.series)
    return "the series is not as after round " + std::to_string(records);
  return "";
}

TEST(CrashChunked, KilledWriterLeavesEveryVariableAsAtACommit) {
  TempDir dir;
  const std::string path = dir.file("chunked.zv");
  Rng rng(20250301);
  const char* v = std::getenv("ZARVO_CRASH_TRIALS");
  const int trials = v && *v ? std::atoi(v) : 120;
  int done = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(40);
  for (int trial = 0; trial < trials && Clock::now() < deadline; ++trial) {
    // Half the writers keep their chunk indexes in leaves of three chunks.
    zarvo::internal::IndexPagingForTests() =
        trial % 2 ? zarvo::internal::IndexPaging{0, 3} : zarvo::internal::IndexPaging{};
    CreateChunkedFile(path);
    const uint64_t seed = rng.Next();
    Child child([&](const Reporter& out) { return WriteRounds(path, seed, out); });
    ASSERT_TRUE(child.started());
    const size_t commits = rng.Chance(5) ? 0 : 1 + rng.Below(rng.Chance(4) ? 40 : 8);
    const bool reported = child.WaitForReports(commits, 30000);
    usleep(static_cast<useconds_t>(rng.Below(rng.Chance(2) ? 300 : 3000)));
    child.Kill();
    const int code = child.Wait();
    ASSERT_TRUE(code == 1000 + SIGKILL || code == 0) << "child failed with " << code;
    ASSERT_TRUE(reported) << "the child stopped reporting commits";
    const long committed = child.Poll().empty() ? 0 : child.Poll().back();
    ASSERT_EQ(CheckCommitted(path, committed), "")
        << "trial " << trial << (trial % 2 ? ", chunk indexes in leaves" : "");
    int writer = -1;
    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &writer), 0) << "trial " << trial;
    ASSERT_EQ(zvclose(writer), 0);
    ++done;
  }
  EXPECT_GE(done, 40) << "too few trials in the time allowed";
  std::printf("crash trials of a chunked writer: %d\n", done);
}

}  // namespace
}  // namespace zvtest
