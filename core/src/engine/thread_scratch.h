// thread_scratch.h - a scratch buffer per thread, for reads that gather
// several runs into one span before copying them out.
//
// Held through a POSIX thread key rather than a C++ thread_local object: the
// latter registers its destructor through the C++ runtime on a thread's
// first use, which in a freshly forked process binds three more symbols and
// faults in the dynamic linker's tables, about a tenth of a first small read.
// The key's destructor frees the buffer when its thread ends.
//
// Thread safety: each thread sees only its own buffer.
#ifndef ZARVO_ENGINE_THREAD_SCRATCH_H
#define ZARVO_ENGINE_THREAD_SCRATCH_H

#include <cstddef>

namespace zarvo {
namespace internal {

// At least `size` bytes, uninitialised, valid until this thread's next call
// or its end; null when memory (or a thread key) cannot be had.
unsigned char* ThreadScratch(size_t size);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_THREAD_SCRATCH_H
