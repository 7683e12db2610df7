// Rewriting the records of a file (a new record variable moves them all):
// records larger than the I/O buffer go through it a piece at a time, so a
// record far larger than memory should hold costs no more than the buffer,
// and the pieces put every value back where it belongs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core_testing.h"
#include "memory_bound.h"

ZARVO_TEST_ALLOCATION_CAP

namespace zvtest {
namespace {

struct Handle {
  int id = -1;
  ~Handle() {
    if (id >= 0) zvclose(id);
  }
};

// A large-format file of two 96 MiB records, sparse (fill off, one byte
// written), gains a record variable: the rewrite stays within a few buffers.
TEST(HugeRecords, RewritingRecordsLargerThanMemoryIsBounded) {
  ScopedOptions quiet(0);
  TempDir dir;
  std::string path = dir.file("huge-records.zv");
  const long width = 96L << 20;
  {
    Handle f;
    ASSERT_EQ(zv__create(path.c_str(), ZV_LARGE, 0, nullptr, &f.id), 0);
    ASSERT_EQ(zvsetfill(f.id, ZV_NOFILL), ZV_FILL);
    ASSERT_EQ(zvdimdef(f.id, "t", ZV_UNLIMITED), 0);
    ASSERT_EQ(zvdimdef(f.id, "w", width), 1);
    int dims[2] = {0, 1};
    ASSERT_EQ(zvvardef(f.id, "wide", ZV_BYTE, 2, dims), 0);
    ASSERT_EQ(zvendef(f.id), 0);
    long start[2] = {1, width - 3}, count[2] = {1, 1};
    unsigned char mark = 0xA5;
    ASSERT_EQ(zvvarput(f.id, 0, start, count, &mark), 0);
  }
  int code = RunWithMemoryBound(64L << 20, [&] {
    int id = -1;
    if (zv__open(path.c_str(), ZV_WRITE, nullptr, &id) != 0) return 10;
    zvsetfill(id, ZV_NOFILL);
    int dim = 0;
    if (zvredef(id) == -1 || zvvardef(id, "added", ZV_INT, 1, &dim) != 1) return 11;
    if (zvendef(id) == -1) return 12 + (zverr == ZV_ENOMEM ? 1 : 0);
    return zvclose(id) == 0 ? 0 : 14;
  });
  ASSERT_EQ(code, 0);
  Handle f;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &f.id), 0);
  long start[2] = {1, width - 4}, count[2] = {1, 3};
  unsigned char got[3] = {1, 1, 1};
  ASSERT_EQ(zvvarget(f.id, 0, start, count, got), 0);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 0xA5);
  EXPECT_EQ(got[2], 0);
  int added[2] = {-1, -1};
  long astart = 0, acount = 2;
  ASSERT_EQ(zvvarget(f.id, 1, &astart, &acount, added), 0);
  EXPECT_EQ(added[0], 0);
  EXPECT_EQ(added[1], 0);
}

// A sparse record region stays sparse when a record variable is added: the
// holes of the old variables read as zeros and need no bytes on disk, with
// fill on or off, for records larger than the buffer (copied in pieces) and
// smaller ones (many at a time).  The new variable still gets its fill values.
TEST(HugeRecords, RewritingASparseFileKeepsItsHoles) {
  ScopedOptions quiet(0);
  struct Case {
    long width;  // bytes of "wide" per record
    long records;
    int fill;
  };
  for (const Case& c : {Case{64L << 20, 2, ZV_NOFILL}, Case{64L << 20, 2, ZV_FILL},
                        Case{256L << 10, 256, ZV_NOFILL}, Case{256L << 10, 256, ZV_FILL}}) {
    SCOPED_TRACE("width " + std::to_string(c.width) + (c.fill == ZV_FILL ? ", fill" : ""));
    TempDir dir;
    std::string path = dir.file("sparse.zv");
    const unsigned char mark = 0x5A;
    {
      Handle f;
      ASSERT_EQ(zv__create(path.c_str(), ZV_LARGE, 0, nullptr, &f.id), 0);
      ASSERT_EQ(zvsetfill(f.id, ZV_NOFILL), ZV_FILL);
      ASSERT_EQ(zvdimdef(f.id, "t", ZV_UNLIMITED), 0);
      ASSERT_EQ(zvdimdef(f.id, "w", c.width), 1);
      int dims[2] = {0, 1};
      ASSERT_EQ(zvvardef(f.id, "wide", ZV_BYTE, 2, dims), 0);
      ASSERT_EQ(zvendef(f.id), 0);
      for (long r : {0L, c.records - 1}) {
        long start[2] = {r, c.width / 2}, count[2] = {1, 1};
        ASSERT_EQ(zvvarput(f.id, 0, start, count, &mark), 0);
      }
    }
    Handle f;
    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &f.id), 0);
    ASSERT_EQ(zvsetfill(f.id, c.fill), ZV_FILL);
    int dim = 0;
    ASSERT_EQ(zvredef(f.id), 0);
    ASSERT_EQ(zvvardef(f.id, "added", ZV_INT, 1, &dim), 1);
    ASSERT_EQ(zvendef(f.id), 0);
    ASSERT_EQ(zvclose(f.id), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_GE(st.st_size, c.width * c.records);
    EXPECT_LT(static_cast<long>(st.st_blocks) * 512, 8L << 20) << "the holes were written";
    ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &f.id), 0);
    for (long r : {0L, c.records / 2, c.records - 1}) {
      long start[2] = {r, c.width / 2 - 1}, count[2] = {1, 3};
      unsigned char got[3] = {1, 1, 1};
      ASSERT_EQ(zvvarget(f.id, 0, start, count, got), 0);
      const unsigned char middle = r == 0 || r == c.records - 1 ? mark : 0;
      EXPECT_EQ(got[0], 0);
      EXPECT_EQ(got[1], middle) << "record " << r;
      EXPECT_EQ(got[2], 0);
    }
    std::vector<int> added(static_cast<size_t>(c.records), -1);
    long astart = 0, acount = c.records;
    ASSERT_EQ(zvvarget(f.id, 1, &astart, &acount, added.data()), 0);
    for (int v : added) ASSERT_EQ(v, c.fill == ZV_FILL ? ZV_FILL_INT : 0);
  }
}

