// Define and data mode as the file switches them, fill mode and format.
#include <gtest/gtest.h>
#include <zarvo.h>
#include <zarvo.hpp>

#include "core_probe.h"
#include "core_spy.h"
#include "temp_dir.h"

namespace {

// Drives ZvFile through its define and data switches, its fill mode and its format while core_spy
// records the core calls underneath. The mode tests reset the spy after opening, so the opening's
// own calls stay out of the counts, and then compare the 1 or 0 a method returns with the number
// of zvendef and zvredef calls and with core_in_define_mode. Together these show that ZvFile keeps
// its own record of the mode and calls the core only when that record says a switch is needed.
// Counts add up within a test, so the order of statements matters.
class FileModesTest : public TempDirTest {};

TEST_F(FileModesTest, CreatedFileSwitchesToDataOnceAndBackOnce) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  ASSERT_TRUE(f.is_valid());
  core_spy::reset();
  EXPECT_EQ(f.define_mode(), 1u);
  EXPECT_EQ(core_spy::total(), 0) << "already in define mode";

  EXPECT_EQ(f.data_mode(), 1u);
  EXPECT_EQ(core_spy::count("zvendef"), 1);
  EXPECT_EQ(core_spy::last("zvendef")->args[0], f.id());
  EXPECT_EQ(f.data_mode(), 1u);
  EXPECT_EQ(core_spy::count("zvendef"), 1) << "a second data_mode calls nothing";
  EXPECT_FALSE(core_in_define_mode(f.id()));

  EXPECT_EQ(f.define_mode(), 1u);
  EXPECT_EQ(f.define_mode(), 1u);
  EXPECT_EQ(core_spy::count("zvredef"), 1);
  EXPECT_TRUE(core_in_define_mode(f.id()));
  EXPECT_EQ(core_spy::count("zvendef") + core_spy::count("zvredef"), 2);
}

TEST_F(FileModesTest, RefusedSwitchesKeepTheRecordedMode) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  core_spy::reset();
  // Arms one refusal only: the later data_mode in this test succeeds without another reset.
  core_spy::fail("zvendef");
  EXPECT_EQ(f.data_mode(), 0u);
  EXPECT_TRUE(core_in_define_mode(f.id()));
  EXPECT_EQ(f.define_mode(), 1u);
  EXPECT_EQ(core_spy::count("zvredef"), 0) << "still recorded as defining";

  ASSERT_EQ(f.data_mode(), 1u);
  // Two refusals are needed, one for define_mode itself and one for the switch add_dim attempts
  // before it defines anything.
  core_spy::fail("zvredef", 2);
  EXPECT_EQ(f.define_mode(), 0u);
  EXPECT_EQ(f.add_dim("x", 2), nullptr) << "a definition whose switch fails makes no object";
  EXPECT_EQ(core_spy::count("zvdimdef"), 0);
  EXPECT_EQ(f.data_mode(), 1u);
  // The two are the refused zvendef and the accepted one; the data_mode just above adds no third,
  // because the record already says data.
  EXPECT_EQ(core_spy::count("zvendef"), 2) << "the refused zvredef left the file in data mode";
}

TEST_F(FileModesTest, DefineSwitchOnReadOnlyFileFailsInTheCore) {
  { ZvFile make(file("f.zv").c_str(), ZvFile::zvCreateWithFormat); }
  // The creating object is destroyed at the end of its scope, so the file is closed before this
  // open, which uses the default read-only mode.
  ZvFile f(file("f.zv").c_str());
  core_spy::reset();
  EXPECT_EQ(f.define_mode(), 0u);
  EXPECT_EQ(core_spy::count("zvredef"), 1);
  EXPECT_EQ(f.define_mode(), 0u);
  EXPECT_EQ(core_spy::count("zvredef"), 2) << "a refused switch is tried again next time";
  EXPECT_EQ(f.data_mode(), 1u);
  // Two failed define switches left the record at data mode, so data_mode succeeds without a call.
  EXPECT_EQ(core_spy::count("zvendef"), 0);
}

TEST_F(FileModesTest, FillModeIsRecordedOnlyWhenTheCoreAcceptsIt) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  EXPECT_EQ(f.get_fill(), ZvFile::zvFillModeInitial);
  EXPECT_EQ(f.set_fill(ZvFile::zvFillModeOff), 1u);
  EXPECT_EQ(core_spy::last("zvsetfill")->args[1], ZV_NOFILL);
  EXPECT_EQ(f.get_fill(), ZvFile::zvFillModeOff);
  EXPECT_EQ(f.set_fill(static_cast<ZvFile::FillMode>(7)), 0u);
  EXPECT_EQ(f.get_fill(), ZvFile::zvFillModeOff) << "a refused mode leaves the record";
  EXPECT_EQ(f.set_fill(ZvFile::zvFillModeOn), 1u);
  EXPECT_EQ(f.get_fill(), ZvFile::zvFillModeOn);
}

// Unwritten values read back as fill values only while fill mode is on.
TEST_F(FileModesTest, FillModeReachesTheData) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvDim* x = f.add_dim("x", 2);
  ZvVar* v = f.add_var("v", zvTypeShort, x);
  ASSERT_EQ(f.set_fill(ZvFile::zvFillModeOn), 1u);
  ASSERT_EQ(f.data_mode(), 1u);
  // Element 1 of v is never written, so this value can only come from the filling.
  EXPECT_EQ(v->as_short(1), zvFillShort);
}

TEST_F(FileModesTest, FormatOfCreatedAndReopenedFiles) {
  {
    ZvFile small(file("small.zv").c_str(), ZvFile::zvCreateWithFormat, nullptr, 0,
                 ZvFile::zvFormatCode1);
    ZvFile large(file("large.zv").c_str(), ZvFile::zvCreateWithFormat, nullptr, 0,
                 ZvFile::zvFormatCode2);
    EXPECT_EQ(small.get_format(), ZvFile::zvFormatCode1);
    EXPECT_EQ(large.get_format(), ZvFile::zvFormatCode2);
  }
  // No format argument is given on reopening, so the answers must come from the files themselves,
  // whichever open mode is used.
  ZvFile small(file("small.zv").c_str());
  ZvFile large(file("large.zv").c_str(), ZvFile::zvOpenMode1);
  EXPECT_EQ(small.get_format(), ZvFile::zvFormatCode1);
  EXPECT_EQ(large.get_format(), ZvFile::zvFormatCode2);
  core_spy::reset();
  large.get_format();
  EXPECT_EQ(core_spy::count("zv_inq_format"), 1) << "asked at every call";
}

}  // namespace
