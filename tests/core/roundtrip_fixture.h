// roundtrip_fixture.h - a file holding every type in every place: for each
// of the format's types (six in the classic formats, eleven in the extent
// format) a fixed variable, a record variable and a scalar, an
// attribute on the file and one on the variable, plus a zero-length
// attribute, a 255-byte name and names in UTF-8.  WriteEveryType writes it;
// VerifyEveryType reads it back through any handle, in any process, and
// names the first difference.  Values include each type's extremes.
#ifndef ZARVO_TESTS_ROUNDTRIP_FIXTURE_H
#define ZARVO_TESTS_ROUNDTRIP_FIXTURE_H

#include <zarvo.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zvtest {

// Writes one file in which each type code has a fixed, a record and a scalar variable, and checks
// such a file byte by byte. Writer and verifier share no stored data: both compute the expected
// bytes with RoundTripValue from type, index and salt, so a salt or count changed on one side must
// change on the other. Ids follow from the order of definition, and the verifier relies on them as
// numbers. Both functions return an empty string for success and otherwise say what failed.
constexpr long kRoundTripRecords = 4;
constexpr long kRoundTripX = 3;
const std::string kLongestName(ZV_MAX_NAME, 'L');
const char* const kUtf8Name = "temp\xc3\xa9rature_\xe6\xb8\xa9\xf0\x9f\x8c\xa1";

inline const char* TypeName(int type) {
  // Indexed directly by type code; slot 0 is a filler because codes start at 1.
  static const char* const names[] = {"?",      "byte", "char",   "short",  "int",   "float",
                                      "double", "int8", "uint16", "uint32", "int64", "uint64"};
  return type >= 1 && type <= 11 ? names[type] : "?";
}

// The last type code a file of these create flags (or this format) holds.
inline int LastTypeOfFlags(int flags) { return flags & ZV_EXTENT ? ZV_UINT64 : ZV_DOUBLE; }
inline int LastTypeOfFormat(int format) {
  return format == ZV_FORMAT_EXTENT ? ZV_UINT64 : ZV_DOUBLE;
}

// The i-th value of a type used by the fixture, as bytes.  The first few are
// the type's extremes.
inline std::vector<unsigned char> RoundTripValue(int type, long i, long salt) {
  // The buffer is as wide as the library says the type is, and put copies sizeof v bytes into it.
  // The cast in each case must therefore have exactly that width, or the copy would overrun the
  // buffer or leave part of it zero.
  std::vector<unsigned char> out(static_cast<size_t>(zvtypelen(type)));
  auto put = [&out](auto v) { std::memcpy(out.data(), &v, sizeof v); };
  // Spreads the values and lets the salt tell places apart. For an int with i = 2 and salt 1, k is
  // 15 and the value 15 * 100003 - 77 = 1499968. The salt has no effect on a type's fixed leading
  // values.
  long k = i * 7 + salt;
  switch (type) {
    case ZV_BYTE:
      // The cast keeps the low eight bits: k = 15 gives 195, and k = 22 gives 286, stored as 30.
      put(static_cast<uint8_t>(i == 0 ? 0 : i == 1 ? 255 : k * 13));
      break;
    case ZV_CHAR:
      put(static_cast<char>(i == 0 ? '\0' : 'a' + k % 26));
      break;
    case ZV_SHORT:
      // The largest k in use is 117 (i = 2, salt 103), which gives 29727 and still fits 16 bits.
      put(static_cast<int16_t>(i == 0 ? INT16_MIN : i == 1 ? INT16_MAX : k * 331 - 9000));
      break;
    case ZV_INT:
      put(static_cast<int32_t>(i == 0 ? INT32_MIN : i == 1 ? INT32_MAX : k * 100003 - 77));
      break;
    case ZV_FLOAT: {
      // Negative zero, the largest value, the smallest normal one negated, a subnormal and
      // infinity. They are compared as bytes, so a lost sign on the zero is noticed, which ==
      // would miss.
      const float special[] = {-0.0f, FLT_MAX, -FLT_MIN, 1e-45f, HUGE_VALF};
      put(i < 5 ? special[i] : static_cast<float>(k) * 0.25f - 3.0f);
      break;
    }
    case ZV_DOUBLE: {
      const double special[] = {-0.0, DBL_MAX, -DBL_MIN, 5e-324, -HUGE_VAL};
      put(i < 5 ? special[i] : static_cast<double>(k) / 3.0);
      break;
    }
    case ZV_INT8:
      put(static_cast<int8_t>(i == 0 ? INT8_MIN : i == 1 ? INT8_MAX : k * 5 - 60));
      break;
    case ZV_UINT16:
      put(static_cast<uint16_t>(i == 0 ? 0 : i == 1 ? UINT16_MAX : k * 2711));
      break;
    case ZV_UINT32:
      put(static_cast<uint32_t>(i == 0 ? 0 : i == 1 ? UINT32_MAX : k * 2654435761u));
      break;
    case ZV_INT64:  // beyond 32 bits and the range of a double's mantissa
      // With k at most 117 the product stays near 1.17e17, far below INT64_MAX, so the signed
      // multiplication cannot overflow.
      put(static_cast<int64_t>(i == 0   ? INT64_MIN
                               : i == 1 ? INT64_MAX
                                        : k * int64_t{1000000007} * 1000003 + 1));
      break;
    case ZV_UINT64:
      // The multiplication is unsigned and wraps modulo 2^64, which is well defined.
      put(static_cast<uint64_t>(i == 0 ? 0 : i == 1 ? UINT64_MAX : k * 0x9E3779B97F4A7C15ull));
      break;
    default:
      break;
  }
  return out;
}

