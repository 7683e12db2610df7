// Offsets past 4 GiB: the compact format's records may lie beyond 4 GiB (only
// each variable's start and the record size are 32-bit), and the large
// format's fixed variables too.  Sparse files with fill off: nothing is
// written but what the test writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core_testing.h"

namespace zvtest {
namespace {

struct Handle {
  int id = -1;
  ~Handle() {
    if (id >= 0) zvclose(id);
  }
};

TEST(LargeOffsets, RecordsAndVariablesPast4GiB) {
  TempDir dir;
  for (int flags : {ZV_CLOBBER, ZV_LARGE}) {
    std::string path = dir.file(flags ? "large.zv" : "compact.zv");
    Handle f;
    ASSERT_EQ(zv__create(path.c_str(), flags, 0, nullptr, &f.id), 0);
    ASSERT_EQ(zvsetfill(f.id, ZV_NOFILL), ZV_FILL);
    long big = 3L << 30;  // 3 GiB of bytes before the records
    ASSERT_EQ(zvdimdef(f.id, "t", ZV_UNLIMITED), 0);
    ASSERT_EQ(zvdimdef(f.id, "big", big), 1);
    ASSERT_EQ(zvdimdef(f.id, "w", 1024), 2);
    int big_dim = 1, rec_dims[2] = {0, 2};
    ASSERT_EQ(zvvardef(f.id, "bulk", ZV_BYTE, 1, &big_dim), 0);
    ASSERT_EQ(zvvardef(f.id, "rec", ZV_INT, 2, rec_dims), 1);
    if (flags == ZV_LARGE) {
      int far_dims[1] = {1};
      ASSERT_EQ(zvvardef(f.id, "far", ZV_SHORT, 1, far_dims), 2);  // begins past 3 GiB, ends past 9
    }
    ASSERT_EQ(zvendef(f.id), 0);
    const long far_record = 400000;  // 3 GiB + 400000 * 4 KiB: past 4 GiB
    std::vector<int> row(1024);
    for (int i = 0; i < 1024; ++i) row[static_cast<size_t>(i)] = i * 3 + 1;
    long start[2] = {far_record, 0}, count[2] = {1, 1024};
    ASSERT_EQ(zvvarput(f.id, 1, start, count, row.data()), 0);
    long last = big - 1, one = 1;
    unsigned char b = 0xab;
    ASSERT_EQ(zvvarput(f.id, 0, &last, &one, &b), 0);
    short s = -1234;
    if (flags == ZV_LARGE) {
      ASSERT_EQ(zvvarput(f.id, 2, &last, &one, &s), 0);
    }
    ASSERT_EQ(zvclose(f.id), 0);
    f.id = -1;

    ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &f.id), 0);
    long records = 0;
    ASSERT_EQ(zvdiminq(f.id, 0, nullptr, &records), 0);
    EXPECT_EQ(records, far_record + 1);
    std::vector<int> got(1024, 0);
    ASSERT_EQ(zvvarget(f.id, 1, start, count, got.data()), 0);
    EXPECT_EQ(got, row) << (flags ? "large" : "compact");
    unsigned char gb = 0;
    ASSERT_EQ(zvvarget(f.id, 0, &last, &one, &gb), 0);
    EXPECT_EQ(gb, 0xab);
    if (flags == ZV_LARGE) {
      short gs = 0;
      ASSERT_EQ(zvvarget(f.id, 2, &last, &one, &gs), 0);
      EXPECT_EQ(gs, -1234);
    }
    // A record never written lies in the sparse middle: zero bytes.
    start[0] = far_record - 1;
    ASSERT_EQ(zvvarget(f.id, 1, start, count, got.data()), 0);
    EXPECT_EQ(got, std::vector<int>(1024, 0));
    ASSERT_EQ(zvclose(f.id), 0);
    f.id = -1;
    ::remove(path.c_str());
  }
}

}  // namespace
}  // namespace zvtest
