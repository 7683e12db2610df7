// Opening and creating files: the mode table, the format flag, and what a
// failed open leaves behind.
#include <gtest/gtest.h>
#include <zarvo.h>
#include <zarvo.hpp>

#include <string>

#include "core_probe.h"
#include "core_spy.h"
#include "temp_dir.h"

namespace {

// Checks which core call each ZvFile construction makes, what the object reports afterwards, and
// how an object whose open failed behaves. existing_file leaves a closed file on disk; tests then
// construct a ZvFile over a path and compare is_valid, id and open_status with what core_spy
// recorded. The spy's record runs on through a test, so it is reset just before the step being
// measured, or the set-up's calls would be counted too. Destruction closes a file, which is why
// inner scopes end one object before the same path is opened again.
class FileOpenTest : public TempDirTest {
 protected:
  // A file on disk holding one dimension, closed again.
  std::string existing_file(const char* name) {
    std::string path = file(name);
    ZvFile f(path.c_str(), ZvFile::zvCreateWithFormat);
    // EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a function
    // that returns a string. The dimension reaches the disk when f is destroyed on return.
    EXPECT_TRUE(f.is_valid());
    f.add_dim("x", 3);
    return path;
  }
};

// One row of the mode table: the first two fields go to the constructor, the rest are
// expectations. The written field is compared only in rows that create a file.
struct ModeCase {
  ZvFile::FileMode mode;
  ZvFile::FileFormat format;
  const char* call;            // zv__open or zv__create
  int flags;                   // the mode flags it receives
  int defining;                // the file's mode afterwards
  ZvFile::FileFormat written;  // the format a created file has
};

TEST_F(FileOpenTest, EveryModeAndFormatPassesItsFlagsAndStartsInItsMode) {
  // The format adds a flag in one case: zvFormatCode2 with zvOpenWithFormat or zvCreateWithFormat
  // gives 0x200. The other two modes ignore the format, so zvCreateMode4 with zvFormatCode2 still
  // passes 4 and writes zvFormatCode1. Formats 3, 4 and other pass 0, and a file created with them
  // is zvFormatCode1.
  const ModeCase cases[] = {
      {ZvFile::zvOpenWithFormat, ZvFile::zvFormatCode1, "zv__open", 0, 0, ZvFile::zvFormatCode1},
      {ZvFile::zvOpenWithFormat, ZvFile::zvFormatCode2, "zv__open", 0x200, 0,
       ZvFile::zvFormatCode1},
      {ZvFile::zvOpenWithFormat, ZvFile::zvFormatCode3, "zv__open", 0, 0, ZvFile::zvFormatCode1},
      {ZvFile::zvOpenWithFormat, ZvFile::zvFormatCode4, "zv__open", 0, 0, ZvFile::zvFormatCode1},
      {ZvFile::zvOpenWithFormat, ZvFile::zvFormatOther, "zv__open", 0, 0, ZvFile::zvFormatCode1},
      {ZvFile::zvOpenMode1, ZvFile::zvFormatCode1, "zv__open", 1, 0, ZvFile::zvFormatCode1},
      {ZvFile::zvOpenMode1, ZvFile::zvFormatCode2, "zv__open", 1, 0, ZvFile::zvFormatCode1},
      {ZvFile::zvOpenMode1, ZvFile::zvFormatOther, "zv__open", 1, 0, ZvFile::zvFormatCode1},
      {ZvFile::zvCreateWithFormat, ZvFile::zvFormatCode1, "zv__create", 0, 1,
       ZvFile::zvFormatCode1},
      {ZvFile::zvCreateWithFormat, ZvFile::zvFormatCode2, "zv__create", 0x200, 1,
       ZvFile::zvFormatCode2},
      {ZvFile::zvCreateWithFormat, ZvFile::zvFormatCode3, "zv__create", 0, 1,
       ZvFile::zvFormatCode1},
      {ZvFile::zvCreateWithFormat, ZvFile::zvFormatCode4, "zv__create", 0, 1,
       ZvFile::zvFormatCode1},
      {ZvFile::zvCreateWithFormat, ZvFile::zvFormatOther, "zv__create", 0, 1,
       ZvFile::zvFormatCode1},
      {ZvFile::zvCreateMode4, ZvFile::zvFormatCode1, "zv__create", 4, 1, ZvFile::zvFormatCode1},
      {ZvFile::zvCreateMode4, ZvFile::zvFormatCode2, "zv__create", 4, 1, ZvFile::zvFormatCode1},
  };
  int n = 0;
  for (const ModeCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " format " + std::to_string(c.format));
    const bool creating = std::string(c.call) == "zv__create";
    // The counter gives each row a path of its own. A name used twice would make a zvCreateMode4
    // row fail, since that mode refuses a file that exists.
    std::string path = creating ? file("new" + std::to_string(n++) + ".zv")
                                : existing_file(("old" + std::to_string(n++) + ".zv").c_str());
    unsigned int hint = 0;
    // This has to follow existing_file, which creates a file itself; its zv__create would
    // otherwise break the zero count expected in the opening rows.
    core_spy::reset();
    ZvFile f(path.c_str(), c.mode, &hint, 8192, c.format);
    ASSERT_TRUE(f.is_valid());
    EXPECT_EQ(f.open_status(), 0);
    ASSERT_EQ(core_spy::count(c.call), 1);
    EXPECT_EQ(core_spy::count(creating ? "zv__open" : "zv__create"), 0);
    const core_spy::Call* call = core_spy::last(c.call);
    EXPECT_EQ(call->texts[0], path);
    EXPECT_EQ(call->args[0], c.flags);
    if (creating) {
      EXPECT_EQ(call->args[1], 8192);  // the initial size goes to create alone
    }
    // The hint's position depends on the call: create receives the initial size at index 1, which
    // moves the hint to 2, while open has it at 1.
    EXPECT_EQ(call->args[creating ? 2 : 1], reinterpret_cast<long>(&hint));
    EXPECT_NE(hint, 0u) << "the buffer size chosen is written back";
    EXPECT_EQ(core_in_define_mode(f.id()), c.defining == 1);
    EXPECT_EQ(core_spy::count("zv_advise"), 0);
    if (creating) {
      EXPECT_EQ(f.get_format(), c.written);
    }

    // The library's record of the mode agrees with the core's: the switch
    // towards the mode the file is in makes no call.
    core_spy::reset();
    if (c.defining) {
      EXPECT_EQ(f.define_mode(), 1u);
      EXPECT_EQ(core_spy::count("zvredef"), 0);
    } else {
      EXPECT_EQ(f.data_mode(), 1u);
      EXPECT_EQ(core_spy::count("zvendef"), 0);
    }
  }
}