inline std::vector<unsigned char> RoundTripValues(int type, long n, long salt) {
  std::vector<unsigned char> out;
  for (long i = 0; i < n; ++i) {
    std::vector<unsigned char> v = RoundTripValue(type, i, salt);
    out.insert(out.end(), v.begin(), v.end());
  }
  // The size is thus not the length of the data: five shorts give 18 bytes, of which 10 are
  // values. Callers state counts themselves.
  out.resize(out.size() + 8);  // never a null or empty buffer
  return out;
}

// For example, kind "rec" and type 4 give "rec_int"; the global attributes use the same scheme
// with "g".
inline std::string VarName(const char* kind, int type) {
  return std::string(kind) + "_" + TypeName(type);
}

// Writes the fixture; returns "" or what failed.
inline std::string WriteEveryType(const std::string& path, int flags) {
  int id = -1;
  unsigned hint = 0;
  if (int st = zv__create(path.c_str(), flags, 0, &hint, &id); st != 0)
    return "create: " + std::string(zvstrerror(st));
  if (hint == 0) return "the chosen buffer size was not written back";
  int time = zvdimdef(id, "time", ZV_UNLIMITED);
  int x = zvdimdef(id, "x", kRoundTripX);
  // Dimension ids count up from 0 in order of definition, and the verifier uses 0, 1 and 2
  // directly.
  if (time != 0 || x != 1 || zvdimdef(id, kLongestName.c_str(), 1) != 2) return "dimdef ids";
  const int last_type = LastTypeOfFlags(flags);
  for (int type = ZV_BYTE; type <= last_type; ++type) {
    int fixed_dims[] = {x, x};  // one dimension used twice
    int rec_dims[] = {time, x};
    // Three variables per type, so type 4 owns ids 9, 10 and 11: fixed, record, scalar. The
    // verifier repeats this formula.
    int base = (type - 1) * 3;
    if (zvvardef(id, VarName("fixed", type).c_str(), type, 2, fixed_dims) != base ||
        zvvardef(id, VarName("rec", type).c_str(), type, 2, rec_dims) != base + 1 ||
        zvvardef(id, VarName("scalar", type).c_str(), type, 0, nullptr) != base + 2)
      return std::string("vardef ") + TypeName(type);
    // One buffer serves three attributes: all five values on the file, the first three on the
    // fixed variable and none for the empty one, which still gets a valid pointer.
    auto values = RoundTripValues(type, 5, type);
    if (zvattput(id, -1, VarName("g", type).c_str(), type, 5, values.data()) == -1 ||
        zvattput(id, base, "att", type, 3, values.data()) == -1 ||
        zvattput(id, base + 1, "empty", type, 0, values.data()) == -1)
      return std::string("attput ") + TypeName(type);
  }
  long wide[3] = {LONG_MIN + LONG_MAX, INT32_MIN, INT32_MAX};  // -1 and the extremes
  // Defined after the last "g" attribute, so its number among the global attributes equals
  // last_type; the verifier looks it up by that number. The values fit an int and are read back as
  // ints.
  if (zvattputlong(id, -1, kUtf8Name, 3, wide) == -1) return "attputlong";
  if (zvendef(id) == -1) return "endef";
  for (int type = ZV_BYTE; type <= last_type; ++type) {
    int base = (type - 1) * 3;
    long start[2] = {0, 0}, fixed_count[2] = {kRoundTripX, kRoundTripX};
    long rec_count[2] = {1, kRoundTripX};
    auto fixed = RoundTripValues(type, 9, 1);
    auto scalar = RoundTripValues(type, 1, 5);
    // A scalar has no dimension for a start or count to describe, so one array stands in for both.
    if (zvvarput(id, base, start, fixed_count, fixed.data()) == -1 ||
        zvvarput(id, base + 2, start, start, scalar.data()) == -1)
      return std::string("varput ") + TypeName(type);
    // The record dimension is shared: the first type's puts append the four records, and later
    // types fill in records that already exist.
    for (long r = 0; r < kRoundTripRecords; ++r) {  // one record at a time, as appends go
      start[0] = r;
      auto rec = RoundTripValues(type, kRoundTripX, 100 + r);
      if (zvvarput(id, base + 1, start, rec_count, rec.data()) == -1)
        return std::string("record put ") + TypeName(type);
      // A sync halfway makes the last two records of each type follow a commit.
      if (r == 1 && zvsync(id) == -1) return "sync";
    }
  }
  return zvclose(id) == -1 ? "close" : "";
}

