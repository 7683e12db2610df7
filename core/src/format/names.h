// names.h - what makes a name acceptable, in a call or in a file: 1 to 255
// bytes of valid UTF-8 (shortest encodings, no surrogates, nothing above
// U+10FFFF) holding no control character (C0, DEL or C1).  Pure; thread-safe.
#ifndef ZARVO_FORMAT_NAMES_H
#define ZARVO_FORMAT_NAMES_H

#include <cstddef>
#include <string>

namespace zarvo {
namespace internal {

constexpr size_t kMaxNameBytes = 255;

bool IsValidName(const char* bytes, size_t n);

// Length of a caller's name if it is valid, else -1.  Reads at most
// kMaxNameBytes + 1 bytes, so an unterminated long name is never overrun.
long ValidNameLength(const char* name);

// A caller's new name: ZV_EINVAL for null, ZV_EBADNAME when not acceptable.
int TakeName(const char* name, std::string* out);

// A caller's name to look up: ZV_EINVAL for null only (any other name may be
// asked, and is simply not found).
int TakeQuery(const char* name, std::string* out);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_NAMES_H
