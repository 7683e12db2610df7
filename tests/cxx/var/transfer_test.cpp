// Hyperslab put and get through real files: round trips of every element
// type in both forms, the type check before any mode switch, the edge check
// of the five-edge form, and the long transfers' 32-bit range.
#include <gtest/gtest.h>
#include <zarvo.hpp>

#include <string>
#include <type_traits>
#include <vector>

#include "core_spy.h"
#include "temp_dir.h"
#include "transfer_fixture.h"

namespace {

using TransferTest = TempDirTest;

int transfers_made() {
  return core_spy::count("zvvarput") + core_spy::count("zvvarget") +
         core_spy::count("zvvarputlong") + core_spy::count("zvvargetlong");
}

// ---------------------------------------------------------------- round trips

template <class T>
class TransferRoundTrip : public TempDirTest {};
TYPED_TEST_SUITE(TransferRoundTrip, ElementTypes, ElementNames);

TYPED_TEST(TransferRoundTrip, BothFormsWriteAndReadThroughAReopenedFile) {
  using T = TypeParam;
  const std::string path = this->file("grid.zv");
  const std::vector<T> all = samples<T>(12);  // a 4 x 3 grid, row by row
  const long row[] = {1, 3};
  {
    ZvFile f(path.c_str(), ZvFile::zvCreateWithFormat);
    ASSERT_EQ(f.is_valid(), 1u);
    ZvDim* y = f.add_dim("y", 4);
    ZvDim* x = f.add_dim("x", 3);
    ZvVar* v = f.add_var("grid", ElementCase<T>::type, y, x);
    ASSERT_EQ(v->is_valid(), 1u);

    ASSERT_EQ(v->set_cur(1, 0), 1u);
    EXPECT_EQ(v->put(all.data() + 3, 2, 3), 1u);  // rows 1 and 2
    ASSERT_EQ(v->set_cur(0), 1u);
    EXPECT_EQ(v->put(all.data(), row), 1u);  // row 0
    ASSERT_EQ(v->set_cur(3), 1u);
    EXPECT_EQ(v->put(all.data() + 9, row), 1u);  // row 3

    std::vector<T> back(12);
    ASSERT_EQ(v->set_cur(), 1u);
    EXPECT_EQ(v->get(back.data(), 4, 3), 1u);
    EXPECT_EQ(back, all);
    ASSERT_EQ(f.close(), 1u);
  }
  ZvFile f(path.c_str());
  ASSERT_EQ(f.is_valid(), 1u);
  ZvVar* v = f.get_var("grid");
  ASSERT_NE(v, nullptr);
  const long block[] = {2, 2};
  std::vector<T> part(4);
  ASSERT_EQ(v->set_cur(1, 1), 1u);
  EXPECT_EQ(v->get(part.data(), block), 1u);
  EXPECT_EQ(part, (std::vector<T>{all[4], all[5], all[7], all[8]}));
  std::vector<T> back(12);
  ASSERT_EQ(v->set_cur(), 1u);
  EXPECT_EQ(v->get(back.data(), 4, 3), 1u);
  EXPECT_EQ(back, all);
}

// ---------------------------------------------------------------- type check

// Calls all four transfers of element type T on a variable of `var_type` in
// a file that is in define mode.  A matching type switches to data mode once
// and makes one core transfer per call; any other type is refused before the
// switch and before any transfer.
template <class T>
void check_element_against(ZvFile& f, ZvVar* v, ZvType var_type) {
  SCOPED_TRACE(testing::Message() << "variable type " << var_type << ", element of type "
                                  << ElementCase<T>::type);
  const bool match = ElementCase<T>::type == var_type;
  const long one[] = {1};
  T value[1] = {ElementCase<T>::sample(1)};
  ASSERT_EQ(f.define_mode(), 1u);
  core_spy::reset();
  const unsigned int want = match ? 1u : 0u;
  EXPECT_EQ(v->put(value, 1), want);
  EXPECT_EQ(v->put(value, one), want);
  EXPECT_EQ(v->get(value, 1), want);
  EXPECT_EQ(v->get(value, one), want);
  EXPECT_EQ(core_spy::count("zvendef"), match ? 1 : 0);
  EXPECT_EQ(transfers_made(), match ? 4 : 0);
  // The long members reach the core through its long transfers only.
  if (match && std::is_same<T, long>::value) {
    EXPECT_EQ(core_spy::count("zvvarputlong"), 2);
    EXPECT_EQ(core_spy::count("zvvargetlong"), 2);
  }
  if (match) {
    EXPECT_EQ(value[0], ElementCase<T>::sample(1));
  }
}

template <class... Ts>
void check_every_element(ZvFile& f, ZvVar* v, ZvType var_type, ::testing::Types<Ts...>*) {
  (check_element_against<Ts>(f, v, var_type), ...);
}

TEST_F(TransferTest, EachTransferServesExactlyOneVariableType) {
  ZvFile f(file("types.zv").c_str(), ZvFile::zvCreateWithFormat);
  ASSERT_EQ(f.is_valid(), 1u);
  ZvDim* x = f.add_dim("x", 1);
  const ZvType types[] = {zvTypeByte, zvTypeChar,  zvTypeShort,
                          zvTypeInt,  zvTypeFloat, zvTypeDouble};
  for (ZvType type : types) {
    std::string name = "v" + std::to_string(type);
    ZvVar* v = f.add_var(name.c_str(), type, x);
    ASSERT_EQ(v->is_valid(), 1u);
    check_every_element(f, v, type, static_cast<ElementTypes*>(nullptr));
  }
}

TEST_F(TransferTest, AFailedSwitchToDataModeRefusesTheTransfer) {
  ZvFile f(file("switch.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvVar* v = f.add_var("v", zvTypeInt, f.add_dim("x", 2));
  const int values[] = {1, 2};
  const long edges[] = {2};
  core_spy::reset();
  core_spy::fail("zvendef", 2);
  EXPECT_EQ(v->put(values, 2), 0u);
  EXPECT_EQ(v->put(values, edges), 0u);
  EXPECT_EQ(transfers_made(), 0);
  core_spy::reset();
  EXPECT_EQ(f.data_mode(), 1u);  // still in define mode until now
  EXPECT_EQ(core_spy::count("zvendef"), 1);
}

// ---------------------------------------------------------------- edge check

struct EdgeCase {
  const char* var;
  long edges[5];
  unsigned int result;
};

TEST_F(TransferTest, FiveEdgeCheckAcceptsOneEdgeBeyondTheLastDimension) {
  ZvFile f(file("edges.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvDim* y = f.add_dim("y", 2);
  ZvDim* x = f.add_dim("x", 3);
  ZvDim* one = f.add_dim("one", 1);
  f.add_var("plane", zvTypeDouble, y, x);
  f.add_var("point", zvTypeDouble);
  const ZvDim* six_dims[] = {one, one, one, one, one, one};
  f.add_var("six", zvTypeDouble, 6, six_dims);

  const EdgeCase cases[] = {
      {"plane", {2, 3, 0, 0, 0}, 1},
      {"plane", {2, 3, 1, 0, 0}, 1},  // the third edge is ignored
      {"plane", {2, 3, 1, 1, 0}, 0},
      {"plane", {2, 0, 7, 7, 7}, 1},  // nothing after a 0 is examined
      {"point", {1, 0, 0, 0, 0}, 1},
      {"point", {1, 1, 0, 0, 0}, 0},
      {"six", {1, 1, 1, 1, 1}, 0},  // five entries cannot address six
      {"six", {1, 0, 0, 0, 0}, 0},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.var << " (" << c.edges[0] << ", " << c.edges[1] << ", " << c.edges[2] << ", "
                 << c.edges[3] << ", " << c.edges[4] << ")");
    ZvVar* v = f.get_var(c.var);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->set_cur(), 1u);
    std::vector<double> out = samples<double>(6, 3);
    std::vector<double> in(6, 0.0);
    const long* e = c.edges;
    for (int form = 0; form < 2; ++form) {
      ASSERT_EQ(f.define_mode(), 1u);
      core_spy::reset();
      unsigned int got = form == 0 ? v->put(out.data(), e[0], e[1], e[2], e[3], e[4])
                                   : v->get(in.data(), e[0], e[1], e[2], e[3], e[4]);
      EXPECT_EQ(got, c.result);
      EXPECT_EQ(transfers_made(), c.result == 1 ? 1 : 0);
      // The switch comes before the check: data mode either way.
      EXPECT_EQ(core_spy::count("zvendef"), 1);
    }
    if (c.result == 1) {
      long n = e[0] * (e[1] == 0 ? 0 : e[1]);
      if (v->num_dims() == 0) n = 1;
      for (long i = 0; i < n; ++i) EXPECT_EQ(in[i], out[i]) << i;
    }
  }
  // The edge-array form addresses any number of dimensions.
  const long six_edges[] = {1, 1, 1, 1, 1, 1};
  const double value = 4.5;
  double back = 0;
  ZvVar* six = f.get_var("six");
  EXPECT_EQ(six->put(&value, six_edges), 1u);
  EXPECT_EQ(six->get(&back, six_edges), 1u);
  EXPECT_EQ(back, value);
}

// ---------------------------------------------------------------- long

TEST_F(TransferTest, LongPutBeyondThirtyTwoBitsWritesNothing) {
  ZvFile f(file("long.zv").c_str(), ZvFile::zvCreateWithFormat);
  ZvVar* v = f.add_var("v", zvTypeInt, f.add_dim("x", 3));
  const long fits[] = {-2147483647L - 1, 7, 2147483647L};
  const long edges[] = {3};
  ASSERT_EQ(v->put(fits, 3), 1u);

  const long too_big[][3] = {{1, 1L << 33, 3}, {1, 2, 2147483648L}, {-2147483649L, 2, 3}};
  for (const auto& values : too_big) {
    core_spy::reset();
    EXPECT_EQ(v->put(values, 3), 0u);
    EXPECT_EQ(v->put(values, edges), 0u);
    EXPECT_EQ(core_spy::count("zvvarputlong"), 2);
    EXPECT_EQ(core_spy::count("zvvarput"), 0);
  }
  long back[3] = {0, 0, 0};
  EXPECT_EQ(v->get(back, 3), 1u);
  EXPECT_EQ(std::vector<long>(back, back + 3), std::vector<long>(fits, fits + 3));
  int as_int[3] = {0, 0, 0};
  EXPECT_EQ(v->get(as_int, edges), 1u);
  EXPECT_EQ(as_int[0], -2147483647 - 1);
}

}  // namespace
