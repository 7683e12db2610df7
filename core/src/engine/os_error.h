// os_error.h - turning errno values from the env into statuses, and keeping
// the operating-system cause of the last ZV_EIO of this thread so that the
// verbose report can name it ("cannot write: No space left on device").
//
// Thread safety: the record is per thread.
#ifndef ZARVO_ENGINE_OS_ERROR_H
#define ZARVO_ENGINE_OS_ERROR_H

namespace zarvo {
namespace internal {

struct OsFailure {
  int err = 0;                   // errno value, 0 when none
  const char* action = nullptr;  // "cannot write", ...
};

// Records the failure and returns its status: ZV_ENOMEM for ENOMEM,
// ZV_EIO otherwise.
int IoFailure(int err, const char* action);

// The refusal of a commit whose header would pass the last generation
// (kGenerationLimit): ZV_EIO, with EOVERFLOW as its cause.
int GenerationsUsedUp();

const OsFailure& LastOsFailure();
void ClearOsFailure();

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_OS_ERROR_H
