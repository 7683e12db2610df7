// paths_fixture.h - small files and steps for the tests of paths, links,
// owners and kinds of files: a file with one record, a redefinition that
// rewrites it into a new file (a new record variable), a look at a file's
// schema, a working directory put back at the end of a test, and a call run
// in a child process with a deadline (so that a call that blocks fails the
// test instead of hanging it).
//
// Header-only; used from one thread.
#ifndef ZARVO_TESTS_PATHS_FIXTURE_H
#define ZARVO_TESTS_PATHS_FIXTURE_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zarvo.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace zvtest {

// Creates path with a record dimension t, a record variable v0(t) and
// `records` records; closes it.
inline void MakeRecordFile(const std::string& path, int records = 1) {
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id), ZV_NOERR) << path;
  int t = zvdimdef(id, "t", ZV_UNLIMITED);
  ASSERT_EQ(zvvardef(id, "v0", ZV_INT, 1, &t), 0);
  ASSERT_EQ(zvendef(id), 0);
  for (long r = 0; r < records; ++r) {
    long one = 1;
    int value = static_cast<int>(r) + 7;
    ASSERT_EQ(zvvarput(id, 0, &r, &one, &value), 0);
  }
  ASSERT_EQ(zvclose(id), 0);
}

// Adds record variable `name`: with records in the file, the record layout
// changes and the file is rewritten into a new one.  Returns zvendef's result.
inline int RelocateAdding(int id, const char* name) {
  if (zvredef(id) != 0) return -1;
  int t = 0;
  if (zvvardef(id, name, ZV_INT, 1, &t) < 0) return -1;
  return zvendef(id);
}

// The number of variables of the file at path, or a status (< 0).
inline int VariablesOf(const std::string& path) {
  int id = -1;
  int status = zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id);
  if (status != ZV_NOERR) return status;
  int nvars = -1;
  zvinquire(id, nullptr, &nvars, nullptr, nullptr);
  zvclose(id);
  return nvars;
}

// Puts the working directory back when the test ends.
class ScopedWorkingDirectory {
 public:
  ScopedWorkingDirectory() : fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~ScopedWorkingDirectory() {
    if (fd_ >= 0 && ::fchdir(fd_) == 0) {
    }
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  int fd_;
};

// Runs fn in a child process; its result (a status, 0 or negative) comes
// back, or kHung when it did not end within the deadline (it is killed).
constexpr int kHung = 1;
inline int RunWithDeadline(const std::function<int()>& fn, int seconds = 5) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return 2;
  if (pid == 0) _exit(-fn() & 0xff);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return kHung;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? -WEXITSTATUS(status) : 3;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_PATHS_FIXTURE_H
