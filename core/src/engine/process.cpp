// The current process id: cached and refreshed in a forked child by a fork
// handler (CurrentProcess), or kept in a page that the kernel empties in
// every child, whatever made it (ActualProcess).
#include "engine/process.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace zarvo {
namespace internal {
namespace {

std::atomic<pid_t> current{0};

void RefreshInChild() { current.store(::getpid(), std::memory_order_relaxed); }

// A page that reads as zeros in a child of any fork (MADV_WIPEONFORK): the
// id kept there is this process's for as long as it is not zero.  Null
// where the kernel cannot wipe pages, and then the kernel is asked.
std::atomic<pid_t>* WipedInChildren() {
  static std::atomic<pid_t>* const page = []() -> std::atomic<pid_t>* {
#ifdef MADV_WIPEONFORK
    const long size = ::sysconf(_SC_PAGESIZE);
    void* at = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    if (::madvise(at, static_cast<size_t>(size), MADV_WIPEONFORK) != 0) {
      ::munmap(at, static_cast<size_t>(size));
      return nullptr;
    }
    return new (at) std::atomic<pid_t>(0);
#else
    return nullptr;
#endif
  }();
  return page;
}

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

namespace {
// Taken as the library loads: a process forked before its first open then
// inherits the fork handler instead of registering it in each child.
[[maybe_unused]] const pid_t g_at_load = CurrentProcess();
}  // namespace

pid_t ActualProcess() {
  std::atomic<pid_t>* kept = WipedInChildren();
  if (kept == nullptr) return ::getpid();
  pid_t pid = kept->load(std::memory_order_relaxed);
  if (pid == 0) {
    // The first ask of this process, or of a child that a fork just made.
    pid = ::getpid();
    kept->store(pid, std::memory_order_relaxed);
  }
  return pid;
}

}  // namespace internal
}  // namespace zarvo
