// thread_scratch.h - a scratch buffer per thread, for reads that gather
// several runs into one span before copying them out.
//
// Held through a POSIX thread key rather than a C++ thread_local object: the
// latter registers its destructor through the C++ runtime on a thread's
// first use, which in a freshly forked process binds three more symbols and
// faults in the dynamic linker's tables, about a tenth of a first small read.
// The key's destructor frees the buffer when its thread ends.
//
// The buffer is whole pages, mapped and populated in one system call when it
// grows: a fault per page would cost a short-lived process more than the
// covering reads save it, and a covering read decided by the price of bytes
// alone would pay for them unseen.
//
// Thread safety: each thread sees only its own buffer.
#ifndef ZARVO_ENGINE_THREAD_SCRATCH_H
#define ZARVO_ENGINE_THREAD_SCRATCH_H

#include <cstddef>

namespace zarvo {
namespace internal {

// At least `size` bytes, valid until this thread's next call or its end;
// null when memory (or a thread key) cannot be had.  The pages it grows by
// are mapped in here, where a caller can time them, and not by faults in the
// reads into the scratch.
unsigned char* ThreadScratch(size_t size);
// How many bytes this thread's scratch holds now (0 before its first use).
size_t ThreadScratchCapacity();

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_THREAD_SCRATCH_H
