// codec_pool.h - the threads that compress and decompress chunks: one pool
// per process, of ZARVO_THREADS threads in all (the caller's included;
// default the cores this process may run on, at most 8; 1 runs everything
// on the caller).  A forked child runs everything on the caller too: the
// pool's threads stayed in the parent.
//
// Thread safety: ParallelFor may be called from several threads at once.
#ifndef ZARVO_ENGINE_CODEC_POOL_H
#define ZARVO_ENGINE_CODEC_POOL_H

#include <cstddef>
#include <functional>

namespace zarvo {
namespace internal {

// How many tasks the pool runs at once (at least 1).
size_t CodecThreads();

// Runs fn(i) for every i in [0, n), on the pool and the calling thread, and
// returns once all have ended: ZV_NOERR, or the first failure's status.
int ParallelFor(size_t n, const std::function<int(size_t)>& fn);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_CODEC_POOL_H
