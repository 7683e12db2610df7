// transfer_fixture.h - shared pieces of the hyperslab and record tests.
//
// The seven element types and the variable type each one serves, distinct
// sample values per type (the extremes of each type included), reading an
// element of a value buffer back as T, and a way to see where a variable's
// cursor stands through a real transfer.  Use from one thread.
#ifndef ZARVO_TESTS_VAR_TRANSFER_FIXTURE_H
#define ZARVO_TESTS_VAR_TRANSFER_FIXTURE_H

#include <gtest/gtest.h>
#include <zarvo.hpp>

#include <climits>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using ElementTypes = ::testing::Types<zvbyte, char, short, int, long, float, double>;

template <class T>
struct ElementCase;

#define ZV_TEST_ELEMENT_CASES(X)                                             \
  X(zvbyte, zvTypeByte, as_zvbyte, i == 0 ? 255 : (i * 37 + 3) % 250)        \
  X(char, zvTypeChar, as_char, i == 0 ? -128 : (i * 29 % 200) - 90)          \
  X(short, zvTypeShort, as_short, i == 0 ? SHRT_MIN : 32767 - i * 997)       \
  X(int, zvTypeInt, as_int, i == 0 ? INT_MIN : INT_MAX - i * 99991)          \
  X(long, zvTypeInt, as_long, i == 0 ? long{INT_MIN} : INT_MAX - i * 77777L) \
  X(float, zvTypeFloat, as_float, i == 0 ? -0.0f : 1.5f * i - 7.25f)         \
  X(double, zvTypeDouble, as_double, i == 0 ? 1e300 : -2.125 * i + 1e-9)

#define ZV_TEST_DEFINE_CASE(T, TYPE, READ, SAMPLE)                 \
  template <>                                                      \
  struct ElementCase<T> {                                          \
    static constexpr ZvType type = TYPE;                           \
    static constexpr const char* name = #T;                        \
    static T sample(long i) { return static_cast<T>(SAMPLE); }     \
    static T read(const ZvValues& b, long n) { return b.READ(n); } \
  };
ZV_TEST_ELEMENT_CASES(ZV_TEST_DEFINE_CASE)
#undef ZV_TEST_DEFINE_CASE

// Names the typed test cases after their element type.
struct ElementNames {
  template <class T>
  static std::string GetName(int) {
    return ElementCase<T>::name;
  }
};

// n distinct values of T, starting at sample `first`.
template <class T>
std::vector<T> samples(long n, long first = 0) {
  std::vector<T> v;
  for (long i = 0; i < n; ++i) v.push_back(ElementCase<T>::sample(first + i));
  return v;
}

// The elements of a buffer read back as T; empty for a null buffer.
template <class T>
std::vector<T> elements(ZvValues* buffer) {
  std::vector<T> v;
  std::unique_ptr<ZvValues> owned(buffer);
  if (!owned) return v;
  for (long i = 0; i < owned->num(); ++i) v.push_back(ElementCase<T>::read(*owned, i));
  return v;
}

// A variable whose every value encodes its own position: with up to three
// dimensions of size at most 10, the value at (i, j, k) is 100 i + 10 j + k
// (fewer dimensions use the trailing digits).  Reading one value at the
// cursor then tells where the cursor stands.
inline void fill_with_positions(ZvVar* var) {
  long* sizes = var->edges();
  int n = var->num_dims();
  long total = var->num_vals();
  std::vector<int> codes(static_cast<size_t>(total));
  for (long flat = 0; flat < total; ++flat) {
    long rest = flat, code = 0, scale = 1;
    for (int d = n - 1; d >= 0; --d) {
      code += (rest % sizes[d]) * scale;
      rest /= sizes[d];
      scale *= 10;
    }
    codes[static_cast<size_t>(flat)] = static_cast<int>(code);
  }
  std::vector<long> zeros(static_cast<size_t>(n), 0);
  ASSERT_EQ(var->set_cur(zeros.data()), 1u);
  ASSERT_EQ(var->put(codes.data(), sizes), 1u);
  delete[] sizes;
}

// The cursor of a variable filled by fill_with_positions, as its code
// (100 i + 10 j + k), or -1 when the value there cannot be read.
inline int cursor_code(ZvVar* var) {
  std::vector<long> ones(static_cast<size_t>(var->num_dims()), 1);
  int value = -1;
  if (var->get(&value, ones.data()) != 1) return -1;
  return value;
}

#endif  // ZARVO_TESTS_VAR_TRANSFER_FIXTURE_H
