// Round trips of every call and every type in every format: written, closed,
// and read back by a new handle in this process and in another one.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "basic_helpers.h"
#include "temp_dir.h"

namespace {

using basic::Values;

// Records, rows and columns have different sizes, so a mix-up of dimensions changes the shape and
// shows up in the checks.
constexpr long kRecords = 5;
constexpr long kRows = 3;
constexpr long kCols = 4;

// The parameter is the flag value given to zv__create. Write fills the file at path_ and closes
// it; Check opens it afresh, so the two share nothing but the path and the rule that derives
// values from type and seed.
class BasicRoundTrip : public ::testing::TestWithParam<int> {
 protected:
  // Per type t (index i): fixed variable "f<t>" (rows, cols), record variable
  // "r<t>" (time, cols), attribute "a<t>" on "f<t>" and global "g<t>".
  void Write() {
    int id = -1;
    ASSERT_EQ(zv__create(path_.c_str(), GetParam(), 0, nullptr, &id), 0);
    int time = zvdimdef(id, "time", ZV_UNLIMITED);
    int rows = zvdimdef(id, "rows", kRows);
    int cols = zvdimdef(id, "cols", kCols);
    // Check compares against dimension ids 0 and 2 as literals, so the numbering is pinned here.
    ASSERT_EQ(time, 0);
    ASSERT_EQ(cols, 2);
    for (int t : basic::kAllTypes) {
      int fdims[] = {rows, cols}, rdims[] = {time, cols};
      std::string n = std::to_string(t);
      // Ids follow definition order, two per type, so this relies on kAllTypes listing the type
      // codes 1 to 6 in ascending order. Type 6 gets ids 10 and 11.
      ASSERT_EQ(zvvardef(id, ("f" + n).c_str(), t, 2, fdims), 2 * (t - 1));
      ASSERT_EQ(zvvardef(id, ("r" + n).c_str(), t, 2, rdims), 2 * (t - 1) + 1);
      // The element count equals the type code, so the attributes have lengths 1 to 6.
      std::vector<unsigned char> a = Values(t, static_cast<size_t>(t), 100 + t);
      ASSERT_EQ(zvattput(id, 2 * (t - 1), ("a" + n).c_str(), t, t, a.data()), 0);
      ASSERT_EQ(zvattput(id, -1, ("g" + n).c_str(), t, t, a.data()), 0);
    }
    ASSERT_EQ(zvattput(id, -1, "empty", ZV_DOUBLE, 0, nullptr), 0);
    ASSERT_EQ(zvendef(id), 0);
    for (int t : basic::kAllTypes) {
      long start[2] = {0, 0}, fixed[2] = {kRows, kCols};
      // Seeds are t for fixed data, 50 + t for record data and 100 + t for attributes. Check must
      // use the same ones to rebuild the expected bytes.
      std::vector<unsigned char> f = Values(t, kRows * kCols, t);
      ASSERT_EQ(zvvarput(id, 2 * (t - 1), start, fixed, f.data()), 0);
      std::vector<unsigned char> r = Values(t, kRecords * kCols, 50 + t);
      // Size in bytes of one record's part of this variable, used to step through the untyped
      // buffer.
      const size_t row = kCols * static_cast<size_t>(zvtypelen(t));
      for (long k = 0; k < kRecords; ++k) {  // one record per call
        long at[2] = {k, 0}, one[2] = {1, kCols};
        ASSERT_EQ(zvvarput(id, 2 * (t - 1) + 1, at, one, r.data() + k * row), 0);
      }
    }
    ASSERT_EQ(zvclose(id), 0);
  }

