// progress.hpp - a progress bar for a copy on a terminal.
//
// Concept.  The copy reports the bytes it has moved; the bar shows them
// against the total, with the rate and the time left, on one line of
// standard error redrawn at most ten times a second.  A disabled bar (not a
// terminal, or -q) prints nothing at all.
//
// Thread safety: one thread.
#ifndef ZVCOPY_PROGRESS_HPP
#define ZVCOPY_PROGRESS_HPP

#include <chrono>
#include <cstdio>

namespace zvcopy {

class Progress {
 public:
  Progress(double total_bytes, bool enabled);

  void add(double bytes);
  // Clears the bar's line (once the copy is over, however it ended).
  void finish();

 private:
  void draw();

  using Clock = std::chrono::steady_clock;
  double total_;
  double done_ = 0;
  bool enabled_;
  bool drawn_ = false;
  int line_width_ = 0;
  Clock::time_point started_;
  Clock::time_point last_draw_;
};

}  // namespace zvcopy

#endif  // ZVCOPY_PROGRESS_HPP
