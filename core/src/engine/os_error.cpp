/*
 * Every failure goes through IoFailure, which overwrites one per-thread record that then stays
 * until the next failure or ClearOsFailure.
 */
#include "engine/os_error.h"

#include <zarvo.h>

#include <cerrno>

namespace zarvo {
namespace internal {
namespace {
thread_local OsFailure t_last;
}  // namespace

// Stores the action pointer without copying the text, so pass a string literal.
int IoFailure(int err, const char* action) {
  t_last.err = err;
  t_last.action = action;
  return err == ENOMEM ? ZV_ENOMEM : ZV_EIO;
}

int GenerationsUsedUp() {
  return IoFailure(EOVERFLOW, "cannot commit: the file's header generations are used up");
}

const OsFailure& LastOsFailure() { return t_last; }

void ClearOsFailure() { t_last = OsFailure(); }

}  // namespace internal
}  // namespace zarvo
