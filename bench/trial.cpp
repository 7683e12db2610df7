// trial.cpp - runs a trial in a forked child and brings its figures back
// through a pipe.
#include "trial.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {
namespace {

// What the child writes to the pipe: plain bytes, no pointers.
struct Report {
  // Stays 0 in the zeroed report that fail() sends, so a complete report with 0 here carries an
  // error text and no figures.
  int ok;
  double seconds;
  long operations;
  long peak_extra;
  long peak_total;
  char error[240];
};

// Set only in the forked child; in the parent it stays -1.
int report_fd = -1;

// Loops because write may take only part of the bytes. On an error it gives up, and the parent
// then sees a short report and falls back on the exit status.
void send(const Report& report) {
  const char* p = reinterpret_cast<const char*>(&report);
  size_t left = sizeof report;
  while (left > 0) {
    ssize_t n = write(report_fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// A field of /proc/self/status in bytes (VmRSS, VmHWM); -1 when absent.
long status_bytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t len = std::strlen(field);
  while (std::getline(in, line)) {
    // The colon test rejects longer field names with the same start. stol skips the blanks and
    // stops at the unit: "VmRSS:  2048 kB" gives 2048 * 1024 = 2097152.
    if (line.compare(0, len, field) == 0 && line.size() > len && line[len] == ':')
      return std::stol(line.substr(len + 1)) * 1024;
  }
  return -1;
}

// Starts a new peak-memory window; false where the kernel does not allow it.
bool reset_peak() {
  // Writing 5 here makes Linux reset VmHWM to the current resident size.
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

[[noreturn]] void child(const TrialMaker& make) {
  Report report{};
  std::unique_ptr<Trial> trial = make();
  trial->setup();
  bool window = reset_peak();
  // Without a reset, VmHWM still includes the peak of setup(), so only growth beyond that peak
  // counts.
  long before = window ? status_bytes("VmRSS") : status_bytes("VmHWM");
  auto t0 = std::chrono::steady_clock::now();
  trial->run();
  auto t1 = std::chrono::steady_clock::now();
  // Read before check(), whose own memory must not count.
  long peak = status_bytes("VmHWM");
  trial->check();
  report.ok = 1;
  report.seconds = std::chrono::duration<double>(t1 - t0).count();
  report.operations = trial->operations();
  report.peak_extra = peak - before < 0 ? 0 : peak - before;
  report.peak_total = peak;
  send(report);
  // _exit skips exit handlers and the flushing of stdio buffers inherited from the parent.
  _exit(0);
}

}  // namespace

void fail(const std::string& what) {
  Report report{};
  std::snprintf(report.error, sizeof report.error, "%s", what.c_str());
  send(report);
  _exit(3);
}

Sample run_trial(const TrialMaker& make, int timeout_seconds) {
  Sample sample;
  int fds[2];
  if (pipe(fds) != 0) {
    sample.error = "pipe failed";
    return sample;
  }
  // Output still buffered at the fork would be copied into the child and could appear twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    sample.error = "fork failed";
    return sample;
  }
  if (pid == 0) {
    close(fds[0]);
    report_fd = fds[1];
    // The alarm covers setup() and check() as well as run().
    alarm(static_cast<unsigned>(timeout_seconds));
    child(make);
  }
  // While the parent held this end open, read would never report end of file.
  close(fds[1]);
  Report report{};
  size_t got = 0;
  char* p = reinterpret_cast<char*>(&report);
  while (got < sizeof report) {
    ssize_t n = read(fds[0], p + got, sizeof report - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fds[0]);
  int wstatus = 0;
  struct rusage usage {};
  wait4(pid, &wstatus, 0, &usage);
  if (got == sizeof report && report.ok) {
    sample.ok = true;
    sample.seconds = report.seconds;
    sample.operations = report.operations;
    sample.peak_extra = report.peak_extra;
    sample.peak_total = report.peak_total;
  } else if (got == sizeof report) {
    sample.error = report.error;
  } else if (WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGALRM) {
    sample.error = "timed out after " + std::to_string(timeout_seconds) + " s";
  } else if (WIFSIGNALED(wstatus)) {
    sample.error = std::string("killed by ") + strsignal(WTERMSIG(wstatus));
  } else {
    sample.error = "exited with status " + std::to_string(WEXITSTATUS(wstatus));
  }
  return sample;
}

}  // namespace bench
