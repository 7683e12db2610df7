// Closing, aborting and re-synchronising files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zarvo.h>
#include <zarvo.hpp>

#include <memory>
#include <string>

#include "core_spy.h"
#include "temp_dir.h"

namespace {

// Checks what ZvFile does to its file, its id and its objects when it is closed, aborted or
// synchronised, also when the core fails halfway. Most tests build a file, reset core_spy and then
// count the core calls of a single step, so the place of the reset decides what a count includes.
// Objects handed out by a ZvFile live as long as it does, even after an abort or after a sync has
// replaced them, and the tests go on using such old pointers on purpose.
class FileLifecycleTest : public TempDirTest {
 protected:
  // x(2) and one int variable over it, holding 1 and 2.
  std::string write_small(const char* name) {
    std::string path = file(name);
    ZvFile f(path.c_str(), ZvFile::zvCreateWithFormat);
    ZvVar* v = f.add_var("v", zvTypeInt, f.add_dim("x", 2));
    const int values[] = {1, 2};
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void. The file is closed when f goes out of scope on return.
    EXPECT_TRUE(v && v->put(values, 2));
    return path;
  }
};

TEST_F(FileLifecycleTest, CloseTwiceThenDestroyCallsTheCoreOnce) {
  core_spy::reset();
  {
    ZvFile f(write_small("f.zv").c_str(), ZvFile::zvOpenMode1);
    // Kept aside because id() gives -1 once the file is closed.
    const int id = f.id();
    EXPECT_EQ(f.close(), 1u);
    EXPECT_FALSE(f.is_valid());
    EXPECT_EQ(f.id(), -1);
    EXPECT_EQ(core_spy::count("zvclose"), 2);  // write_small's, then this one
    EXPECT_EQ(core_spy::last("zvclose")->args[0], id);
    // From here on the record should stay empty: the second close and the destructor at the end of
    // the block both fall under the check for a total of 0.
    core_spy::reset();
    EXPECT_EQ(f.close(), 0u);
  }
  EXPECT_EQ(core_spy::total(), 0) << "neither the second close nor the destructor";
}

TEST_F(FileLifecycleTest, FailedCloseStillLeavesTheFileClosed) {
  ZvFile f(write_small("f.zv").c_str());
  const int id = f.id();
  // Only the next zvclose fails. The object gives up its id all the same, so the close after it
  // has nothing to pass to the core.
  core_spy::fail("zvclose");
  EXPECT_EQ(f.close(), 0u);
  EXPECT_FALSE(f.is_valid());
  core_spy::reset();
  EXPECT_EQ(f.close(), 0u);
  EXPECT_EQ(core_spy::total(), 0);
  zvclose(id);  // the spy kept the real close from the core
}

TEST_F(FileLifecycleTest, AbortAfterCreateRemovesTheFile) {
  const std::string path = file("f.zv");
  core_spy::reset();
  {
    ZvFile f(path.c_str(), ZvFile::zvCreateWithFormat);
    ZvDim* x = f.add_dim("x", 4);
    ASSERT_NE(x, nullptr);
    f.add_var("v", zvTypeDouble, x);
    // Shows that the file was on disk before the abort, so that its absence at the end can only be
    // the abort's doing.
    ASSERT_TRUE(file_exists(path));
    EXPECT_EQ(f.abort(), 1u);
    EXPECT_FALSE(f.is_valid()) << "the file forgets its id at once";
    EXPECT_EQ(f.num_dims(), 0);
    EXPECT_EQ(f.get_dim(0), nullptr);
    EXPECT_FALSE(x->is_valid());
    core_spy::reset();
    EXPECT_EQ(f.close(), 0u);
    EXPECT_EQ(f.abort(), 0u) << "the core refuses a second abort";
    // Clears what the second abort recorded, leaving just the destructors to be counted.
    core_spy::reset();
  }
  EXPECT_EQ(core_spy::total(), 0) << "the objects went without a core call";
  EXPECT_FALSE(file_exists(path));
}

TEST_F(FileLifecycleTest, AbortAfterRedefinitionBringsBackTheOldSchema) {
  const std::string path = write_small("f.zv");
  {
    ZvFile f(path.c_str(), ZvFile::zvOpenMode1);
    ASSERT_NE(f.get_var("v"), nullptr);
    ZvDim* y = f.add_dim("y", 3);
    f.add_var("w", zvTypeShort, y);
    f.get_var("v")->rename("renamed_longer");
    EXPECT_EQ(f.num_dims(), 2);
    EXPECT_EQ(f.abort(), 1u);
  }  // the destructor releases every object, also those of the dropped schema
  // A fresh object reads the schema from disk: y, w and the new name are gone, and the second
  // value of v is still 2, so the data survived as well.
  ZvFile f(path.c_str());
  EXPECT_EQ(f.num_dims(), 1);
  EXPECT_EQ(f.num_vars(), 1);
  ASSERT_NE(f.get_var("v"), nullptr);
  EXPECT_EQ(f.get_var("v")->as_int(1), 2);
}

TEST_F(FileLifecycleTest, SyncInDefineModeEndsDefinitionsFirst) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  // A newly created file is in define mode, which is why the first sync has to call zvendef. The
  // second sync finds data mode and goes straight to zvsync.
  f.add_dim("x", 1);
  core_spy::reset();
  EXPECT_EQ(f.sync(), 1u);
  ASSERT_EQ(core_spy::count("zvendef"), 1);
  ASSERT_EQ(core_spy::count("zvsync"), 1);
  const auto& calls = core_spy::calls();
  EXPECT_EQ(calls[0].name, "zvendef");
  EXPECT_EQ(calls[1].name, "zvsync");
  core_spy::reset();
  EXPECT_EQ(f.sync(), 1u);
  EXPECT_EQ(core_spy::count("zvendef"), 0);
}

