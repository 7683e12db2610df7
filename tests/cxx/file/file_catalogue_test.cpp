// Counts, lookups by id and by name, the record dimension, and definitions
// (including the ones the core refuses).
#include <gtest/gtest.h>
#include <zarvo.h>
#include <zarvo.hpp>

#include <string>

#include "core_probe.h"
#include "core_spy.h"
#include "temp_dir.h"

namespace {

// Checks how ZvFile keeps its dimension and variable objects in step with the ids the core gives
// out. Definitions go through add_dim and add_var, lookups must return the very same pointers, and
// core_spy shows which core calls were made with which arguments. Two kinds of failure are told
// apart: a definition the core refuses yields an object with id -1, while unusable arguments to
// the counted add_var yield a null pointer and no core call. The tests look only at calls recorded
// since the last core_spy::reset.
class FileCatalogueTest : public TempDirTest {
 protected:
  // x(3), y(4), the record dimension t; a(int: x), b(float: t, y), c(double);
  // two global attributes.
  void write_sample(const std::string& path) {
    // Leaving this function closes the file, so callers can reopen it at once. Ids follow the
    // order of definition: x, y, t are dimensions 0, 1, 2 and a, b, c are variables 0, 1, 2.
    ZvFile f(path.c_str(), ZvFile::zvCreateWithFormat);
    ZvDim* x = f.add_dim("x", 3);
    ZvDim* y = f.add_dim("y", 4);
    ZvDim* t = f.add_dim("t");
    f.add_var("a", zvTypeInt, x);
    f.add_var("b", zvTypeFloat, t, y);
    f.add_var("c", zvTypeDouble);
    f.add_att("title", "sample");
    f.add_att("version", 2);
  }
};

TEST_F(FileCatalogueTest, ReopenedFileHasAnObjectPerIdWithItsName) {
  write_sample(file("f.zv"));
  ZvFile f(file("f.zv").c_str());
  ASSERT_TRUE(f.is_valid());
  EXPECT_EQ(f.num_dims(), 3);
  EXPECT_EQ(f.num_vars(), 3);
  EXPECT_EQ(f.num_atts(), 2);
  const char* dims[] = {"x", "y", "t"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(f.get_dim(i), nullptr);
    EXPECT_STREQ(f.get_dim(i)->name(), dims[i]);
    EXPECT_EQ(f.get_dim(i)->id(), i);
    EXPECT_EQ(f.get_dim(dims[i]), f.get_dim(i));
  }
  const char* vars[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(f.get_var(i), nullptr);
    EXPECT_STREQ(f.get_var(i)->name(), vars[i]);
    EXPECT_EQ(f.get_var(vars[i]), f.get_var(i));
  }
  EXPECT_EQ(f.rec_dim(), f.get_dim("t"));
  EXPECT_EQ(f.get_dim(2)->size(), 0);
  EXPECT_EQ(f.get_dim(1)->size(), 4);
}

TEST_F(FileCatalogueTest, LookupsOutsideTheTablesGiveNull) {
  write_sample(file("f.zv"));
  ZvFile f(file("f.zv").c_str());
  EXPECT_EQ(f.get_dim(-1), nullptr);
  EXPECT_EQ(f.get_dim(f.num_dims()), nullptr);
  // An id far past the count, which must be turned away before it is used as an index.
  EXPECT_EQ(f.get_dim(1 << 20), nullptr);
  EXPECT_EQ(f.get_var(-1), nullptr);
  EXPECT_EQ(f.get_var(f.num_vars()), nullptr);
  EXPECT_EQ(f.get_dim("nope"), nullptr);
  EXPECT_EQ(f.get_var("nope"), nullptr);
  EXPECT_EQ(f.get_var("x"), nullptr) << "dimension and variable names are apart";
  EXPECT_EQ(f.get_dim(nullptr), nullptr);
}

TEST_F(FileCatalogueTest, CountsAreAskedAtEveryCall) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  core_spy::reset();
  EXPECT_EQ(f.num_dims(), 0);
  f.add_dim("x", 1);
  EXPECT_EQ(f.num_dims(), 1);
  EXPECT_EQ(f.num_vars(), 0);
  EXPECT_EQ(f.num_atts(), 0);
  // Expected total: num_dims twice, num_vars once and num_atts once make four, and add_dim asks
  // once more to learn which slot the new dimension goes into, giving five.
  int asked = 0;
  for (const core_spy::Call& call : core_spy::calls()) {
    if (call.name != "zvinquire") continue;
    ++asked;
    int wanted = 0;
    // Arguments 1 to 4 are the places for the four answers, and a null one is recorded as 0.
    // Adding up the non-zero ones therefore gives the number of answers requested by this call.
    for (int i = 1; i <= 4; ++i) wanted += call.args[i] != 0;
    EXPECT_EQ(wanted, 1) << "one count asked at a time";
  }
  EXPECT_EQ(asked, 5) << "four counts, and the slot of the definition";
}

