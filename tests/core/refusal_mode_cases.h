// refusal_mode_cases.h - refusals that depend on the file's mode (read-only,
// define, data) and on the arguments of data transfers: corners and edges,
// null pointers, counts and the range check of the long transfers.
#ifndef ZARVO_TESTS_REFUSAL_MODE_CASES_H
#define ZARVO_TESTS_REFUSAL_MODE_CASES_H

#include <zarvo.h>

#include <climits>
#include <vector>

#include "refusal_fixture.h"

namespace zvtest {

// Lists calls that must fail. A row pairs a label, the mode the file starts in, the expected
// status and a lambda that makes the call on the Context's file id. Nothing is called while the
// tables are built; the lambdas run after these functions have returned. That is why the arrays
// they use are static: they outlive the function, and a lambda can name them without capturing
// them. ModeRefusals mostly varies the mode, while DataRefusals holds calls the mode allows but
// whose arguments are wrong.
inline std::vector<Refusal> ModeRefusals() {
  static const long kStart[2] = {0, 0}, kOne[2] = {1, 1};
  // The 9s fit every element type involved, so a refusal in these rows cannot come from the
  // values.
  static int value[4] = {9, 9, 9, 9};
  static long wide[4] = {9, 9, 9, 9};
  return {
      {"varput on a read-only file", Start::kReadOnly, ZV_EPERM,
       [](Context& c) { return zvvarput(c.id, kRecVar, kStart, kOne, value); }},
      {"varputlong on a read-only file", Start::kReadOnly, ZV_EPERM,
       [](Context& c) { return zvvarputlong(c.id, kRecVar, kStart, kOne, wide); }},
      {"redef on a read-only file", Start::kReadOnly, ZV_EPERM,
       [](Context& c) { return zvredef(c.id); }},
      {"dimdef on a read-only file", Start::kReadOnly, ZV_EPERM,
       [](Context& c) { return zvdimdef(c.id, "z", 2); }},
      {"attput on a read-only file", Start::kReadOnly, ZV_EPERM,
       [](Context& c) { return zvattput(c.id, -1, "a", ZV_CHAR, 1, "x"); }},
      {"attdel on a read-only file", Start::kReadOnly, ZV_EPERM,
       [](Context& c) { return zvattdel(c.id, -1, "title"); }},
      {"shortening rename on a read-only file", Start::kReadOnly, ZV_EPERM,
       [](Context& c) { return zvvarrename(c.id, kFixVar, "f"); }},
      // The mode is checked before the arguments: the file's state, not
      // the name, is what the caller must hear about first.
      {"dimdef with a bad name on a read-only file", Start::kReadOnly, ZV_EPERM,
       [](Context& c) { return zvdimdef(c.id, "", 2); }},
      {"attrename with a bad new name on a read-only file", Start::kReadOnly, ZV_EPERM,
       [](Context& c) { return zvattrename(c.id, -1, "title", ""); }},
      {"vardef with a bad name in data mode", Start::kData, ZV_ENOTINDEFINE,
       [](Context& c) { return zvvardef(c.id, "a\nb", ZV_INT, 0, nullptr); }},
      {"attdel with a null name in data mode", Start::kData, ZV_ENOTINDEFINE,
       [](Context& c) { return zvattdel(c.id, -1, nullptr); }},
      {"dimdef in data mode", Start::kData, ZV_ENOTINDEFINE,
       [](Context& c) { return zvdimdef(c.id, "z", 2); }},
      {"vardef in data mode", Start::kData, ZV_ENOTINDEFINE,
       [](Context& c) { return zvvardef(c.id, "v", ZV_INT, 0, nullptr); }},
      {"attput in data mode", Start::kData, ZV_ENOTINDEFINE,
       [](Context& c) { return zvattput(c.id, -1, "a", ZV_CHAR, 1, "x"); }},
      {"attput rewriting in data mode", Start::kData, ZV_ENOTINDEFINE,
       [](Context& c) { return zvattput(c.id, -1, "title", ZV_CHAR, 5, "HELLO"); }},
      {"attputlong in data mode", Start::kData, ZV_ENOTINDEFINE,
       [](Context& c) { return zvattputlong(c.id, -1, "a", 1, wide); }},
      {"attdel in data mode", Start::kData, ZV_ENOTINDEFINE,
       [](Context& c) { return zvattdel(c.id, -1, "title"); }},
      {"endef in data mode", Start::kData, ZV_ENOTINDEFINE,
       [](Context& c) { return zvendef(c.id); }},
      {"varput in define mode", Start::kDefine, ZV_EINDEFINE,
       [](Context& c) { return zvvarput(c.id, kRecVar, kStart, kOne, value); }},
      {"varget in define mode", Start::kDefine, ZV_EINDEFINE,
       [](Context& c) { return zvvarget(c.id, kRecVar, kStart, kOne, value); }},
      {"varputlong in define mode", Start::kDefine, ZV_EINDEFINE,
       [](Context& c) { return zvvarputlong(c.id, kRecVar, kStart, kOne, wide); }},
      {"vargetlong in define mode", Start::kDefine, ZV_EINDEFINE,
       [](Context& c) { return zvvargetlong(c.id, kRecVar, kStart, kOne, wide); }},
      {"sync in define mode", Start::kDefine, ZV_EINDEFINE,
       [](Context& c) { return zvsync(c.id); }},
      {"redef in define mode", Start::kDefine, ZV_EINDEFINE,
       [](Context& c) { return zvredef(c.id); }},
      {"fill mode 2", Start::kData, ZV_EINVAL, [](Context& c) { return zvsetfill(c.id, 2); }},
      {"fill mode -1", Start::kDefine, ZV_EINVAL, [](Context& c) { return zvsetfill(c.id, -1); }},
  };
}

// Joins two lists. The slab table expands into rows that share the status ZV_EEDGE and differ in
// corner and edge; the rows after it state their own status and call.
inline std::vector<Refusal> DataRefusals() {
  // One corner (start) and edge (count) pair for a two-dimensional variable; write chooses between
  // zvvarput and zvvarget.
  struct Slab {
    const char* what;
    int var;
    bool write;
    long start[2];
    long count[2];
  };
  // Reads and writes have different limits along the record dimension. The fixture holds two
  // records, so reading record 2 is refused, while a write there would add a record; the refused
  // record writes therefore use negative or overflowing numbers. An edge of 0 does not excuse a
  // corner past the size. The last two rows need checks that do not wrap: 1 + LONG_MAX exceeds a
  // long, and so does LONG_MAX / 2 * 3, about one and a half times LONG_MAX.
  static const Slab slabs[] = {
      {"corner at the size with an edge of 1", kFixVar, false, {3, 0}, {1, 1}},
      {"corner past the size with an edge of 0", kFixVar, false, {4, 0}, {0, 0}},
      {"corner past the size in the last dimension", kFixVar, true, {0, 3}, {1, 0}},
      {"corner + edge past the size", kFixVar, true, {2, 0}, {2, 2}},
      {"negative corner", kFixVar, false, {-1, 0}, {1, 1}},
      {"negative edge", kFixVar, true, {0, 0}, {-1, 1}},
      {"most negative edge", kRecVar, true, {0, 0}, {LONG_MIN, 1}},
      {"read of the record past the last", kRecVar, false, {2, 0}, {1, 3}},
      {"read running past the last record", kRecVar, false, {1, 0}, {2, 1}},
      {"read with a corner past the records and an edge of 0", kRecVar, false, {3, 0}, {0, 1}},
      {"record corner at LONG_MAX", kRecVar, true, {LONG_MAX, 0}, {1, 1}},
      {"record corner + edge overflowing", kRecVar, true, {1, 0}, {LONG_MAX, 1}},
      {"edge product overflowing", kRecVar, true, {0, 0}, {LONG_MAX / 2, 3}},
  };
  // One buffer serves the reads and the writes of the slab rows; being static, it needs no place
  // in the capture list below.
  static double values[64];
  std::vector<Refusal> out;
  // The loop variable has to stay a reference. The lambda captures s by reference, which then
  // means the element of the static array; with a copy per iteration it would refer to an object
  // gone before the call is made.
  for (const Slab& s : slabs) {
    out.push_back({s.what, Start::kData, ZV_EEDGE, [&s](Context& c) {
                     return s.write ? zvvarput(c.id, s.var, s.start, s.count, values)
                                    : zvvarget(c.id, s.var, s.start, s.count, values);
                   }});
  }
  // kRow spans one whole record of three values, the length of the two arrays below.
  static const long kStart[2] = {0, 0}, kRow[2] = {1, 3}, kOne[2] = {1, 1};
  // One step outside int at either end: 2147483648 is INT_MAX + 1 and -2147483649 is INT_MIN - 1,
  // so long must have 64 bits here. The bad value comes last in too_big and first in too_small.
  // With 5 and 6 ahead of it, a put that stored values while still checking would leave them in
  // the file, and the comparison after the call would show it.
  static const long too_big[3] = {5, 6, 2147483648L}, too_small[3] = {-2147483649L, 0, 0};
  // A valid buffer for the rows with a null start or count, so that the null pointer is the one
  // thing wrong with the call.
  static int ints[3];
  std::vector<Refusal> more = {
      {"long put with a value above int range", Start::kData, ZV_ERANGE,
       [](Context& c) { return zvvarputlong(c.id, kRecVar, kStart, kRow, too_big); }},
      {"long put with a value below int range", Start::kData, ZV_ERANGE,
       [](Context& c) { return zvvarputlong(c.id, kRecVar, kStart, kRow, too_small); }},
      {"long put adding a record with a value out of range", Start::kData, ZV_ERANGE,
       [](Context& c) {
         // Record 2 is one past the last of the fixture's two, so this put would grow the file.
         // The refusal must come before the record count changes.
         long s[2] = {2, 0};
         return zvvarputlong(c.id, kRecVar, s, kRow, too_big);
       }},
      {"long attribute with a value out of range", Start::kDefine, ZV_ERANGE,
       [](Context& c) { return zvattputlong(c.id, -1, "title", 3, too_big); }},
      {"varput with null start", Start::kData, ZV_EINVAL,
       [](Context& c) { return zvvarput(c.id, kRecVar, nullptr, kOne, ints); }},
      {"varput with null count", Start::kData, ZV_EINVAL,
       [](Context& c) { return zvvarput(c.id, kRecVar, kStart, nullptr, ints); }},
      {"varput with null values", Start::kData, ZV_EINVAL,
       [](Context& c) { return zvvarput(c.id, kRecVar, kStart, kOne, nullptr); }},
      {"varget with null values", Start::kData, ZV_EINVAL,
       [](Context& c) { return zvvarget(c.id, kRecVar, kStart, kOne, nullptr); }},
      {"vargetlong with null values", Start::kData, ZV_EINVAL,
       [](Context& c) { return zvvargetlong(c.id, kRecVar, kStart, kOne, nullptr); }},
      {"attput with null values", Start::kDefine, ZV_EINVAL,
       [](Context& c) { return zvattput(c.id, -1, "a", ZV_INT, 2, nullptr); }},
      {"attputlong with null values", Start::kDefine, ZV_EINVAL,
       [](Context& c) { return zvattputlong(c.id, -1, "a", 2, nullptr); }},
      {"attget with null values", Start::kData, ZV_EINVAL,
       [](Context& c) { return zvattget(c.id, -1, "title", nullptr); }},
      {"attinq with a null name", Start::kData, ZV_EINVAL,
       [](Context& c) {
         // Real addresses for the outputs leave the null name as the only reason to refuse; the
         // variables are not read afterwards.
         int t, n;
         return zvattinq(c.id, -1, nullptr, &t, &n);
       }},
      {"dimdef with a null name", Start::kDefine, ZV_EINVAL,
       [](Context& c) { return zvdimdef(c.id, nullptr, 2); }},
      {"vardef with null dimension ids", Start::kDefine, ZV_EINVAL,
       [](Context& c) { return zvvardef(c.id, "v", ZV_INT, 2, nullptr); }},
      {"attname into a null buffer", Start::kData, ZV_EINVAL,
       [](Context& c) { return zvattname(c.id, -1, 0, nullptr); }},
      {"negative attribute count", Start::kDefine, ZV_EINVAL,
       [](Context& c) { return zvattput(c.id, -1, "a", ZV_CHAR, -1, "x"); }},
      {"negative long attribute count", Start::kDefine, ZV_EINVAL,
       [](Context& c) { return zvattputlong(c.id, -1, "a", -1, too_big); }},
      {"negative number of variable dimensions", Start::kDefine, ZV_EINVAL,
       [](Context& c) {
         // The array is valid, so the refusal has to come from the count of -1 and not from a null
         // pointer.
         int d[] = {kXDim};
         return zvvardef(c.id, "v", ZV_INT, -1, d);
       }},
  };
  // The slab rows stay in front. A row's position in the full list feeds the marker the test puts
  // in zverr, but no row depends on another, so new ones can go anywhere.
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_REFUSAL_MODE_CASES_H
