// The typed component base: buffers made by type code, and the nine
// single-element conversions through values(), on a small stand-in
// component whose type, length and stored bytes the test chooses.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zarvo.hpp>

namespace {

class FakeComponent final : public ZvTypedComponent {
 public:
  FakeComponent(int type_code, long length, std::vector<unsigned char> bytes = {})
      : ZvTypedComponent(nullptr), type_code(type_code), length(length), stored(std::move(bytes)) {}

  template <class T>
  static FakeComponent holding(int type_code, std::vector<T> values) {
    std::vector<unsigned char> bytes(values.size() * sizeof(T));
    if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return FakeComponent(type_code, static_cast<long>(values.size()), bytes);
  }

  const char* name() const override { return "fake"; }
  ZvType type() const override { return static_cast<ZvType>(type_code); }
  unsigned int is_valid() const override { return 1; }
  long num_vals() const override { return length; }
  unsigned int rename(const char*) override { return 0; }

  // As a real component reads: a buffer from make_buffer, filled through
  // base() with as many bytes as the buffer's elements take.
  ZvValues* values() const override {
    ++reads;
    if (refuse_reads) return nullptr;
    ZvValues* buffer = make_buffer(0);
    if (buffer && buffer->num() > 0) {
      std::memcpy(buffer->base(), stored.data(),
                  static_cast<std::size_t>(buffer->num() * buffer->bytes_for_one()));
    }
    return buffer;
  }

  using ZvTypedComponent::make_buffer;

