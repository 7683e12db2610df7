// Record access through real files: record sizes, reading and writing
// records along any dimension in all forms, appending along the record
// dimension, where the cursor is left, and the refusals.
#include <gtest/gtest.h>
#include <zarvo.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core_spy.h"
#include "temp_dir.h"
#include "transfer_fixture.h"

namespace {

// A file with time (unlimited), lat 4, lon 5, station 3, level 4 and
//   temp(time, lat, lon) float, obs(station, level) short,
//   code(station, level) int holding 10 station + level, origin() double.
class RecordTest : public TempDirTest {
 protected:
  // Stores values only in code, so time has no records and temp is empty when a test starts. A
  // failed ASSERT returns at once, before any dimension is added.
  void SetUp() override {
    f = std::make_unique<ZvFile>(file("climate.zv").c_str(), ZvFile::zvCreateWithFormat);
    ASSERT_EQ(f->is_valid(), 1u);
    time = f->add_dim("time");
    lat = f->add_dim("lat", 4);
    lon = f->add_dim("lon", 5);
    station = f->add_dim("station", 3);
    level = f->add_dim("level", 4);
    temp = f->add_var("temp", zvTypeFloat, time, lat, lon);
    obs = f->add_var("obs", zvTypeShort, station, level);
    code = f->add_var("code", zvTypeInt, station, level);
    origin = f->add_var("origin", zvTypeDouble);
    // Turns code into a cursor probe: (2, 3) holds 23, so cursor_code can tell the position from
    // one read. The cursor is left at the origin.
    fill_with_positions(code);
  }

  // Writes records 0 .. n-1 of temp, record r holding samples from 20 r.
  void write_temp_records(long n) {
    for (long r = 0; r < n; ++r) {
      // One record is 4 x 5 = 20 samples, so record 2 holds samples 40 to 59. The temporary vector
      // lives until the statement ends, which keeps data() valid during the call. A failed ASSERT
      // leaves only this helper, not the calling test.
      ASSERT_EQ(temp->put_rec(samples<float>(20, 20 * r).data(), r), 1u);
    }
  }

