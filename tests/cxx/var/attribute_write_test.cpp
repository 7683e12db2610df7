// Writing attributes: every form on a variable and on the file, read back
// from the reopened file with the type code and count each form gives.
#include <gtest/gtest.h>
#include <zarvo.h>
#include <zarvo.hpp>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_probe.h"
#include "core_spy.h"
#include "temp_dir.h"

namespace {

// What one attribute reads back as: its type, and its values as doubles
// (exact for every value used here).
struct Expected {
  const char* name;
  ZvType type;
  std::vector<double> values;
};

// The list is built once, at the first call, and the reference stays good for the rest of the run.
// It mirrors write_every_form entry by entry; a form added in one place needs its entry in the
// other. The float entry is 0.1f widened to double, which is not equal to 0.1.
const std::vector<Expected>& expected_attributes() {
  static const std::vector<Expected> all = {
      {"byte1", zvTypeByte, {-56}},  // 200 held as the signed 8-bit -56
      {"char1", zvTypeChar, {'A'}},
      {"short1", zvTypeShort, {-300}},
      {"int1", zvTypeInt, {70000}},
      {"long1", zvTypeInt, {-70000}},
      {"float1", zvTypeFloat, {0.1f}},
      {"double1", zvTypeDouble, {0.1}},
      {"text", zvTypeChar, {'h', 'e', 'l', 'l', 'o'}},
      {"empty", zvTypeChar, {}},
      {"bytes", zvTypeByte, {0, -128, -1}},
      {"chars", zvTypeChar, {'x', 0}},
      {"shorts", zvTypeShort, {1, -2, 32767}},
      {"ints", zvTypeInt, {INT_MIN, 0, INT_MAX}},
      {"longs", zvTypeInt, {-5, 2147483647.0}},
      {"floats", zvTypeFloat, {1.5, -0.25}},
      {"doubles", zvTypeDouble, {1e300, -2.5}},
  };
  return all;
}

// Every form, through a variable or through the file (same overloads).
template <class Target>
void write_every_form(Target& target) {
  // The braces give the argument the exact type, so overload resolution picks the byte form and
  // not the int one. Read back as signed 8 bits, 200 becomes 200 - 256 = -56.
  EXPECT_EQ(target.add_att("byte1", zvbyte{200}), 1u);
  EXPECT_EQ(target.add_att("char1", 'A'), 1u);
  EXPECT_EQ(target.add_att("short1", short{-300}), 1u);
  EXPECT_EQ(target.add_att("int1", 70000), 1u);
  EXPECT_EQ(target.add_att("long1", -70000L), 1u);
  EXPECT_EQ(target.add_att("float1", 0.1f), 1u);
  EXPECT_EQ(target.add_att("double1", 0.1), 1u);
  // The text form counts the characters itself, without the NUL: 5 here and 0 for the empty text,
  // which still makes an attribute.
  EXPECT_EQ(target.add_att("text", "hello"), 1u);
  EXPECT_EQ(target.add_att("empty", ""), 1u);
  // As signed 8-bit values these read back as 0, -128 and -1.
  const zvbyte bytes[] = {0, 128, 255};
  EXPECT_EQ(target.add_att("bytes", 3, bytes), 1u);
  const char chars[] = {'x', 0};
  // With an explicit count the zero is a value like the others, so two elements are stored, where
  // the text form would stop after the x.
  EXPECT_EQ(target.add_att("chars", 2, chars), 1u);
  const short shorts[] = {1, -2, 32767};
  EXPECT_EQ(target.add_att("shorts", 3, shorts), 1u);
  const int ints[] = {INT_MIN, 0, INT_MAX};
  EXPECT_EQ(target.add_att("ints", 3, ints), 1u);
  // Longs are stored as 32-bit ints, so the values have to fit; 2147483647 is the largest that
  // does.
  const long longs[] = {-5, 2147483647L};
  EXPECT_EQ(target.add_att("longs", 2, longs), 1u);
  const float floats[] = {1.5f, -0.25f};
  EXPECT_EQ(target.add_att("floats", 2, floats), 1u);
  const double doubles[] = {1e300, -2.5};
  EXPECT_EQ(target.add_att("doubles", 2, doubles), 1u);
}

// Reads every attribute back through handles of `holder` (a variable or
// the file).
template <class Holder>
void expect_every_form(const Holder& holder) {
  for (const Expected& e : expected_attributes()) {
    SCOPED_TRACE(e.name);
    std::unique_ptr<ZvAtt> att(holder.get_att(e.name));
    // A failed ASSERT leaves only this helper, not the calling test, so the check of the second
    // holder still runs.
    ASSERT_NE(att, nullptr);
    EXPECT_TRUE(att->is_valid());
    EXPECT_EQ(att->type(), e.type);
    ASSERT_EQ(att->num_vals(), static_cast<long>(e.values.size()));
    std::unique_ptr<ZvValues> values(att->values());
    ASSERT_NE(values, nullptr);
    // Checked before the loop, because the loop indexes the buffer by the expected size.
    ASSERT_EQ(values->num(), static_cast<long>(e.values.size()));
    for (size_t i = 0; i < e.values.size(); ++i) EXPECT_EQ(values->as_double(i), e.values[i]);
  }
}

class AttributeWriteTest : public TempDirTest {};

TEST_F(AttributeWriteTest, EveryFormOnAVariableAndOnTheFileReadsBackAfterReopen) {
  const std::string path = file("f.zv");
  {
    ZvFile f(path.c_str(), ZvFile::zvCreateWithFormat);
    ZvVar* v = f.add_var("v", zvTypeInt, f.add_dim("x", 2));
    write_every_form(*v);
    // The same sixteen names are used again. The variable and the file keep separate sets, so
    // neither overwrites the other and each counts 16.
    write_every_form(f);
    EXPECT_EQ(v->num_atts(), 16);
    EXPECT_EQ(f.num_atts(), 16);
  }
  ZvFile f(path.c_str());
  ASSERT_TRUE(f.is_valid());
  expect_every_form(*f.get_var("v"));
  expect_every_form(f);
}

TEST_F(AttributeWriteTest, EachFormPassesItsTypeCodeCountAndWidth) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvVar* v = f.add_var("v", zvTypeInt);
  // Clears the calls made by creating the file and the variable, leaving only the attribute writes
  // in the log.
  core_spy::reset();
  v->add_att("b", zvbyte{0x41});
  v->add_att("c", char{0x41});
  v->add_att("f", 0.1f);
  v->add_att("d", 0.1);
  v->add_att("i", 7);
  v->add_att("t", "abc");
  v->add_att("e", "");
  const auto& calls = core_spy::calls();
  ASSERT_EQ(calls.size(), 7u) << "one zvattput per write, no switch in define mode";
  // In the order of the writes above: byte, char, float, double, int and two texts. The counts
  // below are 1 for each single value, 3 for "abc" and 0 for "".
  const long codes[] = {1, 2, 5, 6, 4, 2, 2};
  const long counts[] = {1, 1, 1, 1, 1, 3, 0};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].name, "zvattput");
    EXPECT_EQ(calls[i].args[0], f.id());
    EXPECT_EQ(calls[i].args[1], v->id());
    EXPECT_EQ(calls[i].args[2], codes[i]);
    EXPECT_EQ(calls[i].args[3], counts[i]);
  }
  ASSERT_EQ(f.add_att("g", 0.5f), 1u);
  EXPECT_EQ(core_spy::last("zvattput")->args[1], -1) << "the file's forms address id -1";
  EXPECT_EQ(core_spy::last("zvattput")->args[2], ZV_FLOAT);
  // The type code alone would not show a detour through double, so the stored bytes are compared
  // with those of the original float.
  std::unique_ptr<ZvAtt> as_float(v->get_att("f"));
  std::unique_ptr<ZvValues> bits(as_float->values());
  ASSERT_NE(bits, nullptr);
  const float written = 0.1f;
  EXPECT_EQ(std::memcmp(bits->base(), &written, sizeof written), 0) << "the float stays 32 bits";
  std::unique_ptr<ZvAtt> b(v->get_att("b"));
  std::unique_ptr<ZvAtt> c(v->get_att("c"));
  EXPECT_EQ(b->type(), zvTypeByte);
  EXPECT_EQ(c->type(), zvTypeChar);
  // 0x41 is below 128, so signed and unsigned reading agree and only the type code tells the two
  // attributes apart.
  EXPECT_EQ(b->as_int(0), c->as_int(0)) << "the same 8 bits";
}