TEST_F(FileCatalogueTest, RecordDimensionOnlyWhenThereIsOne) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvDim* x = f.add_dim("x", 5);
  EXPECT_EQ(f.rec_dim(), nullptr);
  EXPECT_FALSE(x->is_unlimited());
  ZvDim* t = f.add_dim("t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size(), 0) << "add_dim(name) is the record dimension";
  EXPECT_EQ(f.rec_dim(), t);
  EXPECT_TRUE(t->is_unlimited());
  EXPECT_FALSE(x->is_unlimited());
}

TEST_F(FileCatalogueTest, DefinitionsSwitchToDefineModeOnce) {
  { ZvFile make(file("f.zv").c_str(), ZvFile::zvCreateWithFormat); }
  // A reopened file starts in data mode, so the first definition has to call zvredef and the two
  // after it find define mode already on.
  ZvFile f(file("f.zv").c_str(), ZvFile::zvOpenMode1);
  core_spy::reset();
  ZvDim* x = f.add_dim("x", 2);
  ZvDim* y = f.add_dim("y", 3);
  ZvVar* v = f.add_var("v", zvTypeShort, x, y);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(core_spy::count("zvredef"), 1);
  EXPECT_TRUE(core_in_define_mode(f.id()));
  EXPECT_TRUE(x->is_valid());
  EXPECT_STREQ(x->name(), "x");
  EXPECT_EQ(x->size(), 2);
  EXPECT_EQ(v->id(), 0);
  EXPECT_STREQ(v->name(), "v");
  EXPECT_EQ(f.get_var("v"), v);
  EXPECT_EQ(f.get_dim(1), y);
}

TEST_F(FileCatalogueTest, RefusedDimensionIsAnInvalidObjectWhoseSlotIsReused) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvDim* x = f.add_dim("x", 2);
  ZvDim* again = f.add_dim("x", 7);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->id(), -1);
  EXPECT_FALSE(again->is_valid());
  EXPECT_EQ(again->name(), nullptr);
  EXPECT_FALSE(again->is_unlimited()) << "a refused dimension is never the record dimension";
  EXPECT_EQ(f.num_dims(), 1);
  EXPECT_EQ(f.get_dim(1), nullptr) << "the slot at the count is not handed out";

  // The count is still 1 after the refusal, so y gets id 1 and its object takes the slot that the
  // refused one held.
  ZvDim* y = f.add_dim("y", 3);
  EXPECT_EQ(y->id(), 1);
  EXPECT_EQ(f.get_dim(1), y);
  // The displaced object is still the file's, and still usable by whoever
  // holds it, until close.
  EXPECT_EQ(again->id(), -1);
  EXPECT_EQ(again->name(), nullptr);
  EXPECT_EQ(f.get_dim(0), x);
}

TEST_F(FileCatalogueTest, RefusedVariableIsAnInvalidObjectWhoseSlotIsReused) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvDim* x = f.add_dim("x", 2);
  ZvVar* v = f.add_var("v", zvTypeInt, x);
  ZvVar* dup = f.add_var("v", zvTypeInt, x);
  ASSERT_NE(dup, nullptr);
  // The last-error word keeps the reason of the refusal: the object made for
  // it asks nothing more of the core.
  EXPECT_EQ(zverr, ZV_ENAMEINUSE);
  EXPECT_EQ(dup->id(), -1);
  EXPECT_FALSE(dup->is_valid());
  EXPECT_EQ(dup->name(), nullptr);
  // The core does not accept 9 as a type. This is a second refusal with the count still at 1, so
  // dup, this object and then w all compete for index 1, and the one with a real id must end up
  // there.
  ZvVar* bad_type = f.add_var("w", static_cast<ZvType>(9), x);
  EXPECT_EQ(bad_type->id(), -1);
  EXPECT_EQ(f.num_vars(), 1);
  ZvVar* w = f.add_var("w", zvTypeByte, x);
  EXPECT_EQ(w->id(), 1);
  EXPECT_EQ(f.get_var(1), w);
  EXPECT_EQ(f.get_var(0), v);
  EXPECT_EQ(dup->id(), -1);
  EXPECT_EQ(bad_type->id(), -1);
}

