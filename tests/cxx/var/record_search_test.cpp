// Record search (get_index) through real files: the first of equal records
// wins, comparison is exact in the key's type (NaN, signed zero, a zero byte
// in a char key, bytes above 127), the dimension may come from another file,
// and the refusals leave the file as they say.
#include <gtest/gtest.h>
#include <zarvo.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core_spy.h"
#include "temp_dir.h"
#include "transfer_fixture.h"

namespace {

class RecordSearchTest : public TempDirTest {
 protected:
  void SetUp() override {
    f = std::make_unique<ZvFile>(file("search.zv").c_str(), ZvFile::zvCreateWithFormat);
    ASSERT_EQ(f->is_valid(), 1u);
    // Given without a size, so this is the record dimension, which grows as records are put.
    time = f->add_dim("time");
    x = f->add_dim("x", 3);
    len = f->add_dim("len", 4);
  }

  // A new variable (time, inner) holding the given records.
  template <class T>
  ZvVar* with_records(const char* name, ZvType type, ZvDim* inner,
                      const std::vector<std::vector<T>>& records) {
    // The record dimension comes first, so each inner vector is one record and must have as many
    // values as the inner dimension: 3 for x, 4 for len.
    ZvVar* v = f->add_var(name, type, time, inner);
    for (size_t r = 0; r < records.size(); ++r) {
      // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
      // function that returns a pointer.
      EXPECT_EQ(v->put_rec(records[r].data(), static_cast<long>(r)), 1u);
    }
    return v;
  }

  std::unique_ptr<ZvFile> f;
  ZvDim *time, *x, *len;
};

TEST_F(RecordSearchTest, TheFirstOfEqualRecordsWinsAndTheCursorStaysAtTheLast) {
  const std::vector<float> a = {1, 2, 3}, b = {4, 5, 6}, c = {1, 2, 4};
  // Records 0 and 2 are equal, as are 1 and 3, so a search that went on to the last match would
  // answer 2 and 3.
  ZvVar* v = with_records<float>("v", zvTypeFloat, x, {a, b, a, b});
  EXPECT_EQ(v->get_index(a.data()), 0);
  EXPECT_EQ(v->get_index(b.data()), 1);
  EXPECT_EQ(v->get_index(time, b.data()), 1);
  EXPECT_EQ(v->get_index(c.data()), -1);
  // The failed search read every record: the cursor is at (3, 0).
  float first = 0;
  // Reads a single value from where the cursor stands, which is the first value of record 3, so 4.
  EXPECT_EQ(v->get(&first, 1, 1), 1u);
  EXPECT_EQ(first, b[0]);
}

TEST_F(RecordSearchTest, FloatingKeysCompareByEquality) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> with_nan = {1, nan, 3}, plus_zero = {0.0, 7, 8};
  ZvVar* v = with_records<double>("v", zvTypeDouble, x, {with_nan, plus_zero});
  // NaN is unequal even to itself, so record 0 is not found by its own key. A comparison of bytes
  // would find it.
  EXPECT_EQ(v->get_index(with_nan.data()), -1);
  const double minus_zero[] = {-0.0, 7, 8};
  // Minus zero equals plus zero although their bits differ, so here a comparison of bytes would
  // miss the record.
  EXPECT_EQ(v->get_index(minus_zero), 1);
}

TEST_F(RecordSearchTest, CharKeysAreValuesNotTerminatedText) {
  // The records differ only after the NUL. Compared as terminated text, both would equal "ab" and
  // the search would stop at record 0.
  const std::vector<char> first = {'a', 'b', '\0', 'c'}, second = {'a', 'b', '\0', 'd'};
  ZvVar* v = with_records<char>("names", zvTypeChar, len, {first, second});
  EXPECT_EQ(v->get_index(second.data()), 1);
  const char neither[] = {'a', 'b', '\0', 'e'};
  EXPECT_EQ(v->get_index(neither), -1);
}

