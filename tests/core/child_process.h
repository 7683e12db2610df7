// child_process.h - a forked child that runs a function and reports numbers
// to its parent through a pipe, for the crash and lock tests: the parent
// reads what the child has reported so far, kills it at a moment of its
// choosing and collects its exit status.
//
// A Child belongs to one thread of the parent.  The child side must not use
// the test framework; it leaves with _exit.
#ifndef ZARVO_TESTS_CHILD_PROCESS_H
#define ZARVO_TESTS_CHILD_PROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

namespace zvtest {

// The child's end: report(value) sends one number to the parent.
class Reporter {
 public:
  explicit Reporter(int fd) : fd_(fd) {}
  void Report(long value) const {
    ssize_t n = ::write(fd_, &value, sizeof value);
    (void)n;
  }

 private:
  int fd_;
};

class Child {
 public:
  // Starts fn in a child made by start (fork() when null); its return value
  // becomes the exit code.
  explicit Child(const std::function<int(const Reporter&)>& fn, pid_t (*start)() = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::fflush(nullptr);
    pid_ = start != nullptr ? start() : fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      int code = fn(Reporter(fds[1]));
      _exit(code);
    }
    ::close(fds[1]);
    fd_ = fds[0];
    fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (fd_ >= 0) ::close(fd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // Every number reported so far (without waiting).
  const std::vector<long>& Poll() {
    long buf[256];
    for (;;) {
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      // A value split over two reads cannot happen: writes of 8 bytes to a
      // pipe are atomic, and reads return whole multiples of them here.
      reports_.insert(reports_.end(), buf, buf + n / static_cast<ssize_t>(sizeof(long)));
    }
    return reports_;
  }

  // Waits up to timeout_ms for at least count reports in all.
  bool WaitForReports(size_t count, int timeout_ms) {
    while (Poll().size() < count) {
      struct pollfd p = {fd_, POLLIN, 0};
      if (::poll(&p, 1, timeout_ms) <= 0) return false;
      if ((p.revents & POLLIN) == 0) return Poll().size() >= count;
    }
    return true;
  }

  // False once the child has ended (it is then reaped).
  bool Running() {
    if (reaped_) return false;
    int status = 0;
    pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == 0) return true;
    reaped_ = true;
    status_ = got < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    Poll();
    return false;
  }

  void Kill() {
    if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
  }

  // Exit code, or 1000 + signal.
  int Wait() {
    if (reaped_) return status_;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    Poll();
    return status_;
  }

  // The exit code, or -1 (the child is killed) when it outlives timeout_ms.
  int WaitWithin(int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Running()) {
      if (std::chrono::steady_clock::now() > deadline) {
        Kill();
        Wait();
        return -1;
      }
      usleep(2000);
    }
    return Wait();
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  std::vector<long> reports_;
};

}  // namespace zvtest

#endif  // ZARVO_TESTS_CHILD_PROCESS_H
