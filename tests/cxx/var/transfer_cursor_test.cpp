// The cursor through real files: where set_cur leaves it in both forms, the
// positions it refuses, the record dimension that takes any position, and a
// refused inquiry of the number of dimensions.
#include <gtest/gtest.h>
#include <zarvo.hpp>

#include <algorithm>
#include <memory>
#include <string>

#include "core_spy.h"
#include "temp_dir.h"
#include "transfer_fixture.h"

namespace {

// cube shows where its cursor stands: with sizes of 10 the value at (z, y, x) is 100 z + 10 y + x,
// so one read gives back the three positions as digits. series has an unlimited first dimension
// and starts empty; point has no dimensions.
class CursorTest : public TempDirTest {
 protected:
  void SetUp() override {
    file_ = std::make_unique<ZvFile>(file("cube.zv").c_str(), ZvFile::zvCreateWithFormat);
    ASSERT_EQ(file_->is_valid(), 1u);
    ZvDim* time = file_->add_dim("time");
    ZvDim* z = file_->add_dim("z", 10);
    ZvDim* y = file_->add_dim("y", 10);
    ZvDim* x = file_->add_dim("x", 10);
    cube = file_->add_var("cube", zvTypeInt, z, y, x);
    series = file_->add_var("series", zvTypeInt, time, x);
    point = file_->add_var("point", zvTypeInt);
    ASSERT_EQ(cube->is_valid() & series->is_valid() & point->is_valid(), 1u);
    fill_with_positions(cube);
  }

