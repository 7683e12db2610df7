// Attribute handles: made by name or number, addressing the attribute by
// name at every call, renamed and removed.
#include <gtest/gtest.h>
#include <zarvo.h>
#include <zarvo.hpp>

#include <memory>
#include <string>

#include "core_probe.h"
#include "core_spy.h"
#include "temp_dir.h"

namespace {

// Each test works on a file of its own with known attributes. The spy is cleared as the last step
// of the set-up, so the call counts in a test start from its own first call.
class AttributeHandleTest : public TempDirTest {
 protected:
  // v has "units" = "m" and "scale" = 2.5; the file has "title" and
  // "count".  The file is reopened for writing, in data mode.
  void SetUp() override {
    // The path is kept in the fixture because some tests open the same file again after f is gone.
    path = file("f.zv");
    {
      // The inner block destroys the creating object before the file is opened again below.
      ZvFile make(path.c_str(), ZvFile::zvCreateWithFormat);
      ZvVar* v = make.add_var("v", zvTypeFloat, make.add_dim("x", 2));
      v->add_att("units", "m");
      v->add_att("scale", 2.5);
      make.add_att("title", "a title");
      make.add_att("count", 3);
    }
    f.reset(new ZvFile(path.c_str(), ZvFile::zvOpenMode1));
    v = f->get_var("v");
    ASSERT_NE(v, nullptr);
    core_spy::reset();
  }

  std::string path;
  // Held by pointer so that a test can destroy the file object early, while attribute handles are
  // still alive.
  std::unique_ptr<ZvFile> f;
  // No test deletes this pointer. It belongs with the current f, so a test that replaces f has to
  // fetch it again.
  ZvVar* v = nullptr;
};

TEST_F(AttributeHandleTest, ByNameAndByNumber) {
  // get_att returns a handle that the caller owns, hence the unique_ptr around the results here.
  std::unique_ptr<ZvAtt> units(v->get_att("units"));
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(core_spy::count("zvattinq"), 1) << "one existence test";
  EXPECT_STREQ(units->name(), "units");
  // Numbers follow the order in which the attributes were added in the set-up.
  const char* names[] = {"units", "scale"};
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<ZvAtt> att(v->get_att(i));
    ASSERT_NE(att, nullptr);
    EXPECT_STREQ(att->name(), names[i]);
  }
  EXPECT_EQ(v->get_att("missing"), nullptr);
  EXPECT_EQ(v->get_att(-1), nullptr);
  // With two attributes the valid numbers are 0 and 1, so this probes the first number past the
  // end, as -1 probes the one before the start.
  EXPECT_EQ(v->get_att(v->num_atts()), nullptr);
  // nullptr does not convert to int, so this is a lookup by name; a null name gives a null handle.
  EXPECT_EQ(v->get_att(nullptr), nullptr);
}

TEST_F(AttributeHandleTest, GlobalHandlesAreValidAndDistinct) {
  std::unique_ptr<ZvAtt> title(f->get_att("title"));
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->is_valid());
  std::unique_ptr<ZvAtt> first(f->get_att(0));
  std::unique_ptr<ZvAtt> again(f->get_att(0));
  ASSERT_NE(first, nullptr);
  // Each lookup must make a new object. Both unique_ptrs delete their handle, so a shared one
  // would be deleted twice.
  EXPECT_NE(first.get(), again.get());
  EXPECT_STREQ(first->name(), "title");
  std::unique_ptr<ZvAtt> second(f->get_att(1));
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->name(), "count");
  EXPECT_EQ(second->as_int(0), 3);
  EXPECT_EQ(f->get_att(f->num_atts()), nullptr);
  EXPECT_EQ(f->get_att(-1), nullptr);
  EXPECT_EQ(f->get_att("units"), nullptr) << "a variable's attribute is not global";
  EXPECT_EQ(v->get_att("title"), nullptr) << "nor the other way round";
}

TEST_F(AttributeHandleTest, TextAndEmptyAttributesGiveExactBuffers) {
  std::unique_ptr<ZvAtt> title(f->get_att("title"));
  // The seven characters of "a title"; no terminating NUL is stored or counted.
  EXPECT_EQ(title->num_vals(), 7);
  std::unique_ptr<ZvValues> text(title->values());
  ASSERT_NE(dynamic_cast<ZvValues_char*>(text.get()), nullptr);
  EXPECT_EQ(text->num(), 7);
  // The length is passed explicitly because the values hold no terminator that would end the
  // string.
  EXPECT_EQ(std::string(static_cast<const char*>(text->base()), 7), "a title");

  // The array has one element only because C++ allows no empty array. The count of 0 passed below
  // decides what is written.
  const double nothing[1] = {0};
  ASSERT_EQ(v->add_att("none", 0, nothing), 1u);
  std::unique_ptr<ZvAtt> none(v->get_att("none"));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->type(), zvTypeDouble);
  EXPECT_EQ(none->num_vals(), 0);
  std::unique_ptr<ZvValues> empty(none->values());
  ASSERT_NE(empty, nullptr) << "zero elements are still a buffer";
  EXPECT_EQ(empty->num(), 0);
}

