#include "engine/codec_pool.h"

#include <sched.h>
#include <unistd.h>
#include <zarvo.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/process.h"

namespace zarvo {
namespace internal {
namespace {

constexpr size_t kMaxThreads = 8;

std::atomic<size_t> thread_limit{static_cast<size_t>(-1)};

size_t ThreadsWanted() {
  const char* text = std::getenv("ZARVO_THREADS");
  char* end = nullptr;
  const unsigned long asked = text ? std::strtoul(text, &end, 10) : 0;
  if (text != nullptr && end != text && *end == '\0' && asked >= 1)
    return std::min<size_t>(asked, 64);
  cpu_set_t set;
  CPU_ZERO(&set);
  size_t cores = 1;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    cores = static_cast<size_t>(std::max(1, CPU_COUNT(&set)));
  return std::min(cores, kMaxThreads);
}

}  // namespace

struct PoolJob {
  const std::function<int(size_t)>* fn = nullptr;
  std::function<int(size_t)> owned;  // a started task's own function
  size_t n = 0;
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  // Counted under the mutex, and atomic so that a forked child, which must
  // not take a lock that a thread left behind in the parent may hold, can
  // still read it (with status, written before it) by itself.
  std::atomic<size_t> done{0};
  int status = ZV_NOERR;
  bool Done() const { return done.load() == n; }
  int Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return done.load() == n; });
    return status;
  }
};

namespace {

using Job = PoolJob;

// A task's status.  Nothing thrown may leave it: on a worker there is no
// one to catch it, and on the caller it would skip the wait for the workers
// still running tasks on the caller's stack frame.
int RunTask(const std::function<int(size_t)>& fn, size_t i) noexcept {
  try {
    return fn(i);
  } catch (const std::bad_alloc&) {
    return ZV_ENOMEM;
  } catch (const std::length_error&) {
    return ZV_ENOMEM;
  } catch (...) {
    return ZV_EIO;
  }
}

// Takes tasks of job until none is left.
void RunTasks(Job* job) {
  for (;;) {
    const size_t i = job->next.fetch_add(1);
    if (i >= job->n) return;
    const int status = RunTask(*job->fn, i);
    std::lock_guard<std::mutex> lock(job->mutex);
    if (status != ZV_NOERR && job->status == ZV_NOERR) job->status = status;
    if (job->done.fetch_add(1) + 1 == job->n) job->finished.notify_all();
  }
}

class Pool {
 public:
  // Starts what threads the system gives, up to `wanted`: the threads that
  // started already use this pool, so a refusal must not unwind it.
  explicit Pool(size_t wanted) : owner_(ActualProcess()) {
    for (; workers_ < wanted; ++workers_) {
      try {
        if (workers_ >= thread_limit.load())
          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        std::thread([this] { Work(); }).detach();
      } catch (...) {
        return;
      }
    }
  }
  size_t workers() const { return workers_; }
  bool Usable() const { return ActualProcess() == owner_; }

  int Run(size_t n, const std::function<int(size_t)>& fn) {
    auto job = std::make_shared<Job>();
    job->fn = &fn;
    job->n = n;
    Queue(job);
    RunTasks(job.get());
    Drop(job);
    return job->Wait();
  }

  void Queue(const std::shared_ptr<Job>& job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(job);
    }
    wake_.notify_all();
  }

  // Runs what is left of the oldest queued job on this thread; false when
  // nothing is queued.
  bool Help() {
    std::shared_ptr<Job> job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (jobs_.empty()) return false;
      job = jobs_.front();
    }
    RunTasks(job.get());
    Drop(job);
    return true;
  }

 private:
  void Drop(const std::shared_ptr<Job>& job) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(jobs_.begin(), jobs_.end(), job);
    if (it != jobs_.end()) jobs_.erase(it);
  }
  void Work() {
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return !jobs_.empty(); });
        job = jobs_.front();
      }
      RunTasks(job.get());
      Drop(job);
    }
  }
  const pid_t owner_;
  size_t workers_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> jobs_;
};

// Null when the process runs every task on the caller: it asked for one
// thread, or the system gave no other.
Pool* MakePool() {
  if (CodecThreads() <= 1) return nullptr;
  std::unique_ptr<Pool> pool;
  try {
    pool.reset(new Pool(CodecThreads() - 1));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return pool->workers() > 0 ? pool.release() : nullptr;
}

Pool* ThePool() {
  // Never destroyed: its threads wait for work until the process ends.
  static Pool* pool = MakePool();
  return pool;
}

}  // namespace

CodecTask::CodecTask(std::function<int()> fn) : job_(std::make_shared<PoolJob>()) {
  job_->owned = [task = std::move(fn)](size_t) { return task(); };
  job_->fn = &job_->owned;
  job_->n = 1;
  Pool* pool = ThePool();
  if (pool != nullptr && pool->Usable())
    pool->Queue(job_);
  else
    RunTasks(job_.get());
}

CodecTask::~CodecTask() {
  if (job_) Wait();
}

bool CodecTask::Done() const { return job_->Done(); }

int CodecTask::Wait() {
  Pool* pool = ThePool();
  if (pool != nullptr && !pool->Usable()) {
    // A child made by fork: the pool's threads stayed in the parent.  A
    // task that ended before the fork has its status; any other never ends
    // here, and nothing here may wait for it or take its lock.
    return job_->Done() ? job_->status : ZV_EFORKED;
  }
  // Waiting is time the caller's thread can spend on queued tasks: with
  // it, all ZARVO_THREADS threads encode while the caller keeps tasks
  // coming.
  while (!job_->Done()) {
    if (pool == nullptr || !pool->Usable() || !pool->Help()) break;
  }
  return job_->Wait();
}

size_t CodecThreads() {
  static const size_t threads = ThreadsWanted();
  return threads;
}

int ParallelFor(size_t n, const std::function<int(size_t)>& fn) {
  Pool* pool = n > 1 ? ThePool() : nullptr;
  if (pool != nullptr && pool->Usable()) return pool->Run(n, fn);
  int first = ZV_NOERR;
  for (size_t i = 0; i < n; ++i) {
    const int status = RunTask(fn, i);
    if (status != ZV_NOERR && first == ZV_NOERR) first = status;
  }
  return first;
}

void LimitPoolThreadsForTesting(size_t limit) { thread_limit.store(limit); }

}  // namespace internal
}  // namespace zarvo
