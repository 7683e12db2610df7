// Dimension objects: size and the unlimited property asked at every call,
// renaming (define mode only for a longer name), and re-reading the name.
#include <gtest/gtest.h>
#include <zarvo.h>
#include <zarvo.hpp>

#include <memory>
#include <string>

#include "core_probe.h"
#include "core_spy.h"
#include "temp_dir.h"

namespace {

// Checks ZvDim by its visible state and by the core calls that core_spy records. SetUp writes the
// file through one ZvFile, closes it by leaving the scope, reopens it for writing, fetches both
// dimension pointers and resets the spy last, so a test's counts begin with its own calls. The
// pointers belong to f and end with it. core_spy::fail makes a named core call fail, which shows
// what a ZvDim keeps when the core refuses.
class DimensionTest : public TempDirTest {
 protected:
  // A file in data mode with dimensions "abc"(3) and the record dimension.
  void SetUp() override {
    path = file("f.zv");
    {
      ZvFile make(path.c_str(), ZvFile::zvCreateWithFormat);
      make.add_dim("abc", 3);
      make.add_dim("t");
    }
    f.reset(new ZvFile(path.c_str(), ZvFile::zvOpenMode1));
    ASSERT_TRUE(f->is_valid());
    abc = f->get_dim("abc");
    t = f->get_dim("t");
    ASSERT_NE(abc, nullptr);
    core_spy::reset();
  }

  std::string path;
  std::unique_ptr<ZvFile> f;
  ZvDim* abc = nullptr;
  ZvDim* t = nullptr;
};

TEST_F(DimensionTest, SizeAndUnlimitedAreAskedAtEveryCall) {
  EXPECT_EQ(abc->size(), 3);
  EXPECT_EQ(abc->size(), 3);
  EXPECT_EQ(core_spy::count("zvdiminq"), 2);
  EXPECT_FALSE(abc->is_unlimited());
  EXPECT_TRUE(t->is_unlimited());
  EXPECT_EQ(core_spy::count("zvinquire"), 2);
  EXPECT_EQ(t->size(), 0);
  ZvVar* r = f->add_var("r", zvTypeChar, t);
  const char records[] = {'a', 'b'};
  ASSERT_EQ(r->put(records, 2), 1u);
  EXPECT_EQ(t->size(), 2) << "grows without a sync";
}

TEST_F(DimensionTest, ShorterOrEqualNameStaysInDataMode) {
  EXPECT_EQ(abc->rename("xyz"), 1u);
  EXPECT_STREQ(abc->name(), "xyz");
  EXPECT_EQ(abc->rename("q"), 1u);
  EXPECT_STREQ(abc->name(), "q");
  EXPECT_EQ(core_spy::count("zvredef"), 0);
  EXPECT_FALSE(core_in_define_mode(f->id()));
  EXPECT_EQ(f->get_dim("q"), abc);
  EXPECT_EQ(f->get_dim("abc"), nullptr);
}

TEST_F(DimensionTest, LongerNameSwitchesToDefineModeEvenWhenRefused) {
  EXPECT_EQ(abc->rename("t_longer"), 1u);
  EXPECT_EQ(core_spy::count("zvredef"), 1);
  EXPECT_TRUE(core_in_define_mode(f->id()));
  // Back to data mode, so that the next longer name needs a zvredef of its own.
  ASSERT_EQ(f->data_mode(), 1u);

  core_spy::reset();
  EXPECT_EQ(abc->rename("t"), 0u) << "the name is in use";
  EXPECT_EQ(core_spy::count("zvredef"), 0) << "not longer than t_longer";
  // Eight characters against one: the length alone brings on zvredef, before the core turns the
  // name down as taken.
  EXPECT_EQ(t->rename("t_longer"), 0u);
  EXPECT_EQ(core_spy::count("zvredef"), 1);
  EXPECT_TRUE(core_in_define_mode(f->id()));
  EXPECT_STREQ(abc->name(), "t_longer");
  EXPECT_STREQ(t->name(), "t");
}

TEST_F(DimensionTest, LongerNameWithoutDefineModeCallsNoRename) {
  core_spy::fail("zvredef");
  EXPECT_EQ(abc->rename("much_longer"), 0u);
  EXPECT_EQ(core_spy::count("zvdimrename"), 0);
  EXPECT_STREQ(abc->name(), "abc");
}

TEST_F(DimensionTest, RenamedNameIsInTheReopenedFile) {
  ASSERT_EQ(abc->rename("a_longer_name"), 1u);
  // Destroying the file object closes the file and ends the define mode the rename began. abc is
  // gone with it, hence the lookup by id below.
  f.reset();
  ZvFile again(path.c_str());
  EXPECT_STREQ(again.get_dim(0)->name(), "a_longer_name");
}

TEST_F(DimensionTest, FailedSyncLosesTheNameUntilTheNextOne) {
  // The failure is used up by the first sync, so the second reaches the core and reads the name
  // again.
  core_spy::fail("zvdiminq");
  EXPECT_EQ(abc->sync(), 0u);
  EXPECT_EQ(abc->name(), nullptr);
  EXPECT_EQ(abc->sync(), 1u);
  EXPECT_STREQ(abc->name(), "abc");
}

}  // namespace
