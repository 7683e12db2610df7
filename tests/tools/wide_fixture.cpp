// wide_fixture.cpp - wide.zv: every element type beyond the object
// interface's six.
#include "wide_fixture.hpp"

#include <cstdint>
#include <cstdio>

#include <zarvo.h>

namespace {

// 2^53 + 1: the first integer a double cannot hold, so a JSON writer that
// went through double would print ...992.
constexpr int64_t kPastDouble = 9007199254740993LL;

// The order of the ids left in `vars` is the one write_values uses to pair each variable with its
// values.
bool define(int id, int* vars) {
  int time = zvdimdef(id, "time", ZV_UNLIMITED), x = zvdimdef(id, "x", 3);
  int record_dims[2] = {time, x};
  vars[0] = zvvardef(id, "i8", ZV_INT8, 1, &x);
  vars[1] = zvvardef(id, "u16", ZV_UINT16, 1, &x);
  vars[2] = zvvardef(id, "u32", ZV_UINT32, 2, record_dims);
  vars[3] = zvvardef(id, "i64", ZV_INT64, 1, &x);
  vars[4] = zvvardef(id, "u64", ZV_UINT64, 1, &x);
  vars[5] = zvvardef(id, "total", ZV_INT64, 0, nullptr);
  // A failed id must stop here: zvattput takes -1 for the file itself, so a variable's attribute
  // could land among the global ones.
  for (int v = 0; v < 6; ++v)
    if (vars[v] < 0) return false;
  const int8_t range[] = {-100, 100};
  const uint16_t flags[] = {1, 65535};
  const uint32_t mask = 4294967295U;
  const int64_t offsets[] = {INT64_MIN, kPastDouble};
  const uint64_t big = UINT64_MAX;
  const int64_t stamp = 1234567890123456789LL;
  // sizeof counts the terminating NUL, 16 bytes in all, so the attribute is stored as 15
  // characters.
  const char title[] = "every wide type";
  return zvattput(id, vars[0], "valid_range", ZV_INT8, 2, range) == 0 &&
         zvattput(id, vars[1], "flags", ZV_UINT16, 2, flags) == 0 &&
         zvattput(id, vars[2], "mask", ZV_UINT32, 1, &mask) == 0 &&
         zvattput(id, vars[3], "offsets", ZV_INT64, 2, offsets) == 0 &&
         zvattput(id, vars[4], "big", ZV_UINT64, 1, &big) == 0 &&
         zvattput(id, -1, "title", ZV_CHAR, sizeof title - 1, title) == 0 &&
         zvattput(id, -1, "stamp", ZV_INT64, 1, &stamp) == 0 &&
         zvattput(id, -1, "none", ZV_UINT32, 0, nullptr) == 0;
}

// Passes the addresses of its own two parameters as one-element vectors, so it suits variables of
// one dimension only; u32 and the scalar call zvvarput directly.
bool put(int id, int var, long start, long count, const void* values) {
  return zvvarput(id, var, &start, &count, values) == 0;
}

bool write_values(int id, const int* vars) {
  const int8_t i8[] = {-128, 0, 127};
  const uint16_t u16[] = {0, 40000};  // the third stays fill (65535)
  const uint32_t u32[] = {0, 4294967295U, 123456789, 1, 2, 3};
  const int64_t i64[] = {INT64_MIN, kPastDouble, INT64_MAX};
  const uint64_t u64[] = {UINT64_MAX, static_cast<uint64_t>(kPastDouble)};  // third: fill
  const int64_t total = -kPastDouble;
  // Two records of three positions: record 0 takes the first three values of `u32`, record 1 takes
  // 1, 2, 3.
  long start[2] = {0, 0}, count[2] = {2, 3};
  return put(id, vars[0], 0, 3, i8) && put(id, vars[1], 0, 2, u16) &&
         zvvarput(id, vars[2], start, count, u32) == 0 && put(id, vars[3], 0, 3, i64) &&
         put(id, vars[4], 0, 2, u64) && zvvarput(id, vars[5], nullptr, nullptr, &total) == 0;
}

}  // namespace

bool write_wide_fixture(const std::string& path) {
  int id = -1;
  if (zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id) != 0) {
    std::fprintf(stderr, "make_fixture: create wide.zv failed\n");
    return false;
  }
  int vars[6];
  // zvendef must come between the definitions and the values. The chain stops at the first
  // failure, and the message is printed before zvclose can touch zverr.
  bool ok = define(id, vars) && zvendef(id) == 0 && write_values(id, vars);
  if (!ok) std::fprintf(stderr, "make_fixture: wide.zv contents failed (%s)\n", zvstrerror(zverr));
  // zvclose stands first so that the file is closed even when `ok` is false.
  return zvclose(id) == 0 && ok;
}