  int type_code;
  long length;
  std::vector<unsigned char> stored;
  bool refuse_reads = false;
  mutable int reads = 0;
};

TEST(TypedComponentBuffer, ClassAndSizeByTypeCode) {
  struct Case {
    int code;
    bool (*is_expected_class)(const ZvValues*);
    ZvType tag_of_buffer;
  };
  const Case cases[] = {
      {1, [](const ZvValues* b) { return dynamic_cast<const ZvValues_char*>(b) != nullptr; },
       zvTypeChar},
      {2, [](const ZvValues* b) { return dynamic_cast<const ZvValues_char*>(b) != nullptr; },
       zvTypeChar},
      {3, [](const ZvValues* b) { return dynamic_cast<const ZvValues_short*>(b) != nullptr; },
       zvTypeShort},
      {4, [](const ZvValues* b) { return dynamic_cast<const ZvValues_int*>(b) != nullptr; },
       zvTypeInt},
      {5, [](const ZvValues* b) { return dynamic_cast<const ZvValues_float*>(b) != nullptr; },
       zvTypeFloat},
      {6, [](const ZvValues* b) { return dynamic_cast<const ZvValues_double*>(b) != nullptr; },
       zvTypeDouble},
  };
  const int element_bytes[] = {0, 1, 1, 2, 4, 4, 8};
  for (const Case& c : cases) {
    FakeComponent component(c.code, 10);
    for (long n : {0L, -5L, 3L, 1L}) {
      std::unique_ptr<ZvValues> b(component.make_buffer(n));
      ASSERT_NE(b, nullptr) << "type " << c.code;
      EXPECT_TRUE(c.is_expected_class(b.get())) << "type " << c.code;
      EXPECT_EQ(b->num(), n < 1 ? 10 : n) << "type " << c.code << " n " << n;
      EXPECT_EQ(b->bytes_for_one(), element_bytes[c.code]);
      EXPECT_NE(b->base(), nullptr);
    }
  }
}

// Byte components are held as char, and int ones as plain int.
TEST(TypedComponentBuffer, ByteAndIntPickOneClassEach) {
  FakeComponent bytes(zvTypeByte, 2);
  std::unique_ptr<ZvValues> b(bytes.make_buffer(0));
  EXPECT_EQ(dynamic_cast<ZvValues_zvbyte*>(b.get()), nullptr);
  FakeComponent ints(zvTypeInt, 2);
  std::unique_ptr<ZvValues> i(ints.make_buffer(0));
  EXPECT_EQ(dynamic_cast<ZvValues_zvlong*>(i.get()), nullptr);
  EXPECT_EQ(dynamic_cast<ZvValues_long*>(i.get()), nullptr);
}

TEST(TypedComponentBuffer, NoBufferOutsideTheTypeCodes) {
  for (int code : {0, -1, 7, 1000}) {
    FakeComponent component(code, 4);
    EXPECT_EQ(component.make_buffer(0), nullptr) << code;
    EXPECT_EQ(component.make_buffer(2), nullptr) << code;
  }
}

// A component with no values still gets a buffer, of no elements; a length
// the component reports as negative gives the same, not a wrapped size.
TEST(TypedComponentBuffer, EmptyComponentGetsAnEmptyBuffer) {
  for (long length : {0L, -1L}) {
    FakeComponent component(zvTypeDouble, length);
    std::unique_ptr<ZvValues> b(component.make_buffer(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->num(), 0);
  }
}

TEST(TypedComponentConversion, ByteComponentReadsAsSignedChar) {
  auto component = FakeComponent::holding<zvbyte>(zvTypeByte, {200});
  EXPECT_EQ(component.as_zvbyte(0), 200);
  EXPECT_EQ(component.as_int(0), -56);
  EXPECT_EQ(component.as_short(0), -56);
  EXPECT_EQ(component.as_char(0), static_cast<char>(-56));
  std::unique_ptr<ZvValues> b(component.values());
  EXPECT_NE(dynamic_cast<ZvValues_char*>(b.get()), nullptr);
}

// Each conversion reads all values once, converts element n with the
// buffer's own rule and drops the buffer (a leak would show under the
// leak checker).
TEST(TypedComponentConversion, EachConversionReadsOnceAndConvertsElementN) {
  auto ints = FakeComponent::holding<int>(zvTypeInt, {5, 70000, -2147483647 - 1});
  EXPECT_EQ(ints.as_int(1), 70000);
  EXPECT_EQ(ints.as_zvlong(1), 70000);
  EXPECT_EQ(ints.as_long(1), 70000);
  EXPECT_EQ(ints.as_long(2), -2147483648L);
  EXPECT_EQ(ints.as_short(1), zvFillShort);
  EXPECT_EQ(ints.as_zvbyte(0), 5);
  EXPECT_EQ(ints.as_char(1), zvFillChar);
  EXPECT_FLOAT_EQ(ints.as_float(1), 70000.0f);
  EXPECT_DOUBLE_EQ(ints.as_double(2), -2147483648.0);
  EXPECT_EQ(ints.reads, 9);

  auto doubles = FakeComponent::holding<double>(zvTypeDouble, {0.1, -3.7, 1e12});
  std::unique_ptr<char[]> text(doubles.as_string(0));
  EXPECT_STREQ(text.get(), "0.1");
  EXPECT_EQ(doubles.as_int(1), -3);
  EXPECT_EQ(doubles.as_long(2), zvFillInt);
  EXPECT_EQ(doubles.reads, 3);

  auto chars = FakeComponent::holding<char>(zvTypeChar, {'u', 'p', '\0', 'x'});
  std::unique_ptr<char[]> word(chars.as_string(0));
  EXPECT_STREQ(word.get(), "up");
  std::unique_ptr<char[]> tail(chars.as_string(3));
  EXPECT_STREQ(tail.get(), "x");
}

// With nothing to read, the conversions give the target's fill value and
// as_string an empty text the caller can still print and delete.
TEST(TypedComponentConversion, NoValuesGiveFillValuesAndEmptyText) {
  for (bool unknown_type : {false, true}) {
    FakeComponent component(unknown_type ? 9 : zvTypeShort, 3);
    component.refuse_reads = !unknown_type;
    EXPECT_EQ(component.as_zvbyte(0), zvFillByte);
    EXPECT_EQ(component.as_char(0), zvFillChar);
    EXPECT_EQ(component.as_short(0), zvFillShort);
    EXPECT_EQ(component.as_int(0), zvFillInt);
    EXPECT_EQ(component.as_zvlong(0), zvFillInt);
    EXPECT_EQ(component.as_long(0), zvFillInt);
    EXPECT_EQ(component.as_float(0), zvFillFloat);
    EXPECT_EQ(component.as_double(0), zvFillDouble);
    char* text = component.as_string(0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    delete[] text;
    EXPECT_EQ(component.reads, 9);
  }
}

}  // namespace
