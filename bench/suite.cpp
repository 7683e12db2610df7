// suite.cpp - interleaved rounds, medians, and the printed table.
#include "suite.hpp"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <string>

namespace bench {
namespace {

// Runs the selected groups, collects a sample per variant and round, and prints a line per row.
// run_suite first runs a group's prepare trial, then its variants in alternating order, and stores
// the samples in a VariantResult at the variant's own index. Combos hold those indices, so
// print_row can find the samples of its subject and baselines and compare them round by round. A
// failure ends up in the variant's error text, which later shows in the rows that use it. The
// group's files are deleted after its rows are printed.
struct VariantResult {
  std::vector<Sample> rounds;  // the measured rounds, warm-up excluded
  std::string error;           // the first failure; the variant stops there
};

// Works on its own copy, so the caller's order is kept. An even count takes the mean of the middle
// two: 1, 2, 3, 10 gives 2.5. An empty list gives 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Picks the largest unit that keeps the number at 1 or above, down to nanoseconds, with three
// significant digits: 0.00123 prints as 1.23 ms.
std::string format_time(double seconds) {
  char text[32];
  if (seconds >= 1)
    std::snprintf(text, sizeof text, "%.3g s", seconds);
  else if (seconds >= 1e-3)
    std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
  else if (seconds >= 1e-6)
    std::snprintf(text, sizeof text, "%.3g us", seconds * 1e6);
  else
    std::snprintf(text, sizeof text, "%.3g ns", seconds * 1e9);
  return text;
}

std::string format_rate(double per_second) {
  char text[32];
  if (per_second >= 1e6)
    std::snprintf(text, sizeof text, "%.3g M/s", per_second / 1e6);
  else
    std::snprintf(text, sizeof text, "%.3g k/s", per_second / 1e3);
  return text;
}

std::string format_mib(long bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", bytes / 1048576.0);
  return text;
}

// Time per operation of a combo in one round; false when a part is missing.
bool combo_time(const std::vector<VariantResult>& results, const Combo& combo, size_t round,
                double* seconds) {
  double sum = 0;
  for (int v : combo) {
    const VariantResult& r = results[static_cast<size_t>(v)];
    // A variant stops at its first failure, so its samples are those of the first measured rounds
    // without gaps, and the same index means the same round for every variant.
    if (round >= r.rounds.size()) return false;
    const Sample& s = r.rounds[round];
    // A count of zero is taken as one operation, which avoids a division by zero.
    sum += s.seconds / static_cast<double>(s.operations > 0 ? s.operations : 1);
  }
  *seconds = sum;
  return true;
}

// Returns the first failure in the combo's order, prefixed with the variant's name, or an empty
// string when none of them failed.
std::string combo_error(const std::vector<VariantResult>& results,
                        const std::vector<Variant>& variants, const Combo& combo) {
  for (int v : combo) {
    const VariantResult& r = results[static_cast<size_t>(v)];
    if (!r.error.empty()) return variants[static_cast<size_t>(v)].name + ": " + r.error;
  }
  return "";
}

void print_header() {
  std::printf("%-46s %10s %10s %7s %9s %10s  %s\n", "workload", "zarvo", "baseline", "ratio",
              "target", "peak+mem", "result");
}

// Prints one row; returns true when it met its target.
bool print_row(const Group& group, const Row& row, const std::vector<VariantResult>& results,
               size_t rounds) {
  std::string error = combo_error(results, group.variants, row.subject);
  for (const Combo& c : row.baselines)
    if (error.empty()) error = combo_error(results, group.variants, c);

  std::vector<double> subject, baseline, ratio;
  long peak = 0;
  for (size_t r = 0; r < rounds; ++r) {
    double s = 0;
    if (!combo_time(results, row.subject, r, &s)) continue;
    double best = 0;
    // A row without baselines needs nothing to compare with, so its subject counts at once;
    // otherwise at least one baseline must have a sample in this round.
    bool have = row.baselines.empty();
    for (const Combo& c : row.baselines) {
      double b = 0;
      if (!combo_time(results, c, r, &b)) continue;
      // With several baselines the subject is held against the fastest one of the round.
      if (!have || b < best) best = b;
      have = true;
    }
    if (!have) continue;
    subject.push_back(s);
    if (!row.baselines.empty()) {
      baseline.push_back(best);
      // The ratio is taken within a round and the median over the ratios, so a slow spell that
      // hits both sides of a round largely cancels. Subjects 2, 4, 6 against 1, 4, 3 give ratios
      // 2, 1, 2 and a median of 2, though the medians 4 and 3 would give 1.33.
      ratio.push_back(s / best);
    }
    // Keeps the highest peak among the subject's variants over the rounds counted; baselines do
    // not enter.
    for (int v : row.subject)
      peak = std::max(peak, results[static_cast<size_t>(v)].rounds[r].peak_extra);
  }

  std::string label = group.name + " " + row.label;
  // No round had both sides, so there is nothing to take a median of, and the row fails with the
  // error found above.
  if (subject.empty()) {
    std::printf("%-46s %10s %10s %7s %9s %10s  FAIL %s\n", label.c_str(), "-", "-", "-", "-", "-",
                error.c_str());
    return false;
  }
  double s = median(subject);
  // Stays true when the row has no limit above zero: such a row is reported without a target.
  bool met = true;
  std::string base_text = "-", ratio_text = "-", target_text = "-";
  char buf[32];
  if (!row.baselines.empty()) {
    double q = median(ratio);
    base_text = format_time(median(baseline));
    std::snprintf(buf, sizeof buf, "%.3f", q);
    ratio_text = buf;
    if (row.limit > 0) {
      std::snprintf(buf, sizeof buf, "<=%.2f", row.limit);
      target_text = buf;
      met = q <= row.limit;
    }
  } else {
    // s is seconds per operation, so its inverse is the rate: 4 us gives 250 k/s. The baseline
    // column is free for it here.
    if (row.show_rate) base_text = format_rate(1 / s);
    if (row.limit > 0) {
      target_text = "<" + format_time(row.limit);
      // Without baselines the limit is an absolute time per operation in seconds, not a ratio.
      met = s < row.limit;
    }
  }
  bool memory_met = !row.memory_bound || peak <= row.memory_limit;
  std::string result = met && memory_met ? "ok" : "MISS";
  if (!memory_met) result += " (memory)";
  if (!error.empty()) result += "  (" + error + ")";
  std::printf("%-46s %10s %10s %7s %9s %10s  %s\n", label.c_str(), format_time(s).c_str(),
              base_text.c_str(), ratio_text.c_str(), target_text.c_str(), format_mib(peak).c_str(),
              result.c_str());
  // An error makes the row count as missed even if the rounds before it met the target.
  return met && memory_met && error.empty();
}

void print_samples(const Group& group, const std::vector<VariantResult>& results) {
  for (size_t v = 0; v < results.size(); ++v) {
    std::printf("  %s %-24s", group.name.c_str(), group.variants[v].name.c_str());
    // Shows the time of the whole trial, not divided by its operations as in the table.
    for (const Sample& s : results[v].rounds) std::printf(" %10s", format_time(s.seconds).c_str());
    std::printf("\n");
  }
}

bool selected(const Group& group, const Options& options) {
  if (options.only.empty()) return true;
  return std::find(options.only.begin(), options.only.end(), group.name) != options.only.end();
}

}  // namespace

int run_suite(const std::vector<Group>& groups, const Options& options) {
  int missed = 0;
  // Progress goes to a terminal only, never into a captured table.
  bool progress = isatty(STDERR_FILENO);
  print_header();
  std::fflush(stdout);
  for (const Group& group : groups) {
    if (!selected(group, options)) continue;
    std::vector<VariantResult> results(group.variants.size());
    std::string prepare_error;
    if (group.prepare) {
      Sample s = run_trial(group.prepare, options.timeout_seconds);
      if (!s.ok) prepare_error = "preparing the input: " + s.error;
    }
    // Copying the error to the variants lets the rows report it, while the loop below runs no
    // round.
    for (auto& r : results)
      if (!prepare_error.empty()) r.error = prepare_error;
    const int rounds = options.rounds * group.round_scale;
    // Round 0 is the untimed warm-up.
    for (int round = 0; round <= rounds && prepare_error.empty(); ++round) {
      if (progress) {
        std::fprintf(stderr, "\r%s round %d/%d ", group.name.c_str(), round, rounds);
        std::fflush(stderr);
      }
      // A B ... then ... B A: what a trial leaves behind (dirty pages,
      // a warm cache) falls on every variant alike.
      const size_t n = group.variants.size();
      for (size_t i = 0; i < n; ++i) {
        // With three variants, even rounds run 0, 1, 2 and odd rounds 2, 1, 0.
        size_t v = round % 2 ? n - 1 - i : i;
        VariantResult& r = results[v];
        if (!r.error.empty()) continue;
        Sample s = run_trial(group.variants[v].make, options.timeout_seconds);
        // A failure in the warm-up counts as well: the variant is then skipped in the rounds that
        // follow and has no samples.
        if (!s.ok)
          r.error = s.error;
        else if (round > 0)
          r.rounds.push_back(s);
      }
    }
    // Overwrites the progress text with 40 blanks so that the rows start on a clean line.
    if (progress) std::fprintf(stderr, "\r%*s\r", 40, "");
    if (options.verbose) print_samples(group, results);
    for (const Row& row : group.rows)
      if (!print_row(group, row, results, static_cast<size_t>(rounds))) ++missed;
    std::fflush(stdout);
    // The result is ignored because some trials have already removed their own files.
    for (const std::string& f : group.files) unlink(f.c_str());
  }
  return missed;
}

}  // namespace bench
