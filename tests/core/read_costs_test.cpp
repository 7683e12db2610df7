// Strided reads choose between a system call per run and covering reads by
// the prices of this machine: where calls are dear and bytes cheap, a
// column of a wide variable is read in a few covering spans; where bytes
// are dear, run by run, even over gaps a fixed rule would read across.
// A thread whose scratch memory is new pays for its pages too, so that where
// page faults are dear it reads run by run, although bytes are cheap.
// The prices are set here (as if learnt), the reads are counted by the
// test environment, and every value must read back right either way.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/read_costs.h"
#include "env/env.h"
#include "fault_env.h"
#include "temp_dir.h"

namespace {

using zarvo::internal::ReadCosts;
using zvtest::FaultEnv;

constexpr long kRows = 256;

double Value(long row, long col) { return static_cast<double>(row * 100000 + col); }

std::string MakeGrid(const TempDir& dir, long cols) {
  std::string path = dir.file("grid" + std::to_string(cols) + ".zv");
  int id = -1;
  EXPECT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id), 0);
  int dims[2] = {zvdimdef(id, "row", kRows), zvdimdef(id, "col", cols)};
  zvvardef(id, "grid", ZV_DOUBLE, 2, dims);
  zvsetfill(id, ZV_NOFILL);
  EXPECT_EQ(zvendef(id), 0);
  std::vector<double> row(static_cast<size_t>(cols));
  for (long r = 0; r < kRows; ++r) {
    for (long c = 0; c < cols; ++c) row[static_cast<size_t>(c)] = Value(r, c);
    long start[2] = {r, 0}, count[2] = {1, cols};
    EXPECT_EQ(zvvarput(id, 0, start, count, row.data()), 0);
  }
  EXPECT_EQ(zvclose(id), 0);
  return path;
}

// Prices as if learnt, with every sample taken so that the reads below
// do not change them.
void SetPrices(double call_ns, double byte_ns, double page_ns = 0) {
  ReadCosts::ResetForTesting();
  const uint64_t span = 1 << 20;
  for (int i = 0; i < 64; ++i) {
    ReadCosts::NoteCalls(1, call_ns);
    ReadCosts::NoteSpan(span, call_ns + byte_ns * static_cast<double>(span));
    if (page_ns > 0) ReadCosts::NoteFreshPages(1, page_ns);
  }
  ASSERT_FALSE(ReadCosts::WantCalls());
  ASSERT_FALSE(ReadCosts::WantSpans());
}

// Reads column `col` of the grid; returns the number of I/O operations the
// read took (open and close excluded).
long ReadColumn(const std::string& path, long col) {
  FaultEnv env(FaultEnv::Mode::kCount, 0, 0);
  zarvo::internal::SetEnvForTesting(&env);
  int id = -1;
  EXPECT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  const long before = env.operations();
  std::vector<double> column(kRows, -1);
  long start[2] = {0, col}, count[2] = {kRows, 1};
  EXPECT_EQ(zvvarget(id, 0, start, count, column.data()), 0);
  const long reads = env.operations() - before;
  EXPECT_EQ(zvclose(id), 0);
  zarvo::internal::SetEnvForTesting(nullptr);
  env.ReleaseDescriptors();
  for (long r = 0; r < kRows; ++r) EXPECT_EQ(column[static_cast<size_t>(r)], Value(r, col)) << r;
  return reads;
}

struct Case {
  const char* name;
  long cols;       // row length: the gap between two values of a column
  double call_ns;  // price of a system call
  double byte_ns;  // price per byte of a covering read
  bool covering;   // expected: a few covering spans, else one read per row
  double page_ns;  // price of a fresh page of scratch (0: not yet known)
  bool fresh;      // read on a new thread, whose scratch is empty
};

TEST(ReadCosts, StridedReadsFollowThePrices) {
  TempDir dir;
  const Case cases[] = {
      // 16 KiB rows: past any fixed gap, yet cheap to read over here.
      {"dear calls, wide rows", 2048, 1e6, 0.001, true, 0, false},
      {"cheap calls, wide rows", 2048, 100, 1.0, false, 0, false},
      // 1 KiB rows: a fixed rule reads over them; dear bytes say no.
      {"dear bytes, narrow rows", 128, 10, 10.0, false, 0, false},
      {"usual prices, narrow rows", 128, 800, 0.15, true, 0, false},
      // Cheap bytes, but every 16 KiB row read over would fault four new
      // pages in, each dearer than the call it saves...
      {"fresh scratch, dear faults", 2048, 800, 0.001, false, 1e4, true},
      // ...unless faults are cheap,
      {"fresh scratch, cheap faults", 2048, 800, 0.001, true, 1, true},
      // or the scratch is already there (the cases above grew it).
      {"grown scratch, dear faults", 2048, 800, 0.001, true, 1e4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeGrid(dir, c.cols);
    SetPrices(c.call_ns, c.byte_ns, c.page_ns);
    long reads = 0;
    if (c.fresh) {
      std::thread reader([&] { reads = ReadColumn(path, c.cols / 2); });
      reader.join();
    } else {
      reads = ReadColumn(path, c.cols / 2);
    }
    if (c.covering)
      EXPECT_LE(reads, kRows / 16);  // a span covers 16 or more rows, not one
    else
      EXPECT_GE(reads, kRows);
  }
  ReadCosts::ResetForTesting();
}

TEST(ReadCosts, LearnsThePricesFromItsOwnReads) {
  TempDir dir;
  const std::string path = MakeGrid(dir, 2048);
  ReadCosts::ResetForTesting();
  // A fresh process knows neither price: the first reads are run by run
  // (timing the calls), then one span reads over the rows (timing bytes).
  ReadColumn(path, 7);
  EXPECT_GT(ReadCosts::PerCall(), 0);
  EXPECT_GT(ReadCosts::PerByte(), 0);
  // The span's scratch grew on the way: its pages were timed as well.
  EXPECT_GT(ReadCosts::PerFreshPage(), 0);
  ReadCosts::ResetForTesting();
}

}  // namespace
