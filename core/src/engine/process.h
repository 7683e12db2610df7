// process.h - which process this is, cheaply enough to ask on every write.
//
// An open file belongs to the process that opened it (its lock and its right
// to write do not pass to a forked child), so the write paths compare the
// opener with the current process.  getpid() is a system call, far dearer
// than a small put; the answer is kept and refreshed in the child of every
// fork() (a fork handler), which is what Python's os.fork and multiprocessing
// use too.  A child made by a raw clone system call, bypassing fork(), is not
// seen.
//
// Thread safety: any thread, at any time.
#ifndef ZARVO_ENGINE_PROCESS_H
#define ZARVO_ENGINE_PROCESS_H

#include <sys/types.h>

namespace zarvo {
namespace internal {

pid_t CurrentProcess();

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_PROCESS_H
