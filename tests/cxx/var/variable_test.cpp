// Variable objects: shape asked of the core at every call, reading all
// values, renaming and re-synchronising.
#include <gtest/gtest.h>
#include <zarvo.h>
#include <zarvo.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core_probe.h"
#include "core_spy.h"
#include "temp_dir.h"

namespace {

// The fixture gives each test a new file, already open for definitions, with a record dimension t
// and a dimension x of length 3. Tests define their variables first, then switch the file to data
// mode, either by data_mode() or through a put, and check what the objects answer. Where a test is
// about which core calls are made, it resets core_spy just before the step of interest, so that
// calls from the setup do not enter the counts.
class VariableTest : public TempDirTest {
 protected:
  void SetUp() override {
    f.reset(new ZvFile(file("f.zv").c_str(), ZvFile::zvCreateWithFormat));
    ASSERT_TRUE(f->is_valid());
    t = f->add_dim("t");
    x = f->add_dim("x", 3);
  }

  // A member of the derived class, so it is destroyed before the TempDirTest base. The tests never
  // delete dimensions or variables; they do own the edge arrays and value buffers they are handed.
  std::unique_ptr<ZvFile> f;
  ZvDim* t = nullptr;
  ZvDim* x = nullptr;
};

TEST_F(VariableTest, VariableWithoutDimensionsHoldsOneValue) {
  ZvVar* s = f->add_var("s", zvTypeDouble);
  ASSERT_TRUE(s->is_valid());
  EXPECT_EQ(s->num_dims(), 0);
  std::unique_ptr<long[]> edges(s->edges());
  EXPECT_NE(edges, nullptr);
  // The product over no dimensions is 1, so a scalar counts one value.
  EXPECT_EQ(s->num_vals(), 1);
  EXPECT_EQ(s->get_dim(0), nullptr);
  EXPECT_EQ(s->type(), zvTypeDouble);
  const double pi = 3.25;
  ASSERT_EQ(s->put(&pi, 0L), 1u);
  std::unique_ptr<ZvValues> values(s->values());
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->num(), 1);
  EXPECT_EQ(values->as_double(0), 3.25);
}

