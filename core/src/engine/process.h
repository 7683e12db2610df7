// process.h - which process this is, cheaply enough to ask on every write.
//
// An open file belongs to the process that opened it (its lock and its right
// to write do not pass to a forked child), so the write paths compare the
// opener with the current process.  getpid() is a system call, far dearer
// than a small put; the answer is kept and refreshed in the child of every
// fork() (a fork handler), which is what Python's os.fork and multiprocessing
// use too.  A child made by _Fork() or a raw system call, bypassing the fork
// handlers, is not seen by CurrentProcess: the calls that commit, define or
// write to the file ask ActualProcess, which keeps the id in a page the
// kernel wipes in every child (MADV_WIPEONFORK), so that it is right after
// any fork and costs a load, not a system call (defining a variable makes
// none of its own); without such pages it asks the kernel each time.
//
// Thread safety: any thread, at any time.
#ifndef ZARVO_ENGINE_PROCESS_H
#define ZARVO_ENGINE_PROCESS_H

#include <sys/types.h>

namespace zarvo {
namespace internal {

// The cached id (see above).
pid_t CurrentProcess();
// The id getpid() gives: right in every child.
pid_t ActualProcess();

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_PROCESS_H