  // Reads everything back; returns a description of the first difference.
  std::string Check() const {
    // Problems are returned as text, not raised as test assertions, because this also runs in a
    // forked child that can report back just an exit code.
    int id = -1;
    if (zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id) != 0) return "open";
    int ndims, nvars, ngatts, recdim, format;
    zvinquire(id, &ndims, &nvars, &ngatts, &recdim);
    zv_inq_format(id, &format);
    std::string err;
    // Keeps the first failure; later checks still run but cannot overwrite it.
    auto expect = [&err](bool ok, const std::string& what) {
      if (!ok && err.empty()) err = what;
    };
    // Twelve variables are two for each of six types. Seven global attributes are the six "g" ones
    // plus "empty".
    expect(ndims == 3 && nvars == 12 && ngatts == 7 && recdim == 0, "inquire");
    // The extent flag is tested before the large one, and a parameter with neither means the
    // compact format.
    const int wanted = GetParam() & ZV_EXTENT  ? ZV_FORMAT_EXTENT
                       : GetParam() & ZV_LARGE ? ZV_FORMAT_LARGE
                                               : ZV_FORMAT_COMPACT;
    expect(format == wanted, "format");
    long size = -1;
    char name[ZV_MAX_NAME + 1];
    expect(zvdiminq(id, 0, name, &size) == 0 && size == kRecords && std::string(name) == "time",
           "record count");
    for (int t : basic::kAllTypes) {
      std::string n = std::to_string(t);
      int fv = zvvarid(id, ("f" + n).c_str()), rv = zvvarid(id, ("r" + n).c_str());
      expect(fv == 2 * (t - 1) && rv == fv + 1, "varid " + n);
      int type = 0, nd = 0, dims[ZV_MAX_VAR_DIMS], natts = -1;
      zvvarinq(id, rv, name, &type, &nd, dims, &natts);
      // The attributes were put on the fixed variable, so the record variable must report none.
      expect(type == t && nd == 2 && dims[0] == 0 && dims[1] == 2 && natts == 0, "varinq " + n);
      // Sized for 8 bytes per value, the widest type, then cut to the real length, because vector
      // equality also compares sizes. For shorts, 96 bytes become 24.
      std::vector<unsigned char> got(kRows * kCols * 8);
      long start[2] = {0, 0}, fixed[2] = {kRows, kCols};
      expect(zvvarget(id, fv, start, fixed, got.data()) == 0, "get f" + n);
      got.resize(kRows * kCols * static_cast<size_t>(zvtypelen(t)));
      expect(got == Values(t, kRows * kCols, t), "values f" + n);
      std::vector<unsigned char> rec(kRecords * kCols * 8);
      long all[2] = {kRecords, kCols};
      expect(zvvarget(id, rv, start, all, rec.data()) == 0, "get r" + n);
      rec.resize(kRecords * kCols * static_cast<size_t>(zvtypelen(t)));
      expect(rec == Values(t, kRecords * kCols, 50 + t), "values r" + n);
      int atype = 0, count = 0;
      expect(zvattinq(id, fv, ("a" + n).c_str(), &atype, &count) == 0 && atype == t && count == t,
             "attinq " + n);
      // The largest attribute is six doubles, 48 bytes, so 64 is enough for every type.
      std::vector<unsigned char> a(64);
      zvattget(id, -1, ("g" + n).c_str(), a.data());
      a.resize(static_cast<size_t>(t * zvtypelen(t)));
      expect(a == Values(t, static_cast<size_t>(t), 100 + t), "global attribute " + n);
    }
    int atype = 0, count = -1;
    expect(zvattinq(id, -1, "empty", &atype, &count) == 0 && count == 0, "empty attribute");
    // Attributes are numbered from 0 in the order they were put, so "empty" comes after the six
    // "g" ones at index 6.
    expect(zvattname(id, -1, 6, name) == 0 && std::string(name) == "empty", "attribute order");
    zvclose(id);
    return err;
  }

  // Has to be declared before path_, whose initializer calls it; members are initialized in
  // declaration order.
  TempDir dir_;
  std::string path_ = dir_.file("roundtrip.zv");
};

