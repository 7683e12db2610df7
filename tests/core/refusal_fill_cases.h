// refusal_fill_cases.h - refusals of changes to a _FillValue that already
// decides what a variable's unwritten values hold (the fixture's "sc"
// carries one), and where that refusal stands among the mode, variable and
// attribute checks.
#ifndef ZARVO_TESTS_REFUSAL_FILL_CASES_H
#define ZARVO_TESTS_REFUSAL_FILL_CASES_H

#include <zarvo.h>

#include <vector>

#include "refusal_fixture.h"

namespace zvtest {

inline std::vector<Refusal> FillValueRefusals() {
  static const short kOther = 5;
  static const int kInt = 5;
  return {
      {"attput of a stored variable's _FillValue", Start::kDefine, ZV_EFILLVALUE,
       [](Context& c) { return zvattput(c.id, kScalarVar, "_FillValue", ZV_SHORT, 1, &kOther); }},
      {"attput of a _FillValue of another type", Start::kDefine, ZV_EFILLVALUE,
       [](Context& c) { return zvattput(c.id, kScalarVar, "_FillValue", ZV_INT, 1, &kInt); }},
      {"attput of a first _FillValue to a stored variable", Start::kDefine, ZV_EFILLVALUE,
       [](Context& c) { return zvattputlong(c.id, kRecVar, "_FillValue", 0, nullptr); }},
      // The fill value is refused before the type and the values are looked at.
      {"attput of a _FillValue with a bad type", Start::kDefine, ZV_EFILLVALUE,
       [](Context& c) { return zvattput(c.id, kScalarVar, "_FillValue", 0, 1, &kOther); }},
      {"attdel of a stored variable's _FillValue", Start::kDefine, ZV_EFILLVALUE,
       [](Context& c) { return zvattdel(c.id, kScalarVar, "_FillValue"); }},
      {"attrename from _FillValue", Start::kDefine, ZV_EFILLVALUE,
       [](Context& c) { return zvattrename(c.id, kScalarVar, "_FillValue", "fill"); }},
      {"attrename to _FillValue", Start::kDefine, ZV_EFILLVALUE,
       [](Context& c) { return zvattrename(c.id, kRecVar, "units", "_FillValue"); }},
      {"shortening attrename from _FillValue in data mode", Start::kData, ZV_EFILLVALUE,
       [](Context& c) { return zvattrename(c.id, kScalarVar, "_FillValue", "_F"); }},
      // Lengthening in data mode: the fill value is the reason, not the mode.
      {"lengthening attrename to _FillValue in data mode", Start::kData, ZV_EFILLVALUE,
       [](Context& c) { return zvattrename(c.id, kRecVar, "units", "_FillValue"); }},
      {"attput of a _FillValue on a read-only file", Start::kReadOnly, ZV_EPERM,
       [](Context& c) { return zvattput(c.id, kScalarVar, "_FillValue", ZV_SHORT, 1, &kOther); }},
      {"attrename from _FillValue on a read-only file", Start::kReadOnly, ZV_EPERM,
       [](Context& c) { return zvattrename(c.id, kScalarVar, "_FillValue", "_F"); }},
      {"attput of a _FillValue in data mode", Start::kData, ZV_ENOTINDEFINE,
       [](Context& c) { return zvattput(c.id, kScalarVar, "_FillValue", ZV_SHORT, 1, &kOther); }},
      {"attdel of a _FillValue in data mode", Start::kData, ZV_ENOTINDEFINE,
       [](Context& c) { return zvattdel(c.id, kScalarVar, "_FillValue"); }},
      {"attput of a _FillValue to no variable", Start::kDefine, ZV_ENOTVAR,
       [](Context& c) { return zvattput(c.id, 3, "_FillValue", ZV_SHORT, 1, &kOther); }},
      {"attdel of a _FillValue the variable lacks", Start::kDefine, ZV_ENOTATT,
       [](Context& c) { return zvattdel(c.id, kFixVar, "_FillValue"); }},
      {"attrename to _FillValue over the one there", Start::kDefine, ZV_ENAMEINUSE,
       [](Context& c) { return zvattrename(c.id, -1, "title", "_FillValue"); },
       // A global _FillValue fills nothing and may change freely.
       [](Context& c) { zvattput(c.id, -1, "_FillValue", ZV_SHORT, 1, &kOther); }},
  };
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_REFUSAL_FILL_CASES_H
