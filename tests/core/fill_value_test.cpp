// A variable's own fill value: its _FillValue attribute when that holds
// exactly one value of the variable's type.  Every way a value can be left
// unwritten -- a new fixed variable, records added by another variable's
// put, slices owed before a commit, a record variable added to a file that
// already has records -- must read as that value, in the writing handle and
// after reopening; and once the variable has storage the attribute can no
// longer change, so two fill values never mix in one variable.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <functional>
#include <string>
#include <vector>

#include "core_testing.h"
#include "fill_value_fixture.h"

namespace zvtest {
namespace {

class FillValueTest : public ::testing::TestWithParam<int> {
 protected:
  std::string path() const { return dir.file("f.zv"); }
  TempDir dir;
};

TEST_P(FillValueTest, UnwrittenValuesReadAsTheVariablesOwnFill) {
  int id = MakeFile(path(), GetParam());
  ASSERT_EQ(zvendef(id), 0);
  short one = 5;
  long at[1] = {1}, n1[1] = {1};
  ASSERT_EQ(zvvarput(id, 0, at, n1, &one), 0);  // grid[1] only
  // b's records 0..1 whole: a's slices are owed until the next commit;
  // then a put of a at record 3 fills records 2..3 of b at once.
  double b[6] = {1, 2, 3, 4, 5, 6};
  long start[2] = {0, 0}, count[2] = {2, 3};
  ASSERT_EQ(zvvarput(id, 3, start, count, b), 0);
  EXPECT_EQ(Shorts(id, 2, 2), std::vector<short>(2, kShortFill)) << "owed slices";
  long rec3[1] = {3};
  ASSERT_EQ(zvvarput(id, 2, rec3, n1, &one), 0);

  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(Shorts(id, 0, 3), (std::vector<short>{kShortFill, 5, kShortFill}));
    EXPECT_EQ(Doubles(id, 1, 3), std::vector<double>(3, kDoubleFill));
    EXPECT_EQ(Shorts(id, 2, 4), (std::vector<short>{kShortFill, kShortFill, kShortFill, 5}));
    std::vector<double> want_b = {1, 2, 3, 4, 5, 6};
    want_b.resize(12, kDoubleFill);
    EXPECT_EQ(Doubles(id, 3, 4, 3), want_b);
  };
  check("before any commit");
  ASSERT_EQ(zvsync(id), 0);
  check("after a sync");
  ASSERT_EQ(zvclose(id), 0);
  ASSERT_EQ(zv__open(path().c_str(), ZV_NOWRITE, nullptr, &id), 0);
  check("after reopening");
  zvclose(id);
}

TEST_P(FillValueTest, VariablesAddedLaterReadAsTheirFill) {
  int id = MakeFile(path(), GetParam());
  ASSERT_EQ(zvendef(id), 0);
  double b[6] = {1, 2, 3, 4, 5, 6};
  long start[2] = {0, 0}, count[2] = {2, 3};
  ASSERT_EQ(zvvarput(id, 3, start, count, b), 0);
  short a[2] = {7, 8};
  ASSERT_EQ(zvvarput(id, 2, start, count, a), 0);
  // A fixed variable and a record variable added to a file with two
  // records: the record layout changes, so the file is rewritten.
  ASSERT_EQ(zvredef(id), 0);
  int x = 1, time = 0;
  int fixed = zvvardef(id, "later", ZV_INT, 1, &x);
  int record = zvvardef(id, "c", ZV_FLOAT, 1, &time);
  const int int_fill = 31;
  const float float_fill = -0.5f;
  ASSERT_EQ(zvattput(id, fixed, "_FillValue", ZV_INT, 1, &int_fill), 0);
  ASSERT_EQ(zvattput(id, record, "_FillValue", ZV_FLOAT, 1, &float_fill), 0);
  ASSERT_EQ(zvendef(id), 0);
  // And one more fixed variable in a later session.
  ASSERT_EQ(zvredef(id), 0);
  int in_place = zvvardef(id, "flag", ZV_BYTE, 1, &x);
  const unsigned char byte_fill = 200;
  ASSERT_EQ(zvattput(id, in_place, "_FillValue", ZV_BYTE, 1, &byte_fill), 0);
  ASSERT_EQ(zvendef(id), 0);

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "writing handle" : "reopened");
    int ints[3] = {0, 0, 0};
    long s[1] = {0}, n3[1] = {3}, n2[1] = {2};
    ASSERT_EQ(zvvarget(id, fixed, s, n3, ints), 0);
    EXPECT_EQ(std::vector<int>(ints, ints + 3), std::vector<int>(3, int_fill));
    float floats[2] = {0, 0};
    ASSERT_EQ(zvvarget(id, record, s, n2, floats), 0);
    EXPECT_EQ(std::vector<float>(floats, floats + 2), std::vector<float>(2, float_fill));
    unsigned char bytes[3] = {0, 0, 0};
    ASSERT_EQ(zvvarget(id, in_place, s, n3, bytes), 0);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 3),
              std::vector<unsigned char>(3, byte_fill));
    EXPECT_EQ(Shorts(id, 2, 2), (std::vector<short>{7, 8}));
    ASSERT_EQ(zvclose(id), 0);
    if (pass == 0) {
      ASSERT_EQ(zv__open(path().c_str(), ZV_NOWRITE, nullptr, &id), 0);
    }
  }
}

// Records wider than the I/O buffer are rebuilt a buffer's worth at a time:
// the new variable's fill must start on its first value in every piece.
TEST_P(FillValueTest, RecordsRewrittenInPiecesGetTheNewVariablesFill) {
  int id = -1;
  unsigned hint = 4096;
  ASSERT_EQ(zv__create(path().c_str(), GetParam(), 0, &hint, &id), 0);
  int time = zvdimdef(id, "time", ZV_UNLIMITED);
  int wide = zvdimdef(id, "wide", 1001);
  int dims[] = {time, wide};
  zvvardef(id, "a", ZV_SHORT, 2, dims);
  ASSERT_EQ(zvendef(id), 0);
  std::vector<short> a(2 * 1001, 3);
  long start[2] = {0, 0}, count[2] = {2, 1001};
  ASSERT_EQ(zvvarput(id, 0, start, count, a.data()), 0);
  ASSERT_EQ(zvredef(id), 0);
  int c = zvvardef(id, "c", ZV_DOUBLE, 2, dims);
  ASSERT_EQ(zvattput(id, c, "_FillValue", ZV_DOUBLE, 1, &kDoubleFill), 0);
  ASSERT_EQ(zvendef(id), 0);
  EXPECT_EQ(Doubles(id, c, 2, 1001), std::vector<double>(2 * 1001, kDoubleFill));
  std::vector<short> back(a.size(), 0);
  ASSERT_EQ(zvvarget(id, 0, start, count, back.data()), 0);
  EXPECT_EQ(back, a);
  ASSERT_EQ(zvclose(id), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, FillValueTest, ::testing::Values(ZV_CLOBBER, ZV_LARGE),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == ZV_LARGE ? std::string("Large")
                                                         : std::string("Compact");
                         });

}  // namespace
}  // namespace zvtest