  std::unique_ptr<ZvFile> f;
  ZvDim *time, *lat, *lon, *station, *level;
  ZvVar *temp, *obs, *code, *origin;
};

TEST_F(RecordTest, RecordSizeLeavesOutTheChosenDimension) {
  write_temp_records(3);
  // With three records temp has 3 x 4 x 5 = 60 values. The size is the product of the other
  // dimensions: without lat 3 x 5 = 15, without lon 3 x 4 = 12. A dimension temp does not have, or
  // null, takes nothing out and gives 60.
  const struct {
    ZvDim* dim;
    long size;
  } cases[] = {{time, 20}, {lat, 15}, {lon, 12}, {station, 60}, {nullptr, 60}};
  for (const auto& c : cases) EXPECT_EQ(temp->rec_size(c.dim), c.size);
  // Without an argument the first dimension is left out: time for temp, station for obs.
  EXPECT_EQ(temp->rec_size(), 20);
  EXPECT_EQ(obs->rec_size(), 4);
  EXPECT_EQ(obs->rec_size(level), 3);
}

TEST_F(RecordTest, AppendingAtTheEndGrowsTheRecordDimensionWithoutSync) {
  for (long r = 0; r < 3; ++r) {
    ASSERT_EQ(temp->put_rec(samples<float>(20, 20 * r).data(), r), 1u);
    EXPECT_EQ(time->size(), r + 1);
    EXPECT_EQ(temp->num_vals(), 20 * (r + 1));
  }
  for (long r = 0; r < 3; ++r) {
    EXPECT_EQ(elements<float>(temp->get_rec(r)), samples<float>(20, 20 * r));
  }
  // A record beyond the end appends too; the gap reads as fill values.
  ASSERT_EQ(temp->put_rec(samples<float>(20).data(), 5), 1u);
  // Record 5 is the sixth, so records 3 and 4 are the gap that nothing wrote.
  EXPECT_EQ(time->size(), 6);
  EXPECT_EQ(elements<float>(temp->get_rec(4)), std::vector<float>(20, zvFillFloat));
}

TEST_F(RecordTest, CurrentRecordFormsUseSetRecAndNothingAdvancesIt) {
  write_temp_records(3);
  const std::vector<float> values = samples<float>(20, 100);
  temp->set_rec(2);
  ASSERT_EQ(temp->put_rec(values.data()), 1u);
  // The cursor stays at the record's corner (2, 0, 0).
  float first = 0;
  EXPECT_EQ(temp->get(&first, 1, 1, 1), 1u);
  EXPECT_EQ(first, values[0]);
  EXPECT_EQ(elements<float>(temp->get_rec()), values);
  EXPECT_EQ(elements<float>(temp->get_rec()), values);
  EXPECT_EQ(elements<float>(temp->get_rec(1)), samples<float>(20, 20));

  // Along a fixed dimension a record at its size is ignored.
  const std::vector<float> column = samples<float>(15, 300);
  temp->set_rec(lat, 3);
  // lat has indexes 0 to 3, so 4 is refused and the earlier 3 stays; the column of 3 records x 5
  // lon = 15 values must land at lat 3.
  temp->set_rec(lat, 4);
  ASSERT_EQ(temp->put_rec(lat, column.data()), 1u);
  EXPECT_EQ(elements<float>(temp->get_rec(lat, 3)), column);

  // Along the record dimension a record beyond the end is kept.
  temp->set_rec(time, 7);
  ASSERT_EQ(temp->put_rec(time, values.data()), 1u);
  EXPECT_EQ(time->size(), 8);
  EXPECT_EQ(elements<float>(temp->get_rec(7)), values);
}

TEST_F(RecordTest, RecordsRunAlongTheFirstDimensionNotTheFileRecordDimension) {
  std::vector<short> all = samples<short>(12);
  ASSERT_EQ(obs->put(all.data(), 3, 4), 1u);
  // obs has no unlimited dimension, so its records are rows along station: record 1 is elements 4
  // to 7. Along level, record 2 takes one value from each station, at 2, 4 + 2 and 8 + 2.
  EXPECT_EQ(elements<short>(obs->get_rec(1)), std::vector<short>(all.begin() + 4, all.begin() + 8));
  EXPECT_EQ(elements<short>(obs->get_rec(level, 2)), (std::vector<short>{all[2], all[6], all[10]}));
}

// The cursor is read back as 10 station + level. Along level the first position is set to 0 before
// 4 is refused in the second, so (2, 3) becomes (0, 3) and reads 3. Where station itself is
// refused, or no dimension matches, nothing has moved and 23 remains.
TEST_F(RecordTest, RefusedRecordsLeaveTheCursorAsSetCurDid) {
  const int codes[] = {1, 2, 3, 4};
  const short wrong_type[] = {1, 2, 3, 4};
  const struct {
    const char* what;
    ZvDim* dim;
    long rec;
    int cursor_after;  // from (2, 3)
  } cases[] = {
      {"beyond a fixed dimension, first position", station, 3, 23},
      {"beyond a fixed dimension, second position", level, 4, 3},
      {"not a dimension of the variable", lat, 0, 23},
      {"no dimension", nullptr, 0, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(code->set_cur(2, 3), 1u);
    EXPECT_EQ(code->get_rec(c.dim, c.rec), nullptr);
    EXPECT_EQ(cursor_code(code), c.cursor_after);
    ASSERT_EQ(code->set_cur(2, 3), 1u);
    EXPECT_EQ(code->put_rec(c.dim, codes, c.rec), 0u);
    EXPECT_EQ(cursor_code(code), c.cursor_after);
  }
  // put refuses the element type after the cursor has moved.
  ASSERT_EQ(code->set_cur(2, 3), 1u);
  EXPECT_EQ(code->put_rec(wrong_type, 1), 0u);
  EXPECT_EQ(cursor_code(code), 10);
  EXPECT_EQ(elements<int>(code->get_rec(1)), (std::vector<int>{10, 11, 12, 13}));
}

TEST_F(RecordTest, EveryRecordOperationFailsWithoutDimensions) {
  const double value = 2.5;
  // Clears the transfers counted during SetUp, so the zero checked below covers only the calls on
  // origin.
  core_spy::reset();
  origin->set_rec(0);
  origin->set_rec(time, 0);
  EXPECT_EQ(origin->get_rec(), nullptr);
  EXPECT_EQ(origin->get_rec(0), nullptr);
  EXPECT_EQ(origin->get_rec(time, 0), nullptr);
  EXPECT_EQ(origin->put_rec(&value), 0u);
  EXPECT_EQ(origin->put_rec(&value, 0), 0u);
  EXPECT_EQ(origin->put_rec(time, &value), 0u);
  EXPECT_EQ(origin->put_rec(time, &value, 0), 0u);
  EXPECT_EQ(origin->get_index(&value), -1);
  EXPECT_EQ(origin->get_index(time, &value), -1);
  EXPECT_EQ(core_spy::count("zvvarget") + core_spy::count("zvvarput"), 0);
  EXPECT_EQ(origin->rec_size(), 1);
  EXPECT_EQ(origin->rec_size(time), 1);
}

TEST_F(RecordTest, ADimensionOfAnotherFileIsMatchedByName) {
  write_temp_records(3);
  ZvFile other(file("other.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvDim* other_lat = other.add_dim("lat", 9);
  ZvDim* other_size = other.add_dim("size", 9);
  ASSERT_EQ(other_lat->is_valid(), 1u);
  // other_lat has size 9, yet temp's own sizes count: 3 x 5 = 15. No dimension of temp is called
  // size, so that one leaves out nothing and gives 60.
  EXPECT_EQ(temp->rec_size(other_lat), 15);
  EXPECT_EQ(temp->rec_size(other_size), 60);
  const std::vector<float> row = samples<float>(15, 500);
  ASSERT_EQ(temp->put_rec(other_lat, row.data(), 2), 1u);
  EXPECT_EQ(elements<float>(temp->get_rec(lat, 2)), row);
  EXPECT_EQ(elements<float>(temp->get_rec(other_lat, 2)), row);
  EXPECT_EQ(temp->get_rec(other_size, 0), nullptr);
}

TEST_F(RecordTest, LongRecordBeyondThirtyTwoBitsWritesNothing) {
  ZvDim* x = f->add_dim("x", 3);
  ZvVar* counts = f->add_var("counts", zvTypeInt, time, x);
  const long good[] = {1, 2, 3};
  // Only the middle value is out of range, but 4 and 6 must not be written either. The shift needs
  // a long wider than 32 bits.
  const long bad[] = {4, 1L << 40, 6};
  EXPECT_EQ(counts->put_rec(bad, 0), 0u);
  EXPECT_EQ(time->size(), 0);  // no record was added
  ASSERT_EQ(counts->put_rec(good, 0), 1u);
  EXPECT_EQ(counts->put_rec(bad, 0), 0u);
  EXPECT_EQ(elements<long>(counts->get_rec(0)), (std::vector<long>{1, 2, 3}));
}

// ---------------------------------------------------------------- typed

template <class T>
class RecordRoundTrip : public TempDirTest {};
TYPED_TEST_SUITE(RecordRoundTrip, ElementTypes, ElementNames);

TYPED_TEST(RecordRoundTrip, AllFourPutRecFormsAndGetRecThroughAReopenedFile) {
  using T = TypeParam;
  const std::string path = this->file("records.zv");
  std::vector<std::vector<T>> records;
  // Record r holds samples 3r to 3r + 2, so mixed-up records show as different values.
  for (long r = 0; r < 4; ++r) records.push_back(samples<T>(3, 3 * r));
  {
    ZvFile f(path.c_str(), ZvFile::zvCreateWithFormat);
    ZvDim* time = f.add_dim("time");
    ZvDim* x = f.add_dim("x", 3);
    ZvVar* v = f.add_var("v", ElementCase<T>::type, time, x);
    // Records 0 to 3 go through one form apiece: record number given, current record from set_rec,
    // and both again with the dimension named.
    ASSERT_EQ(v->put_rec(records[0].data(), 0), 1u);
    v->set_rec(1);
    ASSERT_EQ(v->put_rec(records[1].data()), 1u);
    ASSERT_EQ(v->put_rec(time, records[2].data(), 2), 1u);
    v->set_rec(time, 3);
    ASSERT_EQ(v->put_rec(time, records[3].data()), 1u);
    EXPECT_EQ(time->size(), 4);
    ASSERT_EQ(f.close(), 1u);
  }
  ZvFile f(path.c_str());
  ZvVar* v = f.get_var("v");
  ASSERT_NE(v, nullptr);
  for (long r = 0; r < 4; ++r) {
    EXPECT_EQ(elements<T>(v->get_rec(r)), records[r]) << r;
    EXPECT_EQ(elements<T>(v->get_rec(f.get_dim("time"), r)), records[r]) << r;
  }
  // Along x, the record at index 1 takes one value from each time record: samples 1, 4, 7 and 10.
  EXPECT_EQ(elements<T>(v->get_rec(f.get_dim("x"), 1)),
            (std::vector<T>{records[0][1], records[1][1], records[2][1], records[3][1]}));
}

}  // namespace