TEST_F(FileLifecycleTest, FailedSyncTouchesNoObject) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvDim* x = f.add_dim("x", 1);
  ASSERT_NE(x, nullptr);
  core_spy::reset();
  core_spy::fail("zvendef");
  EXPECT_EQ(f.sync(), 0u);
  EXPECT_EQ(core_spy::count("zvsync"), 0);
  // The forced failure is spent, so this really ends define mode. The next sync then makes zvsync
  // its first call, and a total of 1 means it was also the last.
  ASSERT_EQ(f.data_mode(), 1u);
  core_spy::reset();
  core_spy::fail("zvsync");
  EXPECT_EQ(f.sync(), 0u);
  EXPECT_EQ(core_spy::total(), 1) << "nothing after the refused zvsync";
  EXPECT_STREQ(x->name(), "x");
}

// Objects of refused definitions whose ids the core then gives to other
// definitions are replaced at sync; whoever holds the old ones may go on
// using them until close.
TEST_F(FileLifecycleTest, SyncReplacesInvalidObjectsAndKeepsTheOldOnesAlive) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  core_spy::fail("zvdimdef");
  ZvDim* refused_dim = f.add_dim("x", 2);
  ASSERT_NE(refused_dim, nullptr);
  ASSERT_EQ(refused_dim->id(), -1);
  // Defined behind the file object's back: the core now gives id 0 to x, while slot 0 of the
  // object table still holds the refused dimension. The variable below is set up in the same way.
  ASSERT_EQ(zvdimdef(f.id(), "x", 2), 0);
  core_spy::fail("zvvardef");
  ZvVar* refused_var = f.add_var("v", zvTypeInt);
  ASSERT_NE(refused_var, nullptr);
  ASSERT_EQ(refused_var->id(), -1);
  ASSERT_EQ(zvvardef(f.id(), "v", ZV_INT, 0, nullptr), 0);
  // The core's count is now 1, so id 0 is in range and the lookup returns the outdated object
  // until sync replaces it.
  EXPECT_EQ(f.get_dim(0), refused_dim);

  EXPECT_EQ(f.sync(), 1u);
  ASSERT_NE(f.get_dim(0), refused_dim);
  EXPECT_STREQ(f.get_dim(0)->name(), "x");
  EXPECT_TRUE(f.get_dim(0)->is_valid());
  ASSERT_NE(f.get_var(0), refused_var);
  EXPECT_STREQ(f.get_var(0)->name(), "v");
  EXPECT_EQ(refused_dim->id(), -1);
  EXPECT_EQ(refused_var->id(), -1);
}

TEST_F(FileLifecycleTest, SyncShowsWhatAnotherProcessAdded) {
  const std::string path = file("f.zv");
  {
    ZvFile f(path.c_str(), ZvFile::zvCreateWithFormat);
    // The compiler may evaluate the two add_dim arguments in either order, so the ids of t and x
    // are not fixed. The test finds t by name, and y, added later, is id 2 in both cases.
    f.add_var("r", zvTypeInt, f.add_dim("t"), f.add_dim("x", 2));
  }
  ZvFile reader(path.c_str());
  ZvVar* r = reader.get_var("r");
  ZvDim* t = reader.get_dim("t");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->num_vals(), 0);

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Failures are gathered into the exit status, since a failed assertion in the child would not
    // reach the parent's test result.
    int failed = 0;
    {
      ZvFile writer(path.c_str(), ZvFile::zvOpenMode1);
      ZvVar* w = writer.get_var("r");
      const int records[] = {1, 2, 3, 4, 5, 6};
      // Three records of two values each, which uses up all six numbers.
      failed |= !w || !w->put(records, 3, 2);
      ZvVar* extra = writer.add_var("extra", zvTypeDouble, writer.add_dim("y", 5));
      failed |= !extra || !extra->is_valid();
      failed |= !writer.add_att("history", "appended");
      failed |= !writer.close();
    }
    // _exit runs no destructors, so the writer's block has to end before it. It also keeps the
    // child from destroying its copy of reader or running the test program's exit handlers.
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the writer process failed";

  EXPECT_EQ(reader.sync(), 1u);
  EXPECT_EQ(reader.get_var("r"), r) << "objects that stay valid are kept";
  EXPECT_EQ(reader.get_dim("t"), t);
  EXPECT_EQ(t->size(), 3);
  EXPECT_EQ(r->num_vals(), 6);
  // values() returns an object the caller must delete.
  std::unique_ptr<ZvValues> values(r->values());
  ASSERT_NE(values, nullptr);
  ASSERT_EQ(values->num(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(values->as_int(i), i + 1);
  ASSERT_EQ(reader.num_dims(), 3);
  ASSERT_NE(reader.get_dim(2), nullptr);
  EXPECT_STREQ(reader.get_dim(2)->name(), "y");
  EXPECT_EQ(reader.get_dim(2)->size(), 5);
  ASSERT_NE(reader.get_var("extra"), nullptr);
  EXPECT_EQ(reader.get_var("extra")->get_dim(0), reader.get_dim(2));
  EXPECT_EQ(reader.num_atts(), 1);
}

}  // namespace
