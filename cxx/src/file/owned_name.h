// owned_name.h - the name copies that dimension, variable and attribute
// objects own: exactly the name's length plus one bytes, made with array new.
//
// Stateless helpers; safe from any thread.
#ifndef ZARVO_SRC_FILE_OWNED_NAME_H
#define ZARVO_SRC_FILE_OWNED_NAME_H

#include <cstddef>
#include <cstring>

namespace zarvo::cxx::names {

// Names read back from the core arrive in buffers of this size (the core's
// longest name, 255 bytes, and its terminator).
constexpr std::size_t kBufferSize = 256;

// A new copy of `name` (delete[] it), or null for a null name.
inline char* copy(const char* name) {
  if (name == nullptr) return nullptr;
  const std::size_t length = std::strlen(name);
  char* owned = new char[length + 1];
  std::memcpy(owned, name, length + 1);
  return owned;
}

// Replaces an owned copy by a copy of `name`.  The old copy goes only once
// the new one exists, so a failed allocation leaves `owned` as it was.
inline void replace(char*& owned, const char* name) {
  char* fresh = copy(name);
  delete[] owned;
  owned = fresh;
}

// The length of a name; a missing name counts as empty.
inline std::size_t length(const char* name) { return name ? std::strlen(name) : 0; }

// True when renaming `current` to `next` lengthens the name, which the core
// accepts only in define mode.
inline bool lengthens(const char* current, const char* next) {
  return length(next) > length(current);
}

}  // namespace zarvo::cxx::names

#endif  // ZARVO_SRC_FILE_OWNED_NAME_H
