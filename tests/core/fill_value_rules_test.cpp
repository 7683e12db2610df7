// The rules of _FillValue: which attributes fill (one value of the
// variable's own type, never a global one), that fill off writes none, and
// that once the variable has storage the attribute can no longer change.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <functional>
#include <string>
#include <vector>

#include "core_testing.h"
#include "fill_value_fixture.h"

namespace zvtest {
namespace {

// _FillValue attributes that must not fill: the type's default applies.
TEST(FillValue, OnlyOneValueOfTheVariablesOwnTypeCounts) {
  TempDir dir;
  int id = -1;
  ASSERT_EQ(zv__create(dir.file("f.zv").c_str(), ZV_CLOBBER, 0, nullptr, &id), 0);
  int x = zvdimdef(id, "x", 2);
  const int other_type = 7;
  const short two[2] = {1, 2};
  const short one = 11;
  struct Case {
    const char* what;
    std::function<void(int var)> put;
  };
  const std::vector<Case> cases = {
      {"no _FillValue", [](int) {}},
      {"another type", [&](int v) { zvattput(id, v, "_FillValue", ZV_INT, 1, &other_type); }},
      {"two values", [&](int v) { zvattput(id, v, "_FillValue", ZV_SHORT, 2, two); }},
      {"no value", [&](int v) { zvattput(id, v, "_FillValue", ZV_SHORT, 0, nullptr); }},
      {"another name's case", [&](int v) { zvattput(id, v, "_fillvalue", ZV_SHORT, 1, &one); }},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    int v = zvvardef(id, ("v" + std::to_string(i)).c_str(), ZV_SHORT, 1, &x);
    cases[i].put(v);
  }
  zvattput(id, -1, "_FillValue", ZV_SHORT, 1, &one);  // fills nothing
  // Rewritten before any storage: only the last value counts.
  int changed = zvvardef(id, "changed", ZV_SHORT, 1, &x);
  ASSERT_EQ(zvattput(id, changed, "_FillValue", ZV_INT, 1, &other_type), 0);
  ASSERT_EQ(zvattput(id, changed, "_FillValue", ZV_SHORT, 1, &one), 0);
  ASSERT_EQ(zvendef(id), 0);
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(Shorts(id, static_cast<int>(i), 2), std::vector<short>(2, ZV_FILL_SHORT))
        << cases[i].what;
  EXPECT_EQ(Shorts(id, changed, 2), std::vector<short>(2, one));
  zvclose(id);
}

TEST(FillValue, FillOffWritesNoFillValue) {
  TempDir dir;
  int id = MakeFile(dir.file("f.zv"), ZV_CLOBBER);
  ASSERT_EQ(zvsetfill(id, ZV_NOFILL), ZV_FILL);
  ASSERT_EQ(zvendef(id), 0);
  long start[2] = {2, 0}, count[2] = {1, 3};
  double b[3] = {1, 2, 3};
  ASSERT_EQ(zvvarput(id, 3, start, count, b), 0);
  ASSERT_EQ(zvclose(id), 0);
  // Nothing wrote the unwritten values: they read as the zero bytes of a
  // file that was never written there.
  ASSERT_EQ(zv__open(dir.file("f.zv").c_str(), ZV_NOWRITE, nullptr, &id), 0);
  EXPECT_EQ(Shorts(id, 0, 3), std::vector<short>(3, 0));
  EXPECT_EQ(Shorts(id, 2, 3), std::vector<short>(3, 0));
  zvclose(id);
}

// Once a variable has storage its _FillValue is fixed: every change is
// refused with its own status and changes nothing; before that, and for a
// variable defined in the same session, it may change freely.
TEST(FillValue, ChangingItOnceTheVariableHasStorageIsRefused) {
  TempDir dir;
  int id = MakeFile(dir.file("f.zv"), ZV_CLOBBER);
  // Before the first zvendef nothing has storage.
  ASSERT_EQ(zvattdel(id, 2, "_FillValue"), 0);
  ASSERT_EQ(zvattrename(id, 0, "_FillValue", "old_fill"), 0);
  ASSERT_EQ(zvattrename(id, 0, "old_fill", "_FillValue"), 0);
  ASSERT_EQ(zvendef(id), 0);
  ASSERT_EQ(zvattrename(id, 0, "_FillValue", "_Fill"), -1);
  EXPECT_EQ(zverr, ZV_EFILLVALUE);
  ASSERT_EQ(zvredef(id), 0);
  int x = 1;
  int fresh = zvvardef(id, "fresh", ZV_SHORT, 1, &x);
  const short other = 3;
  zvattput(id, 2, "units", ZV_SHORT, 1, &other);
  const std::string before = DumpFile(id, false);
  struct Case {
    const char* what;
    std::function<int()> call;
  };
  const std::vector<Case> refused = {
      {"put", [&] { return zvattput(id, 0, "_FillValue", ZV_SHORT, 1, &other); }},
      {"put of the same value",
       [&] { return zvattput(id, 0, "_FillValue", ZV_SHORT, 1, &kShortFill); }},
      {"put of another type", [&] { return zvattput(id, 0, "_FillValue", ZV_INT, 0, nullptr); }},
      {"put where there was none", [&] { return zvattput(id, 2, "_FillValue", ZV_INT, 1, &x); }},
      {"delete", [&] { return zvattdel(id, 1, "_FillValue"); }},
      {"rename from", [&] { return zvattrename(id, 3, "_FillValue", "was_fill"); }},
      {"rename to", [&] { return zvattrename(id, 2, "units", "_FillValue"); }},
  };
  for (const Case& c : refused) {
    zverr = 0;
    EXPECT_EQ(c.call(), -1) << c.what;
    EXPECT_EQ(zverr, ZV_EFILLVALUE) << c.what;
  }
  EXPECT_EQ(DumpFile(id, false), before);
  EXPECT_STREQ(zvstrerror(ZV_EFILLVALUE),
               "the variable's _FillValue cannot change once it has storage");
  // A variable of this session and the global attributes are free.
  EXPECT_EQ(zvattput(id, fresh, "_FillValue", ZV_SHORT, 1, &other), 0);
  EXPECT_EQ(zvattrename(id, fresh, "_FillValue", "f"), 0);
  EXPECT_EQ(zvattrename(id, fresh, "f", "_FillValue"), 0);
  EXPECT_EQ(zvattput(id, -1, "_FillValue", ZV_SHORT, 1, &other), 0);
  EXPECT_EQ(zvattdel(id, -1, "_FillValue"), 0);
  ASSERT_EQ(zvendef(id), 0);
  EXPECT_EQ(Shorts(id, fresh, 1), std::vector<short>(1, other));
  EXPECT_EQ(Shorts(id, 0, 3), std::vector<short>(3, kShortFill));
  ASSERT_EQ(zvclose(id), 0);
}

}  // namespace
}  // namespace zvtest