// The same rewrite through the smallest buffer and through the default one
// (records then go whole, many at a time) leaves the same file: old values
// in their new places, new variables filled.
TEST(HugeRecords, PiecesAndWholeRecordsAgree) {
  ScopedOptions quiet(0);
  TempDir dir;
  std::vector<std::string> dumps;
  for (unsigned buffer : {4096u, 0u}) {
    std::string path = dir.file("records-" + std::to_string(buffer) + ".zv");
    Handle f;
    ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &f.id), 0);
    ASSERT_EQ(zvdimdef(f.id, "t", ZV_UNLIMITED), 0);
    ASSERT_EQ(zvdimdef(f.id, "a", 3001), 1);
    ASSERT_EQ(zvdimdef(f.id, "b", 701), 2);
    int a_dims[2] = {0, 1}, b_dims[2] = {0, 2};
    ASSERT_EQ(zvvardef(f.id, "shorts", ZV_SHORT, 2, a_dims), 0);
    ASSERT_EQ(zvvardef(f.id, "doubles", ZV_DOUBLE, 2, b_dims), 1);
    ASSERT_EQ(zvendef(f.id), 0);
    std::vector<short> shorts(3 * 3001);
    std::vector<double> doubles(3 * 701);
    for (size_t i = 0; i < shorts.size(); ++i) shorts[i] = static_cast<short>(i * 7 - 5000);
    for (size_t i = 0; i < doubles.size(); ++i) doubles[i] = static_cast<double>(i) / 3.0;
    long start[2] = {0, 0}, a_count[2] = {3, 3001}, b_count[2] = {3, 701};
    ASSERT_EQ(zvvarput(f.id, 0, start, a_count, shorts.data()), 0);
    ASSERT_EQ(zvvarput(f.id, 1, start, b_count, doubles.data()), 0);
    ASSERT_EQ(zvclose(f.id), 0);
    f.id = -1;

    unsigned hint = buffer;
    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, &hint, &f.id), 0);
    ASSERT_EQ(zvredef(f.id), 0);
    int c_dims[2] = {0, 2};
    ASSERT_EQ(zvvardef(f.id, "floats", ZV_FLOAT, 2, c_dims), 2);
    ASSERT_EQ(zvvardef(f.id, "bytes", ZV_BYTE, 2, a_dims), 3);
    ASSERT_EQ(zvendef(f.id), 0);
    std::vector<short> shorts_after(shorts.size());
    std::vector<double> doubles_after(doubles.size());
    ASSERT_EQ(zvvarget(f.id, 0, start, a_count, shorts_after.data()), 0);
    ASSERT_EQ(zvvarget(f.id, 1, start, b_count, doubles_after.data()), 0);
    EXPECT_EQ(shorts_after, shorts) << "buffer " << buffer;
    EXPECT_EQ(doubles_after, doubles) << "buffer " << buffer;
    std::vector<float> floats(3 * 701);
    ASSERT_EQ(zvvarget(f.id, 2, start, b_count, floats.data()), 0);
    for (float x : floats) ASSERT_EQ(x, ZV_FILL_FLOAT) << "buffer " << buffer;
    std::vector<unsigned char> bytes(3 * 3001);
    ASSERT_EQ(zvvarget(f.id, 3, start, a_count, bytes.data()), 0);
    for (unsigned char x : bytes) ASSERT_EQ(x, ZV_FILL_BYTE) << "buffer " << buffer;
    dumps.push_back(DumpFile(f.id, true));
  }
  EXPECT_EQ(dumps[0], dumps[1]);
}

}  // namespace
}  // namespace zvtest
