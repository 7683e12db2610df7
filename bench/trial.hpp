// trial.hpp - one timed run of one variant of a workload.
//
// Every trial runs in a child process of its own: the machine is shared and
// noisy, and a fresh process gives each run its own peak resident memory, so
// that what a variant allocates is measured apart from every other variant.
// Within the child, setup() and check() are untimed; only run() is timed, and
// the peak resident memory is taken from the start of run() to its end.
//
// A trial reports failure through fail(); the text reaches the parent and
// the table.  Trials share nothing with one another (each is a process), so
// nothing here needs to be thread-safe.
#ifndef ZARVO_BENCH_TRIAL_HPP
#define ZARVO_BENCH_TRIAL_HPP

#include <functional>
#include <memory>
#include <string>

namespace bench {

class Trial {
 public:
  virtual ~Trial() = default;
  // Untimed: make and touch the caller's buffers, remove stale files.
  virtual void setup() {}
  // The measured work.
  virtual void run() = 0;
  // Untimed: check that the run produced what it should.
  virtual void check() {}
  // How many operations run() did, for figures per operation.
  virtual long operations() const { return 1; }
};

using TrialMaker = std::function<std::unique_ptr<Trial>()>;

// A maker of trials of class T built from copies of these arguments.
template <class T, class... Args>
TrialMaker trial_of(Args... args) {
  return [=] { return std::unique_ptr<Trial>(new T(args...)); };
}

struct Sample {
  bool ok = false;
  double seconds = 0;  // of run()
  long operations = 1;
  long peak_extra = 0;  // bytes: peak resident memory during run() above
                        // the resident memory when run() began
  long peak_total = 0;  // bytes: peak resident memory of the child
  std::string error;
};

// Runs a trial in a child process; a child that outlives timeout_seconds is
// killed and the sample fails.
Sample run_trial(const TrialMaker& make, int timeout_seconds);

// Ends the current trial as failed, with this text in the table.
[[noreturn]] void fail(const std::string& what);

}  // namespace bench

#endif