TEST_F(AttributeWriteTest, IntAndLongWriteTheSameAttribute) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvVar* v = f.add_var("v", zvTypeInt);
  core_spy::reset();
  ASSERT_EQ(v->add_att("i", 123456), 1u);
  ASSERT_EQ(v->add_att("l", 123456L), 1u);
  // Two writes but one such call: the int goes through zvattput, and only the long needs its range
  // checked before it is stored.
  EXPECT_EQ(core_spy::count("zvattputlong"), 1) << "long values go through the checked call";
  std::unique_ptr<ZvAtt> i(v->get_att("i"));
  std::unique_ptr<ZvAtt> l(v->get_att("l"));
  EXPECT_EQ(i->type(), zvTypeInt);
  EXPECT_EQ(l->type(), zvTypeInt);
  EXPECT_EQ(i->num_vals(), 1);
  EXPECT_EQ(l->num_vals(), 1);
  EXPECT_EQ(i->as_long(0), l->as_long(0));
}

TEST_F(AttributeWriteTest, LongOutsideThirtyTwoBitsIsRefusedWhole) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvVar* v = f.add_var("v", zvTypeInt);
  EXPECT_EQ(v->add_att("big", 1L << 40), 0u);
  // The first two values fit and only the third does not. The whole write must be refused, with no
  // shortened or partly filled attribute left behind.
  const long mixed[] = {1, 2, -(1L << 33)};
  EXPECT_EQ(v->add_att("mixed", 3, mixed), 0u);
  // The sum is done in long, giving 2147483648, one past the 32-bit range; in int it would
  // overflow.
  EXPECT_EQ(f.add_att("big", long{INT_MAX} + 1), 0u);
  EXPECT_EQ(v->get_att("big"), nullptr);
  EXPECT_EQ(v->get_att("mixed"), nullptr);
  EXPECT_EQ(f.get_att("big"), nullptr);
  EXPECT_EQ(v->num_atts(), 0);
  EXPECT_EQ(f.num_atts(), 0);
  // The lower limit itself still fits, so the check must not refuse it.
  EXPECT_EQ(v->add_att("edge", long{INT_MIN}), 1u);
}

