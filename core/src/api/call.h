// call.h - the shape every C entry point shares: find the file, run the
// engine, report a failure with the file's path.  Also the argument checks
// that need no file (names, null pointers) and copying names out.
//
// Thread safety: as the registry's.
#ifndef ZARVO_API_CALL_H
#define ZARVO_API_CALL_H

#include <zarvo.h>

#include <cstring>
#include <string>

#include "api/registry.h"
#include "api/report.h"
#include "format/names.h"

namespace zarvo {
namespace internal {

// Runs fn(OpenFile&) -> status on the file with that id; 0 or -1.  A
// failure's report ends with hint(OpenFile&, status) -> text or null, asked
// only when there is a report to write.
template <typename Fn, typename Hint>
int WithFile(const char* routine, int id, Fn fn, Hint hint) {
  OpenFile* file = Registry::Instance().Find(id);
  if (file == nullptr) return Fail(routine, ZV_EBADID, nullptr);
  int status = fn(*file);
  if (status == ZV_NOERR) return 0;
  const char* text = (zvopts & ZV_VERBOSE) ? hint(*file, status) : nullptr;
  return Fail(routine, status, file->path().c_str(), text);
}

template <typename Fn>
int WithFile(const char* routine, int id, Fn fn) {
  return WithFile(routine, id, fn, [](const OpenFile&, int) -> const char* { return nullptr; });
}

// A caller's name: ZV_EINVAL for null, ZV_EBADNAME when not acceptable.
inline int TakeName(const char* name, std::string* out) {
  if (name == nullptr) return ZV_EINVAL;
  long n = ValidNameLength(name);
  if (n < 0) return ZV_EBADNAME;
  out->assign(name, static_cast<size_t>(n));
  return ZV_NOERR;
}

// A name to look up: ZV_EINVAL for null only (any other name may be asked).
inline int TakeQuery(const char* name, std::string* out) {
  if (name == nullptr) return ZV_EINVAL;
  out->assign(name, strnlen(name, kMaxNameBytes + 1));
  return ZV_NOERR;
}

inline void CopyName(const std::string& name, char* out) {
  if (out == nullptr) return;
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
}

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_API_CALL_H
