// Construction, copying, assignment, element access, element length and the
// fill-value test of the eight buffer classes.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zarvo.hpp>

#include "core_spy.h"

namespace {

// What each class is expected to be, spelled out here rather than taken from
// the library's own tables.
template <class C, class T, ZvType Code, int Bytes>
struct Kind {
  using Class = C;
  using Elem = T;
  // Three classes, int, zvlong and long, share zvTypeInt, so the code alone does not tell which
  // C++ element type a buffer holds.
  static constexpr ZvType code = Code;
  // The length the core gives for the type code, not sizeof(Elem). It is 4 for ZvValues_long even
  // where a C++ long is wider, so it must not be used to step through that array.
  static constexpr int bytes = Bytes;
};

// Declared without a body, so an element type that has no specialization fails at link time. There
// is none for zvlong, which works only because it is another name for one of the listed types.
template <class T>
T fill_of();
template <>
zvbyte fill_of<zvbyte>() {
  return 129;
}
template <>
char fill_of<char>() {
  return 0;
}
template <>
short fill_of<short>() {
  return -32767;
}
template <>
int fill_of<int>() {
  return -2147483647;
}
template <>
long fill_of<long>() {
  return -2147483647L;
}
template <>
float fill_of<float>() {
  return 9.969209968386869e36f;
}
template <>
double fill_of<double>() {
  return 9.969209968386869e36;
}

// Exposes the protected type tag for checking.
template <class C>
struct Tagged : C {
  using C::C;
  // The base depends on the template parameter, so the member is found only through this->.
  ZvType tag() const { return this->value_type; }
};

// Instantiated once for each entry of Kinds. Tests reach the class and element type through the
// fixture, and the expected code and length through TypeParam.
template <class K>
class BufferClass : public ::testing::Test {
 protected:
  using Class = typename K::Class;
  using Elem = typename K::Elem;

  // Gives 1, 2, ... n, which holds no class's fill value at the sizes used here. The limit is
  // zvbyte: a sample of 129 elements would end in 129, its fill, and invalid would then answer 1.
  static std::vector<Elem> sample(int n) {
    std::vector<Elem> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<Elem>(i + 1));
    return v;
  }
  // base() is untyped, so Elem must be the element type the buffer really holds. The index is not
  // checked against num().
  static Elem at(const ZvValues& b, long i) { return static_cast<const Elem*>(b.base())[i]; }
};

using Kinds = ::testing::Types<
    Kind<ZvValues_zvbyte, zvbyte, zvTypeByte, 1>, Kind<ZvValues_char, char, zvTypeChar, 1>,
    Kind<ZvValues_short, short, zvTypeShort, 2>, Kind<ZvValues_int, int, zvTypeInt, 4>,
    Kind<ZvValues_zvlong, zvlong, zvTypeInt, 4>, Kind<ZvValues_long, long, zvTypeInt, 4>,
    Kind<ZvValues_float, float, zvTypeFloat, 4>, Kind<ZvValues_double, double, zvTypeDouble, 8>>;
// Names the typed cases after the class they exercise, in Kinds order.
struct KindNames {
  template <class K>
  static std::string GetName(int i) {
    // Indexed by position in Kinds, so a type added there needs a name at the same place; without
    // one the index would run past the array.
    const char* names[] = {"zvbyte", "char", "short", "int", "zvlong", "long", "float", "double"};
    return names[i];
  }
};
TYPED_TEST_SUITE(BufferClass, Kinds, KindNames);

TYPED_TEST(BufferClass, DefaultIsEmptyWithNoArray) {
  auto* b = new Tagged<typename TestFixture::Class>();
  EXPECT_EQ(b->num(), 0);
  // Only default construction leaves the pointer null; a count of zero still gives a non-null
  // base.
  EXPECT_EQ(b->base(), nullptr);
  EXPECT_EQ(b->invalid(), 0);
  EXPECT_EQ(b->tag(), TypeParam::code);
  // Deleting through the base pointer is defined only if ZvValues has a virtual destructor, so the
  // object is made with new for this step.
  ZvValues* as_base = b;
  delete as_base;
}

TYPED_TEST(BufferClass, SizedAndFilledCarryTheClassTypeCode) {
  Tagged<typename TestFixture::Class> sized(4);
  EXPECT_EQ(sized.num(), 4);
  EXPECT_NE(sized.base(), nullptr);
  EXPECT_EQ(sized.tag(), TypeParam::code);

  const auto values = TestFixture::sample(3);
  Tagged<typename TestFixture::Class> filled(3, values.data());
  EXPECT_EQ(filled.tag(), TypeParam::code);
  ASSERT_EQ(filled.num(), 3);
  // Different addresses mean the values were copied, so the source array need not outlive the
  // buffer.
  EXPECT_NE(filled.base(), static_cast<const void*>(values.data()));
  for (long i = 0; i < 3; ++i) EXPECT_EQ(TestFixture::at(filled, i), values[i]);
}