TEST_F(AttributeWriteTest, ByteHolding200ConvertsAsSignedChar) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  ASSERT_EQ(f.add_att("b", zvbyte{200}), 1u);
  std::unique_ptr<ZvAtt> att(f.get_att("b"));
  ASSERT_NE(att, nullptr);
  std::unique_ptr<ZvValues> values(att->values());
  // Byte attributes come back in the char buffer, which is why as_int below sees a signed value,
  // 200 - 256 = -56, while as_zvbyte gives the stored 200.
  EXPECT_NE(dynamic_cast<ZvValues_char*>(values.get()), nullptr);
  EXPECT_EQ(att->as_zvbyte(0), 200);
  EXPECT_EQ(att->as_int(0), -56);
}

TEST_F(AttributeWriteTest, WritingSwitchesToDefineModeOnce) {
  const std::string path = file("f.zv");
  {
    ZvFile make(path.c_str(), ZvFile::zvCreateWithFormat);
    make.add_var("v", zvTypeInt);
  }
  ZvFile f(path.c_str(), ZvFile::zvOpenMode1);
  ZvVar* v = f.get_var("v");
  core_spy::reset();
  EXPECT_EQ(v->add_att("a", 1.5), 1u);
  EXPECT_EQ(f.add_att("g", "x"), 1u);
  // The new value also changes the type and the count freely: a double before, one character now.
  EXPECT_EQ(v->add_att("a", 1, "y"), 1u) << "rewriting an attribute is allowed";
  // Three writes share one switch, since the first leaves the file in define mode for the others.
  EXPECT_EQ(core_spy::count("zvredef"), 1);
  EXPECT_TRUE(core_in_define_mode(f.id()));

  // Back to data mode, so that the next write needs the switch that is made to fail.
  ASSERT_EQ(f.data_mode(), 1u);
  core_spy::reset();
  core_spy::fail("zvredef");
  EXPECT_EQ(v->add_att("b", 2), 0u);
  // When the switch fails, the write must stop there and never reach the core.
  EXPECT_EQ(core_spy::count("zvattput"), 0);
  EXPECT_FALSE(core_in_define_mode(f.id()));

  core_spy::reset();
  // The file is still in data mode after the failed switch above, so this call switches first and
  // only then has the empty name refused.
  EXPECT_EQ(v->add_att("", 2), 0u) << "the core judges the name";
  EXPECT_EQ(core_spy::count("zvattput"), 1);
  EXPECT_TRUE(core_in_define_mode(f.id())) << "the switch stands after the refusal";
}

