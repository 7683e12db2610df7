// types.h - element types: their lengths and fill values.  Pure; thread-safe.
#ifndef ZARVO_FORMAT_TYPES_H
#define ZARVO_FORMAT_TYPES_H

#include <cstddef>

namespace zarvo {
namespace internal {

inline bool IsValidType(int type) { return type >= 1 && type <= 6; }

// Bytes per element of a type code 1..6 (-1 for any other code).
int TypeLength(int type);

// The fill value of a valid type in host order, TypeLength(type) bytes.
const unsigned char* FillValue(int type);

// A variable's own fill value (which may differ from its type's) is in
// format/fill_value.h.

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_TYPES_H