// Zero and negative counts give an empty buffer; nothing is read from the
// source (a null source would fault otherwise).
TYPED_TEST(BufferClass, ZeroAndNegativeCountsGiveEmptyBuffers) {
  using C = typename TestFixture::Class;
  for (long n : {0L, -1L, -1000L}) {
    C sized(n);
    EXPECT_EQ(sized.num(), 0) << n;
    EXPECT_EQ(sized.invalid(), 0) << n;
    C filled(n, nullptr);
    EXPECT_EQ(filled.num(), 0) << n;
    EXPECT_EQ(filled.invalid(), 0) << n;
  }
  C zero(0);
  EXPECT_NE(zero.base(), nullptr);  // an array, if an empty one
}

TYPED_TEST(BufferClass, InvalidFindsTheFillValueAnywhere) {
  using C = typename TestFixture::Class;
  using E = typename TestFixture::Elem;
  const E fill = fill_of<E>();
  auto values = TestFixture::sample(3);
  EXPECT_EQ(C(3, values.data()).invalid(), 0);
  for (int where = 0; where < 3; ++where) {
    // A new copy for each position keeps exactly one fill value in the array, so a scan that
    // skipped the first or last element would be caught.
    auto with_fill = values;
    with_fill[where] = fill;
    EXPECT_EQ(C(3, with_fill.data()).invalid(), 1) << "fill at " << where;
  }
}

TYPED_TEST(BufferClass, ElementLengthComesFromTheCoreForTheTypeCode) {
  typename TestFixture::Class b(1);
  // Clears any zvtypelen call made during construction, so the last one recorded belongs to
  // bytes_for_one.
  core_spy::reset();
  EXPECT_EQ(b.bytes_for_one(), TypeParam::bytes);
  const core_spy::Call* call = core_spy::last("zvtypelen");
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->args.size(), 1u);
  EXPECT_EQ(call->args[0], TypeParam::code);
}

TYPED_TEST(BufferClass, CopyHasAnArrayOfItsOwn) {
  using C = typename TestFixture::Class;
  using E = typename TestFixture::Elem;
  const auto values = TestFixture::sample(3);
  C original(3, values.data());
  C copy(original);
  ASSERT_EQ(copy.num(), 3);
  EXPECT_NE(copy.base(), original.base());
  // Writes go both ways. The copy becomes 1, 9, 3 while the original still has 2 at index 1; then
  // the original's first element becomes 8 while the copy keeps 1. A shared array would fail one
  // of the two checks.
  static_cast<E*>(copy.base())[1] = static_cast<E>(9);
  EXPECT_EQ(TestFixture::at(original, 1), values[1]);
  static_cast<E*>(original.base())[0] = static_cast<E>(8);
  EXPECT_EQ(TestFixture::at(copy, 0), values[0]);

  C empty;
  C empty_copy(empty);
  EXPECT_EQ(empty_copy.num(), 0);
  EXPECT_EQ(Tagged<C>(Tagged<C>()).tag(), TypeParam::code);
}

TYPED_TEST(BufferClass, AssignmentReplacesCountAndArray) {
  using C = typename TestFixture::Class;
  using E = typename TestFixture::Elem;
  const auto five = TestFixture::sample(5);
  const auto two = TestFixture::sample(2);
  C source(5, five.data());
  C target(2, two.data());
  // The target grows from 2 elements to 5, so its old array cannot simply be overwritten. The
  // returned reference must be the target itself.
  C& result = (target = source);
  EXPECT_EQ(&result, &target);
  ASSERT_EQ(target.num(), 5);
  EXPECT_NE(target.base(), source.base());
  for (long i = 0; i < 5; ++i) EXPECT_EQ(TestFixture::at(target, i), five[i]);
  // Index 4 exists only in the new array; the source must keep its own 5 there.
  static_cast<E*>(target.base())[4] = static_cast<E>(7);
  EXPECT_EQ(TestFixture::at(source, 4), five[4]);

  // Into an empty buffer, and from one.
  C empty;
  empty = source;
  EXPECT_EQ(empty.num(), 5);
  // Assigning from an empty temporary takes the count from 5 down to 0.
  target = C();
  EXPECT_EQ(target.num(), 0);
}

TYPED_TEST(BufferClass, SelfAssignmentChangesNothing) {
  using C = typename TestFixture::Class;
  const auto values = TestFixture::sample(3);
  C b(3, values.data());
  // The address is kept because an assignment that released its array before copying would lose
  // the values when both sides are one object. An unchanged base shows that no new array was made.
  void* before = b.base();
  C& self = b;
  b = self;
  EXPECT_EQ(b.base(), before);
  ASSERT_EQ(b.num(), 3);
  for (long i = 0; i < 3; ++i) EXPECT_EQ(TestFixture::at(b, i), values[i]);
}