TEST_F(RecordSearchTest, ByteAndLongKeysAreReadBackInTheirOwnType) {
  const std::vector<zvbyte> high = {200, 1, 255}, low = {200, 1, 0};
  // The two records differ only in the last byte, 0 against 255, and the one searched for comes
  // second, so a match on the first bytes alone would give 0.
  ZvVar* bytes = with_records<zvbyte>("bytes", zvTypeByte, x, {low, high});
  EXPECT_EQ(bytes->get_index(high.data()), 1);

  const std::vector<long> r0 = {-2147483647L - 1, 0, 2147483647L};
  ZvVar* ints = with_records<long>("ints", zvTypeInt, x, {r0});
  EXPECT_EQ(ints->get_index(r0.data()), 0);
  // An int variable takes keys of int as well as of long, and the limits of the range must match
  // in both.
  const int as_int[] = {-2147483647 - 1, 0, 2147483647};
  EXPECT_EQ(ints->get_index(as_int), 0);
  // The low 32 bits of 1L << 32 are 0, the stored middle value. A key narrowed to int would match
  // record 0, so the comparison has to be made in long.
  const long wide[] = {-2147483647L - 1, 1L << 32, 2147483647L};
  EXPECT_EQ(ints->get_index(wide), -1);
}

TEST_F(RecordSearchTest, AnyDimensionOfTheVariableIncludingAnotherFiles) {
  // Along x the records are the columns: column 1 is {2, 5}.
  ZvVar* v = with_records<short>("v", zvTypeShort, x, {{1, 2, 3}, {4, 5, 6}});
  // Along x the key needs one value per time record, two here, not the three values of a row.
  const short column[] = {2, 5};
  EXPECT_EQ(v->get_index(x, column), 1);
  ZvFile other(file("other.zv").c_str(), ZvFile::zvCreateWithFormat);
  // The size of 17 differs from the variable's own 3, so the match is made by the dimension's
  // name. The name y belongs to no dimension of v, so that search fails.
  ZvDim* other_x = other.add_dim("x", 17);
  EXPECT_EQ(v->get_index(other_x, column), 1);
  EXPECT_EQ(v->get_index(other.add_dim("y", 2), column), -1);
}

TEST_F(RecordSearchTest, NoRecordsAnswersWithoutReading) {
  ZvVar* v = f->add_var("empty", zvTypeInt, time, x);
  const int key[] = {0, 0, 0};
  core_spy::reset();
  EXPECT_EQ(v->get_index(key), -1);
  EXPECT_EQ(core_spy::count("zvvarget"), 0);
  EXPECT_EQ(core_spy::count("zvendef"), 1);  // the search switched to data mode
}

TEST_F(RecordSearchTest, ARefusedKeyTypeChangesNothing) {
  ZvVar* v = with_records<int>("v", zvTypeInt, x, {{1, 2, 3}});
  // Starting in define mode makes a switch to data mode visible in the spy's count.
  ASSERT_EQ(f->define_mode(), 1u);
  const short key[] = {1, 2, 3};
  core_spy::reset();
  EXPECT_EQ(v->get_index(key), -1);
  // The key's type is judged before the mode is changed, so a refusal leaves the file in define
  // mode; the matching key below then makes the one switch.
  EXPECT_EQ(core_spy::count("zvendef"), 0);
  EXPECT_EQ(core_spy::count("zvvarget"), 0);
  core_spy::reset();
  const int right[] = {1, 2, 3};
  EXPECT_EQ(v->get_index(right), 0);
  EXPECT_EQ(core_spy::count("zvendef"), 1);
}

TEST_F(RecordSearchTest, ARecordThatCannotBeReadEndsTheSearch) {
  ZvVar* v = with_records<int>("v", zvTypeInt, x, {{1, 1, 1}, {2, 2, 2}});
  const int second[] = {2, 2, 2};
  core_spy::reset();
  // Makes one read fail, the one of record 0.
  core_spy::fail("zvvarget");
  EXPECT_EQ(v->get_index(second), -1);
  // The search gives up at the failed read and does not go on to record 1, which would have
  // matched. The same search then succeeds once reads work again.
  EXPECT_EQ(core_spy::count("zvvarget"), 1);
  EXPECT_EQ(v->get_index(second), 1);
}

}  // namespace