TEST_F(AttributeHandleTest, ValuesCostALengthATypeAndARead) {
  std::unique_ptr<ZvAtt> scale(v->get_att("scale"));
  // Drops the existence test made by get_att, so that the log holds only the calls of values().
  core_spy::reset();
  std::unique_ptr<ZvValues> values(scale->values());
  ASSERT_NE(values, nullptr);
  const auto& calls = core_spy::calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].name, "zvattinq");
  // Both inquiries go to the same core function; the nonzero argument tells which answer was asked
  // for, args[3] for the length and args[2] for the type.
  EXPECT_NE(calls[0].args[3], 0) << "the length first";
  EXPECT_EQ(calls[1].name, "zvattinq");
  EXPECT_NE(calls[1].args[2], 0) << "then the type";
  EXPECT_EQ(calls[2].name, "zvattget");
  EXPECT_EQ(values->as_double(0), 2.5);
}

TEST_F(AttributeHandleTest, RenameMovesTheHandleWithTheAttribute) {
  std::unique_ptr<ZvAtt> units(v->get_att("units"));
  // Four letters replace five, so the new name fits in the old one's place and no define mode is
  // needed.
  EXPECT_EQ(units->rename("unit"), 1u);
  EXPECT_EQ(core_spy::count("zvredef"), 0) << "a shorter name stays in data mode";
  EXPECT_FALSE(core_in_define_mode(f->id()));
  EXPECT_STREQ(units->name(), "unit");
  std::unique_ptr<char[]> text(units->as_string(0));
  EXPECT_STREQ(text.get(), "m");
  EXPECT_EQ(v->get_att("units"), nullptr);

  // Fifteen letters in place of four do not fit, so this rename has to enter define mode first.
  // The count of 1 covers the whole test so far.
  EXPECT_EQ(units->rename("unit_of_measure"), 1u);
  EXPECT_EQ(core_spy::count("zvredef"), 1);
  EXPECT_TRUE(core_in_define_mode(f->id()));
  // A refused rename must leave the handle's own name as it was, or later calls through it would
  // address the other attribute.
  EXPECT_EQ(units->rename("scale"), 0u) << "the name is taken";
  EXPECT_STREQ(units->name(), "unit_of_measure");
  EXPECT_TRUE(units->is_valid());
  // Closes the file before it is read again, which proves that the new name was stored. The handle
  // units is still alive here and is deleted only at the end of the test.
  f.reset();
  ZvFile again(path.c_str());
  std::unique_ptr<ZvAtt> renamed(again.get_var("v")->get_att("unit_of_measure"));
  EXPECT_NE(renamed, nullptr);
}

TEST_F(AttributeHandleTest, RemovedAttributeIsInvalidUntilWrittenAgain) {
  std::unique_ptr<ZvAtt> scale(v->get_att("scale"));
  EXPECT_EQ(scale->remove(), 1u);
  EXPECT_EQ(core_spy::count("zvredef"), 1) << "remove always switches";
  EXPECT_TRUE(core_in_define_mode(f->id()));
  // The handle keeps its name but finds no attribute under it, so every query gives its failure
  // value and a second remove is refused.
  EXPECT_FALSE(scale->is_valid());
  EXPECT_EQ(scale->type(), zvTypeNone);
  EXPECT_EQ(scale->num_vals(), 0);
  EXPECT_EQ(scale->values(), nullptr);
  EXPECT_STREQ(scale->name(), "scale");
  EXPECT_EQ(scale->remove(), 0u);
  EXPECT_EQ(v->num_atts(), 1);
  EXPECT_EQ(v->get_att("scale"), nullptr);

  // The handle looks the attribute up by name at each call, so a new attribute called scale brings
  // it back to life, now as a short where it was a double before.
  ASSERT_EQ(v->add_att("scale", short{7}), 1u);
  EXPECT_TRUE(scale->is_valid());
  EXPECT_EQ(scale->type(), zvTypeShort);
  EXPECT_EQ(scale->as_int(0), 7);
}