  std::unique_ptr<ZvFile> file_;
  ZvVar* cube = nullptr;
  ZvVar* series = nullptr;
  ZvVar* point = nullptr;
};

struct CursorCase {
  const char* what;
  bool array_form;  // set_cur(long*) with the first three values
  long values[5];
  unsigned int result;
  int cursor_after;  // 100 z + 10 y + x; the cursor starts at (7, 8, 9)
};

TEST_F(CursorTest, SetCurStoresRefusesAndResetsAsTheCaseSays) {
  // Positions are stored one by one, and a refusal keeps those already stored. From (7, 8, 9), {1,
  // 10, 1} stores 1, refuses 10 because indexes end at 9, and leaves (1, 8, 9), read as 189. A
  // list with too many values changes nothing. In the array form -1 is stored as it is, so the
  // later read fails and cursor_code gives -1.
  const CursorCase cases[] = {
      {"all -1 resets every position", false, {-1, -1, -1, -1, -1}, 1, 0},
      {"one value, the rest reset", false, {2, -1, -1, -1, -1}, 1, 200},
      {"as many values as dimensions", false, {1, 2, 3, -1, -1}, 1, 123},
      {"-1 ends the list", false, {4, -1, 5, 5, 5}, 1, 400},
      {"the last index of each", false, {9, 9, 9, -1, -1}, 1, 999},
      {"one value too many", false, {1, 2, 3, 4, -1}, 0, 789},
      {"five values on three dimensions", false, {1, 2, 3, 4, 5}, 0, 789},
      {"a fixed size refused first", false, {10, 1, 1, -1, -1}, 0, 789},
      {"refused second, first kept", false, {1, 10, 1, -1, -1}, 0, 189},
      {"refused second, no reset after", false, {1, 10, -1, -1, -1}, 0, 189},
      {"refused third", false, {1, 2, 10, -1, -1}, 0, 129},
      {"array: every position", true, {1, 2, 3}, 1, 123},
      {"array: -1 is a position", true, {4, 5, -1}, 1, -1},
      {"array: refused second, first kept", true, {1, 10, 3}, 0, 189},
      {"array: refused first", true, {10, 0, 0}, 0, 789},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused case can leave a half-changed cursor, so the start is set again for each case.
    long start[] = {7, 8, 9};
    ASSERT_EQ(cube->set_cur(start), 1u);
    ASSERT_EQ(cursor_code(cube), 789);
    long values[5];
    // The row is const while the array form takes a long*, so it is given a copy.
    std::copy(c.values, c.values + 5, values);
    unsigned int got = c.array_form
                           ? cube->set_cur(values)
                           : cube->set_cur(values[0], values[1], values[2], values[3], values[4]);
    EXPECT_EQ(got, c.result);
    EXPECT_EQ(cursor_code(cube), c.cursor_after);
  }
}

TEST_F(CursorTest, TransfersDoNotAdvanceTheCursor) {
  ASSERT_EQ(cube->set_cur(1, 2, 3), 1u);
  int first = -1, second = -1;
  EXPECT_EQ(cube->get(&first, 1, 1, 1), 1u);
  EXPECT_EQ(cube->get(&second, 1, 1, 1), 1u);
  EXPECT_EQ(first, 123);
  EXPECT_EQ(second, 123);
  // The value already stored at (1, 2, 3) is written again, so the cell keeps its code and
  // cursor_code still works.
  const int value = 123;
  EXPECT_EQ(cube->put(&value, 1, 1, 1), 1u);
  EXPECT_EQ(cursor_code(cube), 123);
}

TEST_F(CursorTest, TheRecordDimensionTakesPositionsAtAndBeyondItsEnd) {
  ZvDim* time = file_->get_dim("time");
  ASSERT_EQ(time->size(), 0);
  // Column 10 is refused because x is fixed at 10. Record -1 passes for two reasons: in the value
  // form it ends the list and resets the cursor, in the array form it is taken as a position.
  const struct {
    long record, column;
    unsigned int result;
  } cases[] = {{0, 0, 1}, {1, 3, 1}, {6, 2, 1}, {0, 10, 0}, {-1, 0, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(series->set_cur(c.record, c.column), c.result) << c.record;
    long array[] = {c.record, c.column};
    EXPECT_EQ(series->set_cur(array), c.result) << c.record;
  }
  // A write at a position beyond the end appends, seen without sync.
  ASSERT_EQ(series->set_cur(6, 2), 1u);
  const int value = 42;
  ASSERT_EQ(series->put(&value, 1, 1), 1u);
  // Position 6 makes 7 records, and 7 x 10 columns gives 70 values.
  EXPECT_EQ(time->size(), 7);
  EXPECT_EQ(series->num_vals(), 70);
  int back = 0;
  EXPECT_EQ(series->get(&back, 1, 1), 1u);
  EXPECT_EQ(back, 42);
}

TEST_F(CursorTest, ARefusedDimensionInquiryLeavesTheCursor) {
  ASSERT_EQ(cube->set_cur(7, 8, 9), 1u);
  long values[] = {1, 2, 3};
  core_spy::reset();
  core_spy::fail("zvvarinq");
  EXPECT_EQ(cube->set_cur(1, 2, 3), 0u);
  core_spy::fail("zvvarinq");
  // Without the failure this call would reset the cursor to (0, 0, 0), so the final 789 also shows
  // that no reset took place.
  EXPECT_EQ(cube->set_cur(), 0u);
  core_spy::fail("zvvarinq");
  EXPECT_EQ(cube->set_cur(values), 0u);
  // cursor_code makes library calls itself, so the spy is cleared first.
  core_spy::reset();
  EXPECT_EQ(cursor_code(cube), 789);
}

TEST_F(CursorTest, AVariableWithoutDimensionsTakesNoPosition) {
  EXPECT_EQ(point->set_cur(), 1u);
  EXPECT_EQ(point->set_cur(0L), 0u);
  EXPECT_EQ(point->set_cur(0), 0u);  // a plain 0 is a position, not a null array
  // The cast selects the array form; with no dimensions there is no position to take from it, so
  // null is accepted.
  EXPECT_EQ(point->set_cur(static_cast<long*>(nullptr)), 1u);
  const int value = 5;
  int back = 0;
  EXPECT_EQ(point->put(&value, 1), 1u);
  EXPECT_EQ(point->get(&back, 1), 1u);
  EXPECT_EQ(back, 5);
}

}  // namespace
