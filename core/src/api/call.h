// call.h - the shape every C entry point shares: find the file, run the
// engine, report a failure with the file's path.  Also copying names out.
// The calls that change a file hand their arguments to the engine unchecked:
// it checks the mode before anything else (format/names.h takes the names).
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

// Runs fn(OpenFile&) -> status on the file with that id; 0 or -1.
template <typename Fn>
int WithFile(const char* routine, int id, Fn fn) {
  OpenFile* file = Registry::Instance().Find(id);
  if (file == nullptr) return Fail(routine, ZV_EBADID, nullptr);
  int status = fn(*file);
  if (status != ZV_NOERR) return Fail(routine, status, file->path().c_str());
  return 0;
}

inline void CopyName(const std::string& name, char* out) {
  if (out == nullptr) return;
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
}

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_API_CALL_H
