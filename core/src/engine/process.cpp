// The current process id, refreshed in a forked child by a fork handler.
#include "engine/process.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace zarvo {
namespace internal {
namespace {

std::atomic<pid_t> current{0};

void RefreshInChild() { current.store(::getpid(), std::memory_order_relaxed); }

}  // namespace

pid_t CurrentProcess() {
  // Registered before the first file is opened, so no fork that a file
  // outlives can go unseen.  Without the handler, ask the kernel every time.
  static const bool refreshed = [] {
    current.store(::getpid(), std::memory_order_relaxed);
    return ::pthread_atfork(nullptr, nullptr, RefreshInChild) == 0;
  }();
  return refreshed ? current.load(std::memory_order_relaxed) : ::getpid();
}

pid_t ActualProcess() { return ::getpid(); }

}  // namespace internal
}  // namespace zarvo
