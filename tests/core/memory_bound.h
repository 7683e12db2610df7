// memory_bound.h - running a check in a forked child whose memory is
// bounded, so that a fault that allocates what a file claims shows as a
// failed check instead of taking the machine's memory.
//
// Outside AddressSanitizer the child's address space is limited to its size
// at the start plus the allowance (RLIMIT_AS): an allocation past it fails
// with std::bad_alloc.  AddressSanitizer needs a vast address space for its
// shadow memory, so there the heap's growth is watched instead and the child
// fails when it grew past the allowance; the test program also caps any
// single allocation (see ZARVO_TEST_ALLOCATION_CAP) so that a request for
// gigabytes ends the child at once.
//
// Header-only; one thread.
#ifndef ZARVO_TESTS_MEMORY_BOUND_H
#define ZARVO_TESTS_MEMORY_BOUND_H

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>

#include "core_testing.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARVO_TEST_BOUND_BY_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZARVO_TEST_BOUND_BY_HEAP 1
#endif
#ifdef ZARVO_TEST_BOUND_BY_HEAP
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif
// A single allocation of more than this ends the program with a report.
#define ZARVO_TEST_ALLOCATION_CAP \
  extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=2048"; }
#else
#define ZARVO_TEST_ALLOCATION_CAP
#endif

namespace zvtest {

// The exit codes of a child whose heap grew past its allowance, and of one
// out of which an exception came (it must not unwind into the test framework
// of the child's copy of the program).
constexpr int kGrewPastBound = 97;
constexpr int kThrew = 94;

#ifdef ZARVO_TEST_BOUND_BY_HEAP
struct HeapGrowth {
  static inline size_t base = 0;
  static inline size_t peak = 0;
  static void OnMalloc(const volatile void*, size_t) {
    size_t now = __sanitizer_get_current_allocated_bytes();
    if (now > base) peak = std::max(peak, now - base);
  }
  static void OnFree(const volatile void*) {}
};
#endif

// Bounds this (child) process's memory, then runs fn.
inline int RunBounded(size_t allowance, const std::function<int()>& fn) {
#ifdef ZARVO_TEST_BOUND_BY_HEAP
  HeapGrowth::base = __sanitizer_get_current_allocated_bytes();
  __sanitizer_install_malloc_and_free_hooks(HeapGrowth::OnMalloc, HeapGrowth::OnFree);
  int code = fn();
  return HeapGrowth::peak > allowance ? kGrewPastBound : code;
#else
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  if (pages <= 0) return 96;
  struct rlimit limit;
  limit.rlim_cur = limit.rlim_max =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + allowance;
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 95;
  return fn();
#endif
}

// fn's exit code, kGrewPastBound, kThrew, or 1000 + the signal that ended
// the child.
inline int RunWithMemoryBound(size_t allowance, const std::function<int()>& fn) {
  return RunInChild([&]() -> int {
    try {
      return RunBounded(allowance, fn);
    } catch (...) {
      return kThrew;
    }
  });
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_MEMORY_BOUND_H
