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
#include <new>
#include <stdexcept>
#include <string>

#include "api/registry.h"
#include "api/report.h"
#include "engine/os_error.h"
#include "format/names.h"

namespace zarvo {
namespace internal {

// Runs fn() -> status.  No exception may cross zarvo.h: memory that cannot
// be had (or a size no container can hold) is ZV_ENOMEM, and anything else
// thrown, which only the system's own facilities (threads, locks) do, is
// reported as an operating-system failure.
template <typename Fn>
int StatusOf(Fn&& fn) noexcept {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    ClearOsFailure();  // an older failure's cause is not this one's
    return ZV_ENOMEM;
  } catch (const std::length_error&) {
    ClearOsFailure();
    return ZV_ENOMEM;
  } catch (...) {
    ClearOsFailure();
    return ZV_EIO;
  }
}

// Runs fn(OpenFile&) -> status on the file with that id; 0 or -1.  A
// failure's report ends with hint(OpenFile&, status) -> text or null, asked
// only when there is a report to write.
template <typename Fn, typename Hint>
int WithFile(const char* routine, int id, Fn fn, Hint hint) noexcept {
  OpenFile* file = nullptr;
  int status = StatusOf([&] {
    file = Registry::Instance().Find(id);
    return file == nullptr ? ZV_EBADID : fn(*file);
  });
  if (status == ZV_NOERR) return 0;
  const char* text = nullptr;
  if (file != nullptr && (zvopts & ZV_VERBOSE))
    StatusOf([&] {
      text = hint(*file, status);
      return ZV_NOERR;
    });
  return Fail(routine, status, file ? file->path().c_str() : nullptr, text);
}

template <typename Fn>
int WithFile(const char* routine, int id, Fn fn) noexcept {
  return WithFile(routine, id, fn, [](const OpenFile&, int) -> const char* { return nullptr; });
}

inline void CopyName(const std::string& name, char* out) {
  if (out == nullptr) return;
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
}

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_API_CALL_H