TEST_F(AttributeWriteTest, ReadOnlyAndClosedFilesRefuseWithoutWriting) {
  const std::string path = file("f.zv");
  {
    ZvFile make(path.c_str(), ZvFile::zvCreateWithFormat);
    make.add_var("v", zvTypeInt);
  }
  // Opened without a mode argument, which gives a file that refuses writes.
  ZvFile reader(path.c_str());
  EXPECT_EQ(reader.get_var("v")->add_att("a", 1), 0u);
  EXPECT_EQ(reader.add_att("a", 1), 0u);
  EXPECT_EQ(reader.num_atts(), 0);
  reader.close();
  // From here the file is closed. A single value, a text and an array must each be refused by the
  // wrapper itself, with no core call at all.
  core_spy::reset();
  EXPECT_EQ(reader.add_att("a", 1.0f), 0u);
  EXPECT_EQ(reader.add_att("a", "t"), 0u);
  const short s[] = {1};
  EXPECT_EQ(reader.add_att("a", 1, s), 0u);
  EXPECT_EQ(core_spy::total(), 0);
}

// A variable whose definition the core refused has id -1, which the core
// reads as the file's global attributes: nothing through it may reach them.
TEST_F(AttributeWriteTest, RefusedVariableNeverTouchesTheGlobalAttributes) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  ASSERT_EQ(f.add_att("title", "kept"), 1u);
  // 99 is not a type code, so the core refuses the definition, yet add_var still returns an object
  // that a caller could go on to use.
  ZvVar* refused = f.add_var("bad", static_cast<ZvType>(99));
  ASSERT_EQ(refused->id(), -1);
  core_spy::reset();
  // The name exists as a global attribute on purpose: if the id of -1 reached the core, this write
  // would replace its text.
  EXPECT_EQ(refused->add_att("title", "overwritten"), 0u);
  EXPECT_EQ(refused->add_att("new", 1), 0u);
  const double d[] = {1, 2};
  EXPECT_EQ(refused->add_att("new", 2, d), 0u);
  EXPECT_EQ(refused->get_att("title"), nullptr);
  EXPECT_EQ(refused->get_att(0), nullptr);
  EXPECT_EQ(refused->num_atts(), 0);
  // Covers every call since the reset, reads as well as writes.
  EXPECT_EQ(core_spy::total(), 0);
  EXPECT_EQ(f.num_atts(), 1);
  std::unique_ptr<ZvAtt> title(f.get_att("title"));
  std::unique_ptr<char[]> text(title->as_string(0));
  EXPECT_STREQ(text.get(), "kept");
}

TEST_F(AttributeWriteTest, NullTextIsRefused) {
  ZvFile f(file("f.zv").c_str(), ZvFile::zvCreateWithFormat);
  // A typed null pointer selects the text form of add_att.
  const char* none = nullptr;
  EXPECT_EQ(f.add_att("t", none), 0u);
  EXPECT_EQ(f.num_atts(), 0);
}

}  // namespace
