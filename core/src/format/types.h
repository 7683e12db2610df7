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

// Writes n bytes of the repeated fill value of type, starting with the
// element's byte (phase) at which the run begins.
void RepeatFill(int type, size_t phase, unsigned char* out, size_t n);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_TYPES_H
