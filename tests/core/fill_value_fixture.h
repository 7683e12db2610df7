// fill_value_fixture.h - the file the fill value tests work on and reads of
// whole variables.  Header-only; one thread.
#ifndef ZARVO_TESTS_FILL_VALUE_FIXTURE_H
#define ZARVO_TESTS_FILL_VALUE_FIXTURE_H

#include <gtest/gtest.h>
#include <zarvo.h>

#include <string>
#include <vector>

namespace zvtest {

constexpr short kShortFill = -999;
constexpr double kDoubleFill = 1.25;

// A file with a record dimension (time), x = 3, a fixed short "grid" (x)
// and a fixed double "mean" (x), record variables "a" (time) short and
// "b" (time, x) double; both shorts carry _FillValue -999 and both
// doubles 1.25.
inline int MakeFile(const std::string& path, int flags) {
  int id = -1;
  EXPECT_EQ(zv__create(path.c_str(), flags, 0, nullptr, &id), 0);
  int time = zvdimdef(id, "time", ZV_UNLIMITED);
  int x = zvdimdef(id, "x", 3);
  int rec_dims[] = {time, x};
  zvvardef(id, "grid", ZV_SHORT, 1, &x);
  zvvardef(id, "mean", ZV_DOUBLE, 1, &x);
  zvvardef(id, "a", ZV_SHORT, 1, &time);
  zvvardef(id, "b", ZV_DOUBLE, 2, rec_dims);
  for (int v : {0, 2}) zvattput(id, v, "_FillValue", ZV_SHORT, 1, &kShortFill);
  for (int v : {1, 3}) zvattput(id, v, "_FillValue", ZV_DOUBLE, 1, &kDoubleFill);
  return id;
}

inline std::vector<short> Shorts(int id, int var, long n) {
  std::vector<short> out(static_cast<size_t>(n), 0);
  long start[1] = {0}, count[1] = {n};
  EXPECT_EQ(zvvarget(id, var, start, count, out.data()), 0);
  return out;
}

// All of a variable of one or two dimensions, n values in rows of width.
inline std::vector<double> Doubles(int id, int var, long n, long width = 0) {
  std::vector<double> out(static_cast<size_t>(width ? n * width : n), 0);
  long start[2] = {0, 0}, count[2] = {n, width};
  EXPECT_EQ(zvvarget(id, var, start, count, out.data()), 0);
  return out;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_FILL_VALUE_FIXTURE_H