// The boundary cases of the fill-value test: exact comparison with each
// class's own fill value, so neighbours and other classes' fills pass.
template <class C, class T>
int invalid_of(std::initializer_list<T> values) {
  std::vector<T> v(values);
  return C(static_cast<long>(v.size()), v.data()).invalid();
}

TEST(BufferInvalid, ExactFillValuesOnly) {
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument.
  EXPECT_EQ((invalid_of<ZvValues_short, short>({1, -32767, 5})), 1);
  EXPECT_EQ((invalid_of<ZvValues_short, short>({1, -32768, 5})), 0);
  EXPECT_EQ((invalid_of<ZvValues_char, char>({'a', 'b', 'c', '\0'})), 1);
  EXPECT_EQ((invalid_of<ZvValues_char, char>({'a', 'b', 'c'})), 0);
  // 0x81 is 129, the fill of zvbyte, but a char buffer compares with 0 and so lets it pass.
  EXPECT_EQ((invalid_of<ZvValues_char, char>({static_cast<char>(0x81)})), 0);
  EXPECT_EQ((invalid_of<ZvValues_zvbyte, zvbyte>({129})), 1);
  EXPECT_EQ((invalid_of<ZvValues_zvbyte, zvbyte>({127})), 0);
  EXPECT_EQ((invalid_of<ZvValues_zvbyte, zvbyte>({0})), 0);
  // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
  // applied. The result is one below the fill value.
  EXPECT_EQ((invalid_of<ZvValues_int, int>({-2147483647 - 1})), 0);
  EXPECT_EQ((invalid_of<ZvValues_zvlong, zvlong>({-2147483647 - 1})), 0);
  EXPECT_EQ((invalid_of<ZvValues_long, long>({-2147483648L})), 0);
  EXPECT_EQ((invalid_of<ZvValues_long, long>({-2147483647L})), 1);
  // A wide long whose low 32 bits are the fill pattern is not the fill.
  EXPECT_EQ((invalid_of<ZvValues_long, long>({0x180000001L})), 0);

  const float ffill = 9.969209968386869e36f;
  const double dfill = 9.969209968386869e36;
  EXPECT_EQ((invalid_of<ZvValues_float, float>({ffill})), 1);
  EXPECT_EQ((invalid_of<ZvValues_float, float>(
                {std::nextafter(ffill, std::numeric_limits<float>::infinity())})),
            0);
  // NaN equals nothing, itself included, so an exact comparison never takes it for the fill.
  EXPECT_EQ((invalid_of<ZvValues_float, float>({std::numeric_limits<float>::quiet_NaN()})), 0);
  EXPECT_EQ((invalid_of<ZvValues_double, double>({dfill})), 1);
  EXPECT_EQ((invalid_of<ZvValues_double, double>(
                {std::nextafter(dfill, std::numeric_limits<double>::infinity())})),
            0);
  EXPECT_EQ((invalid_of<ZvValues_double, double>({std::numeric_limits<double>::quiet_NaN()})), 0);
  // The float fill widened is the double fill, bit for bit.
  EXPECT_EQ((invalid_of<ZvValues_double, double>({static_cast<double>(ffill)})), 1);
  std::uint32_t fbits;
  std::uint64_t dbits;
  std::memcpy(&fbits, &ffill, sizeof fbits);
  std::memcpy(&dbits, &dfill, sizeof dbits);
  // Both patterns mean 1.875 times 2 to the 122nd. The float has exponent field 249, less a bias
  // of 127; the double has 1145, less 1023. The fraction needs only three bits, so widening loses
  // nothing.
  EXPECT_EQ(fbits, 0x7CF00000u);
  EXPECT_EQ(dbits, 0x479E000000000000u);
}

TEST(BufferInvalid, PublicFillConstantsHaveTheirValues) {
  EXPECT_EQ(zvFillByte, 129);
  EXPECT_EQ(zvFillChar, 0);
  EXPECT_EQ(zvFillShort, -32767);
  EXPECT_EQ(zvFillInt, -2147483647);
  // Compared with fill_of, which links the library's constants to the values the typed tests plant
  // in their buffers.
  EXPECT_EQ(zvFillFloat, fill_of<float>());
  EXPECT_EQ(zvFillDouble, fill_of<double>());
}

// Buffers made for the core to fill, then filled through base().
TEST(BufferAccess, WritesThroughBaseAreTheElements) {
  ZvValues_int b(3);
  int* p = static_cast<int*>(b.base());
  // All three elements are written before anything is read, so the test does not depend on what
  // the sized constructor leaves in the array.
  p[0] = 10;
  p[1] = -2147483647;
  p[2] = 30;
  EXPECT_EQ(b.as_int(2), 30);
  EXPECT_EQ(b.invalid(), 1);
}

}  // namespace