TEST_P(BasicRoundTrip, EveryTypeSurvivesReopenHereAndInAnotherProcess) {
  Write();
  EXPECT_EQ(Check(), "");
  // Empties the stdio buffers before the fork, so the child does not inherit pending output that
  // could be printed twice.
  fflush(nullptr);
  pid_t child = fork();
  // _exit ends the child without running destructors or the test framework's own shutdown in the
  // copied process.
  if (child == 0) _exit(Check().empty() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process disagreed";
}

TEST_P(BasicRoundTrip, StridedSlabsReadTheRightValues) {
  Write();
  int id = -1;
  ASSERT_EQ(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  // Column 1 of every record of the double record variable, and an inner
  // 2x2 block of the short fixed variable.
  std::vector<unsigned char> all = Values(ZV_DOUBLE, kRecords * kCols, 56);
  std::vector<double> column(kRecords);
  long start[2] = {0, 1}, count[2] = {kRecords, 1};
  // Variable 11 is the double record variable, 2 * (6 - 1) + 1, and the seed 56 above is the 50 +
  // 6 used by Write. For record 2 the expected bytes start at (2 * 4 + 1) * 8 = 72.
  ASSERT_EQ(zvvarget(id, 11, start, count, column.data()), 0);
  for (long k = 0; k < kRecords; ++k)
    EXPECT_EQ(std::memcmp(&column[k], all.data() + (k * kCols + 1) * 8, 8), 0) << k;
  std::vector<unsigned char> shorts = Values(ZV_SHORT, kRows * kCols, ZV_SHORT);
  int16_t block[4];
  long bstart[2] = {1, 2}, bcount[2] = {2, 2};
  // Variable 4 is the fixed one of type 3. The block covers rows 1..2 and columns 2..3, so
  // block[3] is value 2 * 4 + 3 = 11, at byte 22.
  ASSERT_EQ(zvvarget(id, 4, bstart, bcount, block), 0);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      EXPECT_EQ(std::memcmp(&block[r * 2 + c], shorts.data() + ((1 + r) * kCols + 2 + c) * 2, 2),
                0);
  // An edge of zero at the end is fine; one past is not.
  long end[2] = {kRecords, 0}, none[2] = {0, kCols};
  // Starting at record 5 of 5 is accepted because the count is zero; no value is transferred.
  EXPECT_EQ(zvvarget(id, 11, end, none, column.data()), 0);
  long past[2] = {kRecords + 1, 0};
  // The count is still zero, so it is the start index alone that gets this refused.
  EXPECT_EQ(zvvarget(id, 11, past, none, column.data()), -1);
  EXPECT_EQ(zverr, ZV_EEDGE);
  zvclose(id);
}

TEST_P(BasicRoundTrip, LongTransfersNarrowWidenAndRefuseWholesale) {
  int id = -1;
  ASSERT_EQ(zv__create(path_.c_str(), GetParam(), 0, nullptr, &id), 0);
  int x = zvdimdef(id, "x", 4);
  int v = zvvardef(id, "v", ZV_INT, 1, &x);
  long att[3] = {-2147483648L, 0, 2147483647L};
  ASSERT_EQ(zvattputlong(id, v, "range", 3, att), 0);
  ASSERT_EQ(zvendef(id), 0);
  long start = 0, count = 4;
  // Includes both ends of the 32-bit range, which must still be accepted.
  long good[4] = {1, -1, 2147483647L, -2147483648L};
  ASSERT_EQ(zvvarputlong(id, v, &start, &count, good), 0);
  // Just the last value is out of range, by one. A put that stored values while converting them
  // would leave 5, 6 and 7 behind.
  long bad[4] = {5, 6, 7, 2147483648L};
  EXPECT_EQ(zvvarputlong(id, v, &start, &count, bad), -1);
  EXPECT_EQ(zverr, ZV_ERANGE);
  long back[4] = {0, 0, 0, 0};
  ASSERT_EQ(zvvargetlong(id, v, &start, &count, back), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], good[i]) << "nothing of the refused put landed";
  int ints[3];
  ASSERT_EQ(zvattget(id, v, "range", ints), 0);
  // Written as a subtraction because 2147483648 does not fit in an int.
  EXPECT_EQ(ints[0], -2147483647 - 1);
  EXPECT_EQ(ints[2], 2147483647);
  ASSERT_EQ(zvclose(id), 0);
}

TEST_P(BasicRoundTrip, ManyDimensionsAndARecordDimensionSlabRoundTrip) {
  // Eleven dimensions (the record one first): more than the transfer keeps
  // inline, each of size 2 or 3.
  int id = -1;
  ASSERT_EQ(zv__create(path_.c_str(), GetParam(), 0, nullptr, &id), 0);
  std::vector<int> dims = {zvdimdef(id, "t", ZV_UNLIMITED)};
  std::vector<long> shape = {3};
  // Gives the shape 3, 3,2,2,3,2,2,3,2,2,3, which holds 3^5 * 2^6 = 15552 values.
  for (int i = 0; i < 10; ++i) {
    shape.push_back(i % 3 == 0 ? 3 : 2);
    dims.push_back(zvdimdef(id, ("d" + std::to_string(i)).c_str(), shape.back()));
  }
  int v = zvvardef(id, "v", ZV_INT, static_cast<int>(dims.size()), dims.data());
  ASSERT_EQ(zvendef(id), 0);
  long total = 1;
  for (long n : shape) total *= n;
  std::vector<int> all(total);
  // Every element gets a different value, so a read from a wrong position cannot match by chance.
  for (long i = 0; i < total; ++i) all[i] = static_cast<int>(i * 3 + 1);
  std::vector<long> start(shape.size(), 0);
  ASSERT_EQ(zvvarput(id, v, start.data(), shape.data(), all.data()), 0);
  // The slab: index 1 onwards in every dimension.
  std::vector<long> from(shape.size(), 1), count(shape.size());
  long n = 1;
  // Dimensions of size 3 keep two indices and those of size 2 keep one, so the slab has 2^5 = 32
  // values.
  for (size_t i = 0; i < shape.size(); ++i) n *= (count[i] = shape[i] - 1);
  std::vector<int> got(n);
  ASSERT_EQ(zvvarget(id, v, from.data(), count.data(), got.data()), 0);
  // Splits k into one index per dimension, last dimension fastest, adds the start offset of 1 to
  // each and rebuilds the position in the full array. Compared with k = 0, k = 1 lies 1 further
  // on, and k = 2 lies 12 further on, since the two dimensions in between have a single index in
  // the slab.
  for (long k = 0; k < n; ++k) {
    long rest = k, flat = 0, scale = 1;
    // The test decrements after comparing, so the unsigned index ends at 0 without wrapping inside
    // the body.
    for (size_t i = shape.size(); i-- > 0;) {
      flat += (rest % count[i] + 1) * scale;
      rest /= count[i];
      scale *= shape[i];
    }
    ASSERT_EQ(got[k], all[flat]) << k;
  }
  ASSERT_EQ(zvclose(id), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, BasicRoundTrip, ::testing::Values(0, ZV_LARGE, ZV_EXTENT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Names become part of the test names, so they must be distinct. The
                           // extent flag is compared first, since any other non-zero value is
                           // named "Large".
                           return info.param == ZV_EXTENT ? "Extent"
                                  : info.param            ? "Large"
                                                          : "Compact";
                         });

}  // namespace
