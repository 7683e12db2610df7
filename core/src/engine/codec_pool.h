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
#include <memory>

namespace zarvo {
namespace internal {

// How many tasks the pool runs at once (at least 1).
size_t CodecThreads();

// Runs fn(i) for every i in [0, n), on the pool and the calling thread, and
// returns once all have ended: ZV_NOERR, or the first failure's status.  A
// task that throws fails with ZV_ENOMEM (std::bad_alloc, std::length_error)
// or ZV_EIO (anything else); the other tasks still run.  Where the system
// starts fewer threads than asked for, the pool works with those it got
// (none: every task runs on the caller).
int ParallelFor(size_t n, const std::function<int(size_t)>& fn);

// For tests: the pool, when it is made (at the process's first ParallelFor
// of more than one task), is refused every thread after the first `limit`,
// as the system refuses them when it has no more to give.
void LimitPoolThreadsForTesting(size_t limit);

struct PoolJob;

// One task handed to the pool, which the caller goes on without and waits
// for later; without a pool (one thread, or a forked child) it runs at once,
// on the caller.  One thread owns a CodecTask; what fn touches must stay
// untouched by others until Wait returns.
class CodecTask {
 public:
  explicit CodecTask(std::function<int()> fn);
  ~CodecTask();  // waits for the task
  CodecTask(const CodecTask&) = delete;
  CodecTask& operator=(const CodecTask&) = delete;

  bool Done() const;
  // Returns fn's status once it has ended; meanwhile this thread runs tasks
  // still queued on the pool (this one's, or others').  In a child made by
  // fork, a task handed to the parent's pool that had not ended at the fork
  // never ends: ZV_EFORKED at once.
  int Wait();

 private:
  std::shared_ptr<PoolJob> job_;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_CODEC_POOL_H