TEST_F(FileOpenTest, OpenWithFormatIsReadOnlyAndMode1Writable) {
  std::string path = existing_file("f.zv");
  {
    ZvFile reader(path.c_str());
    ASSERT_TRUE(reader.is_valid());
    EXPECT_EQ(reader.num_dims(), 1);
    // Adding a dimension needs define mode, and a read-only file cannot enter it, so no object is
    // made.
    EXPECT_EQ(reader.add_dim("y", 2), nullptr) << "the redefinition is refused";
    EXPECT_EQ(reader.add_att("a", 1), 0u);
  }
  {
    ZvFile writer(path.c_str(), ZvFile::zvOpenMode1);
    ASSERT_TRUE(writer.is_valid());
    ASSERT_NE(writer.add_dim("y", 2), nullptr);
    EXPECT_EQ(writer.num_dims(), 2);
  }
  // A fresh open reads the count from disk: x from existing_file plus y from the writer makes 2,
  // so the reader's refused y left no trace.
  ZvFile again(path.c_str());
  EXPECT_EQ(again.num_dims(), 2);
}

TEST_F(FileOpenTest, CreateReplacesAnExistingFileAndMode4RefusesIt) {
  std::string path = existing_file("f.zv");
  {
    // The refusing mode must be tried before the replacing one, which would wipe out the dimension
    // that shows the file was left alone.
    ZvFile refused(path.c_str(), ZvFile::zvCreateMode4);
    EXPECT_FALSE(refused.is_valid());
    EXPECT_EQ(refused.open_status(), ZV_EEXIST);
  }
  {
    ZvFile kept(path.c_str());
    EXPECT_EQ(kept.num_dims(), 1) << "the refused create left the file alone";
  }
  {
    ZvFile replaced(path.c_str(), ZvFile::zvCreateWithFormat);
    ASSERT_TRUE(replaced.is_valid());
    EXPECT_EQ(replaced.num_dims(), 0);
  }
  ZvFile fresh(file("fresh.zv").c_str(), ZvFile::zvCreateMode4);
  EXPECT_TRUE(fresh.is_valid());
}

// A failure of the caller's choosing stays in the last-error word, and the
// caller's option word (verbose here) stays in force, but the open itself
// is quiet.
TEST_F(FileOpenTest, FailedOpenReportsQuietlyAndRestoresBothWords) {
  std::string path = file("missing.zv");
  // Both words are globals shared with other tests. They are saved here and put back before the
  // first expectation, because a failing ASSERT leaves the function early.
  const int saved_options = zvopts;
  const int saved_error = zverr;
  zvopts = ZV_VERBOSE;
  zverr = 12345;
  core_spy::reset();
  testing::internal::CaptureStderr();
  ZvFile f(path.c_str(), ZvFile::zvOpenMode1);
  const std::string printed = testing::internal::GetCapturedStderr();
  // Copied before the restore below overwrites them; the expectations check these copies.
  const int options_after = zvopts;
  const int error_after = zverr;
  zvopts = saved_options;
  zverr = saved_error;

  EXPECT_EQ(options_after, ZV_VERBOSE);
  EXPECT_EQ(error_after, 12345);
  EXPECT_EQ(printed, "");
  EXPECT_FALSE(f.is_valid());
  EXPECT_EQ(f.id(), -1);
  EXPECT_LT(f.open_status(), 0);
  EXPECT_NE(std::string(zvstrerror(f.open_status())), "");
  ASSERT_EQ(core_spy::count("zv_advise"), 1);
  const core_spy::Call* advice = core_spy::last("zv_advise");
  // The advice names zvopen, although the call made underneath is zv__open. It carries both the
  // format string and the finished text, so the path is checked in its expanded form.
  EXPECT_EQ(advice->texts[0], "zvopen");
  EXPECT_EQ(advice->texts[1], "filename \"%s\"");
  EXPECT_EQ(advice->texts[2], "filename \"" + path + "\"");
  EXPECT_EQ(advice->args[0], f.open_status());
}

