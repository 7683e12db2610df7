// The codec threads' pool when things go wrong on it: a task that throws
// must come back as a status (on a worker nothing catches it, and on the
// caller it would leave workers running on a frame that is gone), and a
// system that gives fewer threads than the pool asks for must leave a pool
// of those that started, or none, never one that was freed under them.
// Each case runs in a child, since the pool is made once per process, at
// its first parallel run.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core_testing.h"
#include "engine/codec_pool.h"

namespace zvtest {
namespace {

namespace zi = zarvo::internal;

constexpr size_t kTasks = 64;

// Which threads ran tasks, and how often each task ran.  Until `wanted`
// threads have shown up every task waits for them (a few seconds at most),
// so that a pool that has workers is seen to use them.
class TaskLog {
 public:
  explicit TaskLog(size_t wanted) : wanted_(wanted), runs_(kTasks, 0) {}

  void Ran(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++runs_[i];
    threads_.insert(std::this_thread::get_id());
    arrived_.notify_all();
    arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return threads_.size() >= wanted_; });
  }
  bool EachRanOnce() const { return runs_ == std::vector<int>(kTasks, 1); }
  size_t threads() const { return threads_.size(); }
  bool OnlyOn(std::thread::id id) const { return threads_ == std::set<std::thread::id>{id}; }

 private:
  const size_t wanted_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::set<std::thread::id> threads_;
  std::vector<int> runs_;
};

// What task 7 throws, and the status ParallelFor must then return.
struct Thrown {
  const char* what;
  int status;
};
const Thrown kThrown[] = {
    {"bad_alloc", ZV_ENOMEM},
    {"length_error", ZV_ENOMEM},
    {"runtime_error", ZV_EIO},
};

void Throw(const std::string& what) {
  if (what == "bad_alloc") throw std::bad_alloc();
  if (what == "length_error") throw std::length_error("too long");
  throw std::runtime_error("failed");
}

// The system refuses every thread after the first `started` of the three
// the pool asks for: the tasks run on the threads there are, and a task
// that throws fails the run with its status while the others still run.
int ThreadsAndThrows(size_t started) {
  setenv("ZARVO_THREADS", "4", 1);
  zi::LimitPoolThreadsForTesting(started);
  if (zi::CodecThreads() != 4) return 30;
  TaskLog log(started + 1);
  const int status = zi::ParallelFor(kTasks, [&](size_t i) {
    log.Ran(i);
    return static_cast<int>(ZV_NOERR);
  });
  if (status != ZV_NOERR || !log.EachRanOnce()) return 31;
  if (log.threads() != started + 1) return 32;
  if (started == 0 && !log.OnlyOn(std::this_thread::get_id())) return 33;
  for (const Thrown& t : kThrown) {
    TaskLog again(1);
    const int got = zi::ParallelFor(kTasks, [&](size_t i) {
      again.Ran(i);
      if (i == 7) Throw(t.what);
      return static_cast<int>(ZV_NOERR);
    });
    if (got != t.status) return 40;
    if (!again.EachRanOnce()) return 41;
  }
  return 0;
}

// A pool of none, one or all of the threads it asked for.
TEST(CodecPool, RunsOnTheThreadsTheSystemGaveAndTurnsThrowsIntoStatuses) {
  for (size_t started : {size_t{0}, size_t{1}, size_t{3}}) {
    SCOPED_TRACE("threads started: " + std::to_string(started));
    const int code = RunInChild([&]() -> int {
      try {
        return ThreadsAndThrows(started);
      } catch (...) {
        return 50;  // it must not unwind into the child's copy of the tests
      }
    });
    EXPECT_EQ(code, 0) << "1006: the process aborted; 30: not 4 threads; 31: a task ran "
                          "not once; 32: not as many threads as started; 33: off the caller; "
                          "40: not the thrown exception's status; 41: a task ran not once; "
                          "50: an exception left ParallelFor";
  }
}

}  // namespace
}  // namespace zvtest