TEST_F(AttributeHandleTest, RemoveAndRenameNeedTheDefineSwitch) {
  std::unique_ptr<ZvAtt> title(f->get_att("title"));
  // Two failures are asked for, one for the remove and one for the rename. The new name is longer
  // than "title", so that the rename needs the switch too.
  core_spy::fail("zvredef", 2);
  EXPECT_EQ(title->remove(), 0u);
  EXPECT_EQ(title->rename("a_longer_title"), 0u);
  EXPECT_EQ(core_spy::count("zvattdel"), 0);
  EXPECT_EQ(core_spy::count("zvattrename"), 0);
  EXPECT_TRUE(title->is_valid());
  EXPECT_STREQ(title->name(), "title");
}

TEST_F(AttributeHandleTest, HandleMayBeDeletedAfterItsFileIsClosed) {
  // A plain pointer makes the order explicit: the handle is deleted after the close but before the
  // file object is destroyed.
  ZvAtt* title = f->get_att("title");
  ASSERT_NE(title, nullptr);
  f->close();
  delete title;
  f.reset();
}

// Every member of a handle whose file has gone fails with its failure value
// and makes no core call.
void expect_detached(ZvAtt& att, const char* name) {
  SCOPED_TRACE(name);
  core_spy::reset();
  EXPECT_STREQ(att.name(), name) << "the handle keeps its own name";
  EXPECT_EQ(att.is_valid(), 0u);
  EXPECT_EQ(att.type(), zvTypeNone);
  EXPECT_EQ(att.num_vals(), 0);
  EXPECT_EQ(att.values(), nullptr);
  // The numeric accessors have no error result of their own, so a detached handle answers with the
  // fill value of the type asked for.
  EXPECT_EQ(att.as_int(0), zvFillInt);
  EXPECT_EQ(att.as_double(0), zvFillDouble);
  // Even the failure value is an allocated array, an empty text that the caller must delete.
  std::unique_ptr<char[]> text(att.as_string(0));
  EXPECT_STREQ(text.get(), "");
  // A longer and a shorter name, because on a live handle only the longer one takes the way
  // through define mode; both ways must stop before the core.
  EXPECT_EQ(att.rename("a_much_longer_name"), 0u);
  EXPECT_EQ(att.rename("n"), 0u);
  EXPECT_EQ(att.remove(), 0u);
  EXPECT_STREQ(att.name(), name);
  EXPECT_EQ(core_spy::total(), 0);
}

TEST_F(AttributeHandleTest, HandlesOutlivingTheirFileFailCleanly) {
  struct Case {
    const char* what;
    bool destroy;  // the file object goes too, not only the core's file
  };
  const Case cases[] = {{"close", false}, {"destruction", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Destroying the old object first matters: reset(new ZvFile(...)) alone would open the file a
    // second time before it destroyed the first object.
    f.reset();  // one writer at a time
    f.reset(new ZvFile(path.c_str(), ZvFile::zvOpenMode1));
    v = f->get_var("v");
    // The earlier pointer went with the old file object, so v is fetched anew in each round.
    ASSERT_NE(v, nullptr);
    std::unique_ptr<ZvAtt> units(v->get_att("units"));
    std::unique_ptr<ZvAtt> title(f->get_att("title"));
    std::unique_ptr<ZvAtt> count(f->get_att(1));
    ASSERT_TRUE(units && title && count);
    if (c.destroy)
      f.reset();
    else
      ASSERT_EQ(f->close(), 1u);
    // The same data, open again: the handles must not have changed it.
    ZvFile other(path.c_str(), ZvFile::zvOpenMode1);
    // If this open failed, the checks below would prove nothing. With a live file present, a
    // handle still using its old file id could reach the wrong data should that id be in use
    // again.
    ASSERT_TRUE(other.is_valid());
    expect_detached(*units, "units");
    expect_detached(*title, "title");
    expect_detached(*count, "count");
    // A fresh handle looks at the data itself, since the failure values alone would not show a
    // change made on the way.
    std::unique_ptr<ZvAtt> still(other.get_var("v")->get_att("units"));
    EXPECT_NE(still, nullptr) << "nothing was renamed or removed";
  }
}

TEST_F(AttributeHandleTest, HandleDeletedBeforeCloseLeavesTheFileAlone) {
  // Handles made and dropped in any order, some by the lookups themselves
  // (a missing name makes and deletes one); close then detaches only the
  // ones still held.
  std::unique_ptr<ZvAtt> first(v->get_att("units"));
  std::unique_ptr<ZvAtt> kept(f->get_att("title"));
  std::unique_ptr<ZvAtt> last(v->get_att("scale"));
  EXPECT_EQ(v->get_att("missing"), nullptr);
  // Dropping the first and the last handle leaves the middle one, so removal from the file's
  // bookkeeping is tried on both sides of a survivor.
  first.reset();
  last.reset();
  f->close();
  expect_detached(*kept, "title");
  // The survivor is deleted after the close and before the file object goes, so neither may touch
  // the other any more.
  kept.reset();
  f.reset();
}

}  // namespace
