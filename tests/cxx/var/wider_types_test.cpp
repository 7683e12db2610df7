// A file of the extent format may hold element types that the object
// interface has no buffer for (int8, uint16, uint32, int64, uint64).  Such a
// variable or attribute is listed and named, reports no type, and every
// typed transfer and read refuses it: nothing is written, nothing crashes.
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <zarvo.h>
#include <zarvo.hpp>

#include "temp_dir.h"

namespace {

constexpr int64_t kStored[3] = {INT64_MIN, 5000000000LL, INT64_MAX};

// Made through the core: a record int64 variable with an int64 and a uint16
// attribute, a uint32 global attribute, and a double variable beside them.
void MakeFile(const std::string& path) {
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  const int dims[2] = {zvdimdef(id, "time", ZV_UNLIMITED), zvdimdef(id, "x", 3)};
  ASSERT_EQ(zvvardef(id, "wide", ZV_INT64, 2, dims), 0);
  ASSERT_EQ(zvvardef(id, "plain", ZV_DOUBLE, 1, &dims[1]), 1);
  const uint16_t u16 = 65000;
  const uint32_t u32 = 4000000000u;
  ASSERT_EQ(zvattput(id, 0, "big", ZV_INT64, 3, kStored), 0);
  ASSERT_EQ(zvattput(id, 0, "small", ZV_UINT16, 1, &u16), 0);
  ASSERT_EQ(zvattput(id, -1, "count", ZV_UINT32, 1, &u32), 0);
  ASSERT_EQ(zvendef(id), 0);
  long start[2] = {0, 0}, count[2] = {1, 3};
  ASSERT_EQ(zvvarput(id, 0, start, count, kStored), 0);
  ASSERT_EQ(zvclose(id), 0);
}

bool StoredValuesIntact(const std::string& path) {
  int id = -1;
  if (zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) != 0) return false;
  int64_t got[3] = {};
  long start[2] = {0, 0}, count[2] = {1, 3}, records = 0;
  bool same = zvvarget(id, 0, start, count, got) == 0 && zvdiminq(id, 0, nullptr, &records) == 0 &&
              records == 1;
  for (int i = 0; i < 3; ++i) same = same && got[i] == kStored[i];
  zvclose(id);
  return same;
}

TEST(WiderTypes, VariablesAndAttributesReportNoTypeAndRefuseTypedReads) {
  TempDir dir;
  const std::string path = dir.file("wide.zv");
  MakeFile(path);
  ZvFile file(path.c_str());
  ASSERT_TRUE(file.is_valid());
  EXPECT_EQ(file.num_vars(), 2);
  ZvVar* wide = file.get_var("wide");
  ASSERT_NE(wide, nullptr);
  EXPECT_STREQ(wide->name(), "wide");
  EXPECT_EQ(wide->type(), zvTypeNone);
  EXPECT_EQ(wide->num_vals(), 3);
  EXPECT_EQ(wide->num_atts(), 2);
  EXPECT_EQ(std::unique_ptr<ZvValues>(wide->values()), nullptr);
  EXPECT_EQ(std::unique_ptr<ZvValues>(wide->get_rec(0L)), nullptr);
  EXPECT_EQ(wide->as_double(0), zvFillDouble) << "no values: the target's fill";
  std::unique_ptr<char[]> text(wide->as_string(0));
  EXPECT_STREQ(text.get(), "");
  long longs[3] = {};
  int ints[3] = {};
  double doubles[3] = {};
  EXPECT_EQ(wide->get(longs, 1, 3), 0u);
  EXPECT_EQ(wide->get(ints, 1, 3), 0u);
  EXPECT_EQ(wide->get(doubles, 1, 3), 0u);
  EXPECT_EQ(wide->get_index(longs), -1);

  for (const char* name : {"big", "small"}) {
    std::unique_ptr<ZvAtt> att(wide->get_att(name));
    ASSERT_NE(att, nullptr) << name;
    EXPECT_EQ(att->type(), zvTypeNone) << name;
    EXPECT_TRUE(att->is_valid()) << name;
    EXPECT_EQ(std::unique_ptr<ZvValues>(att->values()), nullptr) << name;
    EXPECT_EQ(att->as_long(0), long{zvFillInt}) << name;
  }
  EXPECT_EQ(std::unique_ptr<ZvAtt>(wide->get_att("big"))->num_vals(), 3);
  std::unique_ptr<ZvAtt> global(file.get_att("count"));
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->type(), zvTypeNone);

  // The six types beside them are untouched.
  ZvVar* plain = file.get_var("plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->type(), zvTypeDouble);
  EXPECT_EQ(plain->get(doubles, 3), 1u);
}

TEST(WiderTypes, TypedWritesRefuseAndLeaveTheValues) {
  TempDir dir;
  const std::string path = dir.file("wide.zv");
  MakeFile(path);
  {
    ZvFile file(path.c_str(), ZvFile::zvOpenMode1);
    ASSERT_TRUE(file.is_valid());
    ZvVar* wide = file.get_var("wide");
    ASSERT_NE(wide, nullptr);
    const long longs[3] = {1, 2, 3};
    const int ints[3] = {1, 2, 3};
    const double doubles[3] = {1, 2, 3};
    EXPECT_EQ(wide->put(longs, 1, 3), 0u);
    EXPECT_EQ(wide->put(ints, 1, 3), 0u);
    EXPECT_EQ(wide->put(doubles, 1, 3), 0u);
    EXPECT_EQ(wide->put_rec(longs, 1), 0u);
    EXPECT_EQ(wide->put_rec(doubles, 0), 0u);
  }
  EXPECT_TRUE(StoredValuesIntact(path));
}

}  // namespace