TEST_F(VariableTest, RecordVariableGrowsWithoutSync) {
  ZvVar* r = f->add_var("r", zvTypeShort, t, x);
  ASSERT_EQ(f->data_mode(), 1u);
  EXPECT_EQ(r->num_vals(), 0);
  std::unique_ptr<long[]> edges(r->edges());
  EXPECT_EQ(edges[0], 0);
  EXPECT_EQ(edges[1], 3);
  // With no records the count is 0 * 3 = 0. An empty buffer is different from the null pointer
  // that stands for a failed read.
  std::unique_ptr<ZvValues> none(r->values());
  ASSERT_NE(none, nullptr) << "zero values are still a buffer";
  EXPECT_EQ(none->num(), 0);

  const short rows[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(r->put(rows, 2, 3), 1u);
  EXPECT_EQ(r->num_vals(), 6);
  // The first array still holds the old lengths, so the edges must be asked for again to see the 2
  // records.
  edges.reset(r->edges());
  EXPECT_EQ(edges[0], 2);
  std::unique_ptr<ZvValues> all(r->values());
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->num(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(all->as_short(i), rows[i]);
  EXPECT_NE(dynamic_cast<ZvValues_short*>(all.get()), nullptr);
}

TEST_F(VariableTest, DimensionsInTheCoresOrder) {
  ZvVar* v = f->add_var("v", zvTypeInt, t, x, x);
  ASSERT_EQ(v->num_dims(), 3);
  EXPECT_EQ(v->get_dim(0), t);
  EXPECT_EQ(v->get_dim(1), x);
  EXPECT_EQ(v->get_dim(2), x) << "a dimension may be used twice";
  EXPECT_EQ(v->get_dim(-1), nullptr);
  EXPECT_EQ(v->get_dim(3), nullptr);
  // Adding the variable and the checks above may reach the core too. From here, three queries must
  // cost three inquiries; a remembered shape would lower the count.
  core_spy::reset();
  v->num_dims();
  v->type();
  v->num_atts();
  EXPECT_EQ(core_spy::count("zvvarinq"), 3) << "nothing is cached";
}

TEST_F(VariableTest, ValuesBufferClassFollowsTheType) {
  // The target of a dynamic_cast is fixed at compile time, so each case carries its own check as a
  // function pointer. Byte and char share one buffer class.
  struct Case {
    ZvType type;
    bool (*is_expected)(const ZvValues*);
  };
  const Case cases[] = {
      {zvTypeByte,
       [](const ZvValues* b) { return dynamic_cast<const ZvValues_char*>(b) != nullptr; }},
      {zvTypeChar,
       [](const ZvValues* b) { return dynamic_cast<const ZvValues_char*>(b) != nullptr; }},
      {zvTypeShort,
       [](const ZvValues* b) { return dynamic_cast<const ZvValues_short*>(b) != nullptr; }},
      {zvTypeInt,
       [](const ZvValues* b) { return dynamic_cast<const ZvValues_int*>(b) != nullptr; }},
      {zvTypeFloat,
       [](const ZvValues* b) { return dynamic_cast<const ZvValues_float*>(b) != nullptr; }},
      {zvTypeDouble,
       [](const ZvValues* b) { return dynamic_cast<const ZvValues_double*>(b) != nullptr; }},
  };
  std::vector<ZvVar*> vars;
  // The type's number makes each name distinct. Variables are added in table order, so vars[i]
  // belongs to cases[i] below.
  for (const Case& c : cases)
    vars.push_back(f->add_var(("v" + std::to_string(c.type)).c_str(), c.type, x));
  ASSERT_EQ(f->data_mode(), 1u);
  for (size_t i = 0; i < vars.size(); ++i) {
    SCOPED_TRACE(cases[i].type);
    EXPECT_EQ(vars[i]->type(), cases[i].type);
    std::unique_ptr<ZvValues> values(vars[i]->values());
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->num(), 3);
    EXPECT_TRUE(cases[i].is_expected(values.get()));
  }
}

TEST_F(VariableTest, ValuesReadsInEitherModeAndLeavesTheCursor) {
  ZvVar* v = f->add_var("v", zvTypeInt, x);
  const int data[] = {10, 20, 30};
  ASSERT_EQ(v->put(data, 3), 1u);
  // Index 1 holds 20. If values() moved the cursor to the start, the later get would return 10.
  ASSERT_EQ(v->set_cur(1), 1u);
  core_spy::reset();
  std::unique_ptr<ZvValues> all(v->values());
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(core_spy::count("zvendef") + core_spy::count("zvredef"), 0);
  int one = 0;
  ASSERT_EQ(v->get(&one, 1), 1u);
  EXPECT_EQ(one, 20) << "the cursor set before values() still holds";

  ASSERT_EQ(f->define_mode(), 1u);
  core_spy::reset();
  std::unique_ptr<ZvValues> in_define(v->values());
  EXPECT_EQ(core_spy::count("zvendef"), 0) << "values() makes no switch";
  EXPECT_EQ(core_spy::count("zvvarget"), 1);
  EXPECT_EQ(in_define, nullptr) << "the core refuses a read in define mode";
}

TEST_F(VariableTest, RenameSwitchesOnlyForALongerName) {
  ZvVar* v = f->add_var("abc", zvTypeInt, x);
  ZvVar* w = f->add_var("other", zvTypeInt, x);
  ASSERT_EQ(f->data_mode(), 1u);
  core_spy::reset();
  // Both names have three characters, so the rename can be done in data mode.
  EXPECT_EQ(v->rename("xyz"), 1u);
  EXPECT_STREQ(v->name(), "xyz");
  EXPECT_EQ(core_spy::count("zvredef"), 0);
  EXPECT_FALSE(core_in_define_mode(f->id()));
  EXPECT_EQ(f->get_var("xyz"), v);

  // Five characters against three calls for define mode, so the switch is made before the core
  // refuses the duplicate name.
  EXPECT_EQ(v->rename("other"), 0u) << "the name is in use";
  EXPECT_EQ(core_spy::count("zvredef"), 1);
  EXPECT_TRUE(core_in_define_mode(f->id())) << "stays in define mode after the refusal";
  EXPECT_STREQ(v->name(), "xyz");
  EXPECT_EQ(w->rename("o"), 1u);
  EXPECT_EQ(v->rename("much_longer"), 1u);
  EXPECT_STREQ(v->name(), "much_longer");

  ASSERT_EQ(f->data_mode(), 1u);
  core_spy::reset();
  // The new name is longer and needs the switch. When that fails, rename must stop before
  // zvvarrename and keep the old name.
  core_spy::fail("zvredef");
  EXPECT_EQ(v->rename("longer_than_before"), 0u);
  EXPECT_EQ(core_spy::count("zvvarrename"), 0);
  EXPECT_STREQ(v->name(), "much_longer");
}

TEST_F(VariableTest, NamelessVariableRenameGoesToTheCoreAlone) {
  ZvVar* refused = f->add_var("x", static_cast<ZvType>(0), x);
  ASSERT_EQ(refused->id(), -1);
  ASSERT_EQ(refused->name(), nullptr);
  ASSERT_EQ(f->data_mode(), 1u);
  core_spy::reset();
  // With no current name there is no length to compare, so even a long name causes no switch; the
  // core itself refuses the id -1.
  EXPECT_EQ(refused->rename("anything_long"), 0u);
  EXPECT_EQ(core_spy::count("zvredef"), 0);
  EXPECT_EQ(core_spy::count("zvvarrename"), 1);
  EXPECT_EQ(refused->name(), nullptr);
}

TEST_F(VariableTest, RefusedVariableAnswersNeutrally) {
  ZvVar* refused = f->add_var("bad", static_cast<ZvType>(42), x);
  ASSERT_EQ(refused->id(), -1);
  EXPECT_FALSE(refused->is_valid());
  EXPECT_EQ(refused->type(), zvTypeNone);
  EXPECT_EQ(refused->num_dims(), 0);
  // No dimensions again gives a product of 1, so num_vals() cannot tell a refused variable from a
  // scalar; is_valid() can.
  EXPECT_EQ(refused->num_vals(), 1);
  EXPECT_EQ(refused->get_dim(0), nullptr);
  EXPECT_EQ(refused->values(), nullptr);
  // The core uses variable id -1 for global attributes. Passing this object's id on would
  // therefore count this one, so num_atts() has to answer 0 without any core call.
  f->add_att("global", 1);
  core_spy::reset();
  EXPECT_EQ(refused->num_atts(), 0) << "the file's global attributes are not its own";
  EXPECT_EQ(core_spy::total(), 0);
}

TEST_F(VariableTest, SyncRereadsTheNameAndZeroesTheCursors) {
  ZvVar* v = f->add_var("v", zvTypeInt, t, x);
  const int data[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(v->put(data, 2, 3), 1u);
  // The corner is now at value 6 and, after the next line, the current record starts with 4.
  // Reading 1 in both checks below shows that sync() cleared both positions.
  ASSERT_EQ(v->set_cur(1, 2), 1u);
  v->set_rec(1);
  EXPECT_EQ(v->sync(), 1u);
  EXPECT_STREQ(v->name(), "v");
  int first = 0;
  ASSERT_EQ(v->get(&first, 1, 1), 1u);
  EXPECT_EQ(first, 1) << "the corner is back at 0";
  std::unique_ptr<ZvValues> record(v->get_rec());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->as_int(0), 1) << "the current record is back at 0";

  // The failure applies to one call only: the first sync() drops the name instead of keeping a
  // stale one, and the second reads it again.
  core_spy::fail("zvvarinq");
  EXPECT_EQ(v->sync(), 0u);
  EXPECT_EQ(v->name(), nullptr);
  EXPECT_EQ(v->sync(), 1u);
  EXPECT_STREQ(v->name(), "v");
}

TEST_F(VariableTest, NumberOfAttributesOfAVariable) {
  ZvVar* v = f->add_var("v", zvTypeInt, x);
  EXPECT_EQ(v->num_atts(), 0);
  v->add_att("units", "m");
  v->add_att("scale", 2.0);
  EXPECT_EQ(v->num_atts(), 2);
  f->close();
}

}  // namespace