// Checks the fixture through a fresh read-only handle; "" when it matches.
inline std::string VerifyEveryType(const std::string& path, int format) {
  int id = -1;
  if (int st = zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id); st != 0)
    return "open: " + std::string(zvstrerror(st));
  std::string err;
  // Keeps the first difference only. Checks after the open do not return early, so control always
  // reaches zvclose.
  auto fail = [&](const std::string& what) {
    if (err.empty()) err = what;
  };
  int got_format = 0, ndims, nvars, ngatts, recdim;
  zv_inq_format(id, &got_format);
  if (got_format != format) fail("format " + std::to_string(got_format));
  const int last_type = LastTypeOfFormat(format);
  // One global attribute per type plus the UTF-8 one: 18 variables and 7 attributes in a classic
  // format, 33 and 12 in the extent format.
  if (zvinquire(id, &ndims, &nvars, &ngatts, &recdim) == -1 || ndims != 3 ||
      nvars != 3 * last_type || ngatts != last_type + 1 || recdim != 0)
    fail("inquire");
  long size = -1;
  char name[ZV_MAX_NAME + 1];
  if (zvdiminq(id, 0, name, &size) == -1 || size != kRoundTripRecords ||
      std::string(name) != "time")
    fail("record count " + std::to_string(size));
  if (zvdiminq(id, 2, name, &size) == -1 || kLongestName != name || zvdimid(id, name) != 2)
    fail("255-byte name");
  int raw[3];
  if (zvattget(id, -1, kUtf8Name, raw) == -1 || raw[0] != -1 || raw[1] != INT32_MIN ||
      raw[2] != INT32_MAX || zvattname(id, -1, last_type, name) == -1 ||
      std::string(name) != kUtf8Name)
    fail("long attribute in UTF-8");
  for (int type = ZV_BYTE; type <= last_type && err.empty(); ++type) {
    int base = (type - 1) * 3, len = zvtypelen(type);
    std::string t = TypeName(type);
    int vtype = 0, vnd = 0, natts = 0, dimids[2] = {-1, -1};
    if (zvvarinq(id, base + 1, name, &vtype, &vnd, dimids, &natts) == -1 || vtype != type ||
        vnd != 2 || dimids[0] != 0 || dimids[1] != 1 || natts != 1 || VarName("rec", type) != name)
      fail("varinq " + t);
    int atype = 0, acount = -1;
    // 512 bytes are ample: the largest read is 4 records of 3 values, 96 bytes at 8 bytes each.
    std::vector<unsigned char> got(64 * 8);
    auto want = RoundTripValues(type, 5, type);
    if (zvattinq(id, -1, VarName("g", type).c_str(), &atype, &acount) == -1 || atype != type ||
        acount != 5 || zvattget(id, -1, VarName("g", type).c_str(), got.data()) == -1 ||
        std::memcmp(got.data(), want.data(), 5 * static_cast<size_t>(len)) != 0)
      fail("global attribute " + t);
    if (zvattinq(id, base + 1, "empty", &atype, &acount) == -1 || acount != 0 || atype != type)
      fail("zero-length attribute " + t);
    long start[2] = {0, 0}, fixed_count[2] = {kRoundTripX, kRoundTripX};
    want = RoundTripValues(type, 9, 1);
    if (zvvarget(id, base, start, fixed_count, got.data()) == -1 ||
        std::memcmp(got.data(), want.data(), 9 * static_cast<size_t>(len)) != 0)
      fail("fixed values " + t);
    want = RoundTripValues(type, 1, 5);
    if (zvvarget(id, base + 2, start, start, got.data()) == -1 ||
        std::memcmp(got.data(), want.data(), static_cast<size_t>(len)) != 0)
      fail("scalar value " + t);
    // Reads in one call what was written record by record, so it also checks that the records are
    // joined in order.
    long all[2] = {kRoundTripRecords, kRoundTripX};
    if (zvvarget(id, base + 1, start, all, got.data()) == -1) fail("record read " + t);
    for (long r = 0; r < kRoundTripRecords; ++r) {
      want = RoundTripValues(type, kRoundTripX, 100 + r);
      // Record r starts at r * 3 * len; for a 4-byte type, record 2 begins at byte 24.
      if (std::memcmp(&got[static_cast<size_t>(r * kRoundTripX * len)], want.data(),
                      static_cast<size_t>(kRoundTripX * len)) != 0)
        fail("record " + std::to_string(r) + " " + t);
    }
  }
  zvclose(id);
  return err;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_ROUNDTRIP_FIXTURE_H
