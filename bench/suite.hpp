// suite.hpp - groups of variants measured in interleaved rounds, and the
// rows of the table computed from them.
//
// A group runs its variants A B C, C B A, A B C ... in one process run, one
// child per trial, after one untimed warm-up round, so that the slow drift of
// a shared machine and the order of the trials touch every variant alike.  A row compares variants
// of the same round: its ratio is the median over rounds of (subject / fastest baseline), never a
// ratio of bare times from different runs.  Single-threaded.
#ifndef ZARVO_BENCH_SUITE_HPP
#define ZARVO_BENCH_SUITE_HPP

#include <functional>
#include <string>
#include <vector>

#include "trial.hpp"

namespace bench {

// The memory bound of W1-W3 above the caller's buffers.
constexpr long kMemoryBound = 16L << 20;

struct Variant {
  std::string name;
  TrialMaker make;
};

// Variants whose times per operation are summed within a round.
using Combo = std::vector<int>;

struct Row {
  std::string label;
  Combo subject;
  // The fastest of these per round; empty for a row of absolute figures.
  std::vector<Combo> baselines;
  // Ratio rows: the highest ratio allowed.  Absolute rows: the highest time
  // per operation allowed, in seconds; 0 reports without a limit.
  double limit = 0;
  // The subject's peak memory above its own buffers is bounded, by
  // memory_limit bytes (W1-W3: kMemoryBound).
  bool memory_bound = false;
  long memory_limit = kMemoryBound;
  // Absolute rows: also show operations per second.
  bool show_rate = false;
};

struct Group {
  std::string name;  // W1 ... W9
  std::vector<Variant> variants;
  std::vector<Row> rows;
  // Run once, in a child, before the rounds (e.g. writing an input file).
  TrialMaker prepare;
  // Files removed after the group.
  std::vector<std::string> files;
  // Rounds as a multiple of Options::rounds: short trials that the I/O of
  // other processes disturbs most take more rounds for a steady median.
  int round_scale = 1;
};

struct Options {
  std::string dir;
  int rounds = 11;
  int timeout_seconds = 120;
  std::vector<std::string> only;  // group names; empty: all
  bool verbose = false;           // also print every sample
};

// Runs the groups and prints the table; returns the number of rows that
// missed their target or failed.
int run_suite(const std::vector<Group>& groups, const Options& options);

}  // namespace bench

#endif
