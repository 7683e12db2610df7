// refusal_fixture.h - the setting in which every refusal of the core is
// tried: a small file holding data (a record dimension with two records,
// fixed and record variables, global and variable attributes), opened in the
// state a case asks for, and the checks that a refused call changed nothing:
// not the schema, not the data, not the mode, not the bytes on disk.
//
// Not thread-safe; one fixture per test.
#ifndef ZARVO_TESTS_REFUSAL_FIXTURE_H
#define ZARVO_TESTS_REFUSAL_FIXTURE_H

#include <zarvo.h>

#include <functional>
#include <string>
#include <vector>

#include "core_testing.h"

namespace zvtest {

// Ids in the fixture file.
enum : int { kTimeDim = 0, kXDim = 1, kYDim = 2 };
enum : int { kRecVar = 0, kFixVar = 1, kScalarVar = 2 };

// How a case finds the file before its call.
enum class Start {
  kNone,      // no handle open (open and create refusals)
  kData,      // opened for writing, data mode
  kDefine,    // opened for writing, then zvredef
  kReadOnly,  // opened read-only
};

struct Context {
  std::string path;  // the file the case works on
  std::string dir;   // a folder for other files the case makes
  int id = -1;       // the handle (Start::kNone: -1)
  int other = -1;    // a second handle a case may keep (closed after)
  int stale = -1;    // a closed handle's id
};

struct Refusal {
  const char* what;
  Start start;
  int status;
  std::function<int(Context&)> call;
  std::function<void(Context&)> prepare = nullptr;
  bool returns_status = false;  // open and create answer the status itself
};

// Writes the fixture file at path: compact format, two records.
inline void MakeFixtureFile(const std::string& path) {
  int id = -1;
  if (zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id) != 0) std::abort();
  int time = zvdimdef(id, "time", ZV_UNLIMITED);
  int x = zvdimdef(id, "x", 3);
  int y = zvdimdef(id, "y", 2);
  int rec_dims[] = {time, x};
  int fix_dims[] = {x, y};
  zvvardef(id, "rec", ZV_INT, 2, rec_dims);
  zvvardef(id, "fix", ZV_DOUBLE, 2, fix_dims);
  zvvardef(id, "sc", ZV_SHORT, 0, nullptr);
  zvattput(id, -1, "title", ZV_CHAR, 5, "hello");
  zvattput(id, kRecVar, "units", ZV_CHAR, 1, "m");
  short scale = 7;
  zvattput(id, kRecVar, "scale", ZV_SHORT, 1, &scale);
  short fill = -1;
  zvattput(id, kScalarVar, "_FillValue", ZV_SHORT, 1, &fill);
  if (zvendef(id) == -1) std::abort();
  int rec[6] = {1, 2, 3, 4, 5, 6};
  double fix[6] = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5};
  short sc = 42;
  long start[2] = {0, 0}, rec_count[2] = {2, 3}, fix_count[2] = {3, 2};
  zvvarput(id, kRecVar, start, rec_count, rec);
  zvvarput(id, kFixVar, start, fix_count, fix);
  zvvarput(id, kScalarVar, start, start, &sc);
  if (zvclose(id) == -1) std::abort();
}

// 1: data mode and writable, 2: data mode read-only, 3: define mode; a
// negative status when the probe itself failed otherwise.  Leaves zverr.
inline int ProbeMode(int id) {
  int saved = zverr;
  long start[2] = {0, 0}, none[2] = {0, 0};
  int value[1] = {0};
  int mode;
  if (zvvarput(id, kRecVar, start, none, value) == 0)
    mode = 1;
  else if (zverr == ZV_EPERM)
    mode = 2;
  else if (zverr == ZV_EINDEFINE)
    mode = 3;
  else
    mode = zverr;
  zverr = saved;
  return mode;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_REFUSAL_FIXTURE_H
