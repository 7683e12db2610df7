// read_costs.h - what reading costs on this machine, learnt from the reads
// the process makes: the price of one system call (from batches of small
// direct reads) and the price per byte of a covering read (from the spans
// read to gather small runs), and the price of a page of scratch memory
// touched for the first time (from the scratch's growth: a page fault,
// several times a system call in a fresh process).  Reads over a stride
// choose between one call per run and one covering read by these prices
// rather than by a fixed gap, since their ratio varies several times between
// machines (the cost of a system call with the CPU's mitigations, memory
// bandwidth, the page cache).
//
// The first samples of each kind are kept, process-wide, and the quickest
// of each stands for the price; after that the prices stay fixed and reads
// stop timing themselves.  A price is 0 until it has been measured.
//
// Thread safety: any thread; samples are taken under a mutex (a few dozen
// per process), prices are read without one.
#ifndef ZARVO_ENGINE_READ_COSTS_H
#define ZARVO_ENGINE_READ_COSTS_H

#include <chrono>
#include <cstdint>

namespace zarvo {
namespace internal {

class ReadCosts {
 public:
  // Nanoseconds per system call, 0 when not yet measured.
  static double PerCall();
  // Nanoseconds per byte moved by a covering read, 0 when not yet measured.
  static double PerByte();
  // Nanoseconds per page of scratch first touched, 0 when not yet measured.
  static double PerFreshPage();
  // Whether more samples of that kind are wanted (the caller then times).
  static bool WantCalls();
  static bool WantSpans();
  // `calls` small reads took `nanoseconds`.
  static void NoteCalls(int calls, double nanoseconds);
  // One covering read of `bytes` took `nanoseconds`.
  static void NoteSpan(uint64_t bytes, double nanoseconds);
  // Growing the scratch by `pages` fresh pages took `nanoseconds`.
  static void NoteFreshPages(uint64_t pages, double nanoseconds);
  // True for the first caller only: it may read one covering span to learn
  // the price per byte when nothing else has.
  static bool ClaimExploration();
  // Forgets every sample (tests that need a process starting fresh).
  static void ResetForTesting();

  static double Now() {
    return std::chrono::duration<double, std::nano>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_READ_COSTS_H