TEST_F(FileOpenTest, FailedCreateIsAdvisedAsCreate) {
  // The folder is never made, so the create fails on its path rather than on an existing file.
  std::string path = file("no-such-folder/f.zv");
  core_spy::reset();
  ZvFile f(path.c_str(), ZvFile::zvCreateWithFormat);
  EXPECT_FALSE(f.is_valid());
  EXPECT_NE(f.open_status(), 0);
  ASSERT_EQ(core_spy::count("zv_advise"), 1);
  EXPECT_EQ(core_spy::last("zv_advise")->texts[0], "zvcreate");
  EXPECT_EQ(core_spy::last("zv_advise")->args[0], f.open_status());
}

TEST_F(FileOpenTest, UnknownModeMakesNoCallAndNoReport) {
  std::string path = existing_file("f.zv");
  for (int mode : {4, -1, 99}) {
    SCOPED_TRACE(mode);
    core_spy::reset();
    {
      // The object lives in an inner scope so that its destructor has run before the total is
      // read.
      ZvFile f(path.c_str(), static_cast<ZvFile::FileMode>(mode));
      EXPECT_FALSE(f.is_valid());
      EXPECT_EQ(f.id(), -1);
      EXPECT_EQ(f.open_status(), ZV_EINVAL);
    }
    EXPECT_EQ(core_spy::total(), 0) << "neither the construction nor the destruction calls";
  }
}

// On a file that is not open every operation fails at once; only the name
// lookups, get_format, set_fill and abort ask the core, with id -1.
TEST_F(FileOpenTest, NotOpenFileFailsWithoutCallingTheCore) {
  ZvFile f(file("missing.zv").c_str());
  ASSERT_FALSE(f.is_valid());
  // A null dimension pointer, passed below with a count of 0. The const_cast is needed because
  // ZvDim** does not convert implicitly to const ZvDim**.
  ZvDim* none = nullptr;
  core_spy::reset();
  EXPECT_EQ(f.num_dims(), 0);
  EXPECT_EQ(f.num_vars(), 0);
  EXPECT_EQ(f.num_atts(), 0);
  EXPECT_EQ(f.get_dim(0), nullptr);
  EXPECT_EQ(f.get_var(0), nullptr);
  EXPECT_EQ(f.rec_dim(), nullptr);
  EXPECT_EQ(f.add_dim("x", 1), nullptr);
  EXPECT_EQ(f.add_dim("r"), nullptr);
  EXPECT_EQ(f.add_var("v", zvTypeInt), nullptr);
  EXPECT_EQ(f.add_var("v", zvTypeInt, 0, const_cast<const ZvDim**>(&none)), nullptr);
  EXPECT_EQ(f.add_att("a", 1), 0u);
  EXPECT_EQ(f.add_att("a", "text"), 0u);
  EXPECT_EQ(f.get_att("a"), nullptr);
  EXPECT_EQ(f.get_att(0), nullptr);
  EXPECT_EQ(f.define_mode(), 0u);
  EXPECT_EQ(f.data_mode(), 0u);
  EXPECT_EQ(f.sync(), 0u);
  EXPECT_EQ(f.get_fill(), ZvFile::zvFillModeInitial);
  EXPECT_EQ(f.close(), 0u);
  // Covers everything since the reset, so an operation that does ask the core has to be placed
  // after this line.
  EXPECT_EQ(core_spy::total(), 0);

  EXPECT_EQ(f.get_dim("x"), nullptr);
  EXPECT_EQ(f.get_var("v"), nullptr);
  EXPECT_EQ(core_spy::count("zvdimid"), 1);
  EXPECT_EQ(core_spy::count("zvvarid"), 1);
  EXPECT_EQ(core_spy::last("zvdimid")->args[0], -1);
  EXPECT_EQ(core_spy::last("zvvarid")->args[0], -1);

  // A failed inquiry is reported as zvFormatOther rather than as an error code.
  EXPECT_EQ(f.get_format(), ZvFile::zvFormatOther);
  EXPECT_EQ(core_spy::last("zv_inq_format")->args[0], -1);
  EXPECT_EQ(f.set_fill(ZvFile::zvFillModeOff), 0u);
  EXPECT_EQ(core_spy::last("zvsetfill")->args[0], -1);
  // The refused zvsetfill left the record as it was before the call.
  EXPECT_EQ(f.get_fill(), ZvFile::zvFillModeInitial);
  EXPECT_EQ(f.abort(), 0u);
  EXPECT_EQ(core_spy::last("zvabort")->args[0], -1);
}

}  // namespace