TEST_F(FileCatalogueTest, FivePointerFormStopsAtTheFirstNull) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  // Elements of a braced list are evaluated left to right, so d[i] has id i and size i + 1. The
  // checks on ids and on the value count below rely on this.
  ZvDim* d[5] = {f.add_dim("a", 1), f.add_dim("b", 2), f.add_dim("c", 3), f.add_dim("d", 4),
                 f.add_dim("e", 5)};
  core_spy::reset();
  ZvVar* one = f.add_var("one", zvTypeFloat, d[0], nullptr, d[2]);
  ASSERT_NE(one, nullptr);
  // Argument 2 of zvvardef is the number of dimensions. The null in second place ends the list, so
  // d[2] is ignored and the count is 1, not 2.
  EXPECT_EQ(core_spy::last("zvvardef")->args[2], 1);
  EXPECT_EQ(one->num_dims(), 1);
  EXPECT_EQ(one->get_dim(0), d[0]);

  ZvVar* none = f.add_var("none", zvTypeFloat, nullptr, d[1]);
  EXPECT_EQ(core_spy::last("zvvardef")->args[2], 0);
  EXPECT_EQ(none->num_dims(), 0);

  ZvVar* five = f.add_var("five", zvTypeChar, d[4], d[3], d[2], d[1], d[0]);
  const core_spy::Call* call = core_spy::last("zvvardef");
  EXPECT_EQ(call->texts[0], "five");
  EXPECT_EQ(call->args[1], zvTypeChar);
  ASSERT_EQ(call->args[2], 5);
  // The dimension ids are recorded from argument 4 on. The dimensions were passed in reverse, so
  // the ids read 4, 3, 2, 1, 0.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(call->args[4 + i], 4 - i);
  EXPECT_EQ(five->num_vals(), 5 * 4 * 3 * 2 * 1);
}

TEST_F(FileCatalogueTest, RefusedDimensionContributesItsIdUnchanged) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvDim* x = f.add_dim("x", 2);
  ZvDim* refused = f.add_dim("x", 2);
  core_spy::reset();
  // The refused dimension is not null, so it does not end the list: two dimensions are passed on
  // with ids 0 and -1, and the core refuses the variable. Dropping the -1 instead would quietly
  // define a variable of one dimension.
  ZvVar* v = f.add_var("v", zvTypeInt, x, refused);
  ASSERT_EQ(core_spy::last("zvvardef")->args[2], 2);
  EXPECT_EQ(core_spy::last("zvvardef")->args[5], -1);
  EXPECT_EQ(v->id(), -1);
}

TEST_F(FileCatalogueTest, CountedForm) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  // The record dimension is defined first and also stands first in the list, as the
  // slowest-varying dimension of v.
  const ZvDim* dims[] = {f.add_dim("t"), f.add_dim("x", 3), f.add_dim("y", 2)};
  // With a count of 0 the array is not consulted, and a scalar holds one value.
  ZvVar* scalar = f.add_var("s", zvTypeDouble, 0, dims);
  EXPECT_EQ(scalar->num_dims(), 0);
  EXPECT_EQ(scalar->num_vals(), 1);
  ZvVar* v = f.add_var("v", zvTypeShort, 3, dims);
  ASSERT_EQ(v->num_dims(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v->get_dim(i), dims[i]);

  core_spy::reset();
  EXPECT_EQ(f.add_var("neg", zvTypeShort, -1, dims), nullptr);
  EXPECT_EQ(f.add_var("nulls", zvTypeShort, 2, nullptr), nullptr);
  // Unlike in the five-pointer form, a null inside the counted array does not shorten the list;
  // the whole call is turned down.
  const ZvDim* holes[] = {dims[0], nullptr};
  EXPECT_EQ(f.add_var("holes", zvTypeShort, 2, holes), nullptr);
  // This check has to come before num_vars, which itself calls the core. The two variables counted
  // next are s and v.
  EXPECT_EQ(core_spy::total(), 0);
  EXPECT_EQ(f.num_vars(), 2);
}

// The tables end where the core's limits do: a definition past them is
// refused and its object is never stored beyond the end.
TEST_F(FileCatalogueTest, DefinitionsPastTheLimitAreRefusedSafely) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  for (int i = 0; i < ZV_MAX_DIMS; ++i)
    ASSERT_EQ(f.add_dim(("d" + std::to_string(i)).c_str(), 1)->id(), i);
  // The table is full, so the next index would be ZV_MAX_DIMS itself. The caller still gets an
  // object to look at, and a second refusal must behave like the first.
  ZvDim* extra = f.add_dim("extra", 1);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->id(), -1);
  ZvDim* more = f.add_dim("more", 1);
  EXPECT_EQ(more->id(), -1);
  EXPECT_EQ(f.num_dims(), ZV_MAX_DIMS);
  EXPECT_EQ(f.get_dim(ZV_MAX_DIMS - 1)->id(), ZV_MAX_DIMS - 1);
  EXPECT_EQ(f.get_dim(ZV_MAX_DIMS), nullptr);
  // Refused definitions must not spoil the file: define mode can still be ended and the file
  // closed.
  EXPECT_EQ(f.data_mode(), 1u);
  EXPECT_EQ(f.close(), 1u);
}

}  // namespace
