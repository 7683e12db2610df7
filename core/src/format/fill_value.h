// fill_value.h - the value that stands for "never written" in a variable:
// its _FillValue attribute when that holds exactly one value of the
// variable's own type, else the type's default.  Every format and every
// path that writes or substitutes fill values takes it from here, so that a
// variable is filled with one value wherever its unwritten data lies.
//
// Pure; thread-safe.
#ifndef ZARVO_FORMAT_FILL_VALUE_H
#define ZARVO_FORMAT_FILL_VALUE_H

#include <cstddef>

#include "format/schema.h"

namespace zarvo {
namespace internal {

// The attribute name that gives a variable its own fill value.
constexpr char kFillValueName[] = "_FillValue";

// One element of a fill value in the file's byte order (little-endian).
struct FillElement {
  unsigned char bytes[8] = {};
  size_t length = 0;  // TypeLength of the variable's type
};

// The fill value of a variable (of length 0 for a type that is not valid:
// zero bytes).
FillElement VariableFill(const Variable& var);

// Writes n bytes of the repeated element into out, starting with the
// element's byte `phase` (taken modulo its length).
void RepeatElement(const FillElement& fill, size_t phase, unsigned char* out, size_t n);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_FILL_VALUE_H
