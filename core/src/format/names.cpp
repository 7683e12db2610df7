// UTF-8 validation of names, written out so that every rejected form is
// visible: overlong encodings, surrogates, code points past U+10FFFF,
// truncated sequences and control characters.
#include "format/names.h"

#include <zarvo.h>

#include <cstdint>
#include <cstring>

namespace zarvo {
namespace internal {
namespace {

bool IsControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Decodes one code point at s (n bytes left); returns its length or 0.
size_t DecodeOne(const unsigned char* s, size_t n, uint32_t* cp) {
  unsigned char b = s[0];
  size_t len;
  uint32_t min;
  if (b < 0x80) {
    *cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, min = 0x80, *cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, min = 0x800, *cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, *cp = b & 0x07;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    *cp = (*cp << 6) | (s[i] & 0x3F);
  }
  if (*cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

bool IsValidName(const char* bytes, size_t n) {
  if (n == 0 || n > kMaxNameBytes) return false;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < n;) {
    uint32_t cp;
    size_t len = DecodeOne(s + i, n - i, &cp);
    if (len == 0 || IsControl(cp)) return false;
    i += len;
  }
  return true;
}

long ValidNameLength(const char* name) {
  if (name == nullptr) return -1;
  size_t n = strnlen(name, kMaxNameBytes + 1);
  return IsValidName(name, n) ? static_cast<long>(n) : -1;
}

int TakeName(const char* name, std::string* out) {
  if (name == nullptr) return ZV_EINVAL;
  long n = ValidNameLength(name);
  if (n < 0) return ZV_EBADNAME;
  out->assign(name, static_cast<size_t>(n));
  return ZV_NOERR;
}

int TakeQuery(const char* name, std::string* out) {
  if (name == nullptr) return ZV_EINVAL;
  out->assign(name, strnlen(name, kMaxNameBytes + 1));
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
