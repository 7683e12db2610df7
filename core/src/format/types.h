// types.h - element types: their lengths and fill values.  Pure; thread-safe.
#ifndef ZARVO_FORMAT_TYPES_H
#define ZARVO_FORMAT_TYPES_H

#include <cstddef>

namespace zarvo {
namespace internal {

constexpr int kLastClassicType = 6;  // the classic formats know codes 1..6
constexpr int kLastExtentType = 11;  // the extent format adds 7..11

// A code that some format knows (1..11).
inline bool IsValidType(int type) { return type >= 1 && type <= kLastExtentType; }

// A code that the given format (kFormatCompact, kFormatLarge, kFormatExtent)
// may store: the classic formats' headers have no room for the wider ones.
bool IsTypeOfFormat(int type, int format);

// Bytes per element of a type code 1..11 (-1 for any other code).
int TypeLength(int type);

// The fill value of a valid type in host order, TypeLength(type) bytes.
const unsigned char* FillValue(int type);

// A variable's own fill value (which may differ from its type's) is in
// format/fill_value.h.

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_TYPES_H
