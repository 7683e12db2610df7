// A writer that forks: the lock and the right to write stay with the process
// that opened the file.  A child refuses every writing or committing call on
// an inherited writable id with ZV_EFORKED and changes nothing, still reads,
// and its close or abort releases only its own copy: the parent keeps its
// lock, and a created file the child aborts stays.  The parent's close
// releases the lock even while a child still holds the descriptor.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "core_testing.h"
#include "record_workload.h"

namespace zvtest {
namespace {

constexpr int kChildTimeoutMs = 20000;
constexpr long kRecords = 3;

int OpenStatus(const std::string& path, int mode) {
  int id = -1;
  int st = zv__open(path.c_str(), mode, nullptr, &id);
  if (st == 0) zvclose(id);
  return st;
}

// Runs fn in a forked child, bounded in time; its exit code.
int RunBounded(const std::function<int()>& fn) {
  Child child([&](const Reporter&) { return fn(); });
  return child.WaitWithin(kChildTimeoutMs);
}

// What zverr says after a call, 0 when it succeeded.
int StatusOf(int result) { return result == -1 ? zverr : 0; }

struct ChildCall {
  const char* name;
  std::function<int(int id)> call;  // returns the call's result
};

int PutRecord(int id) {
  int32_t counts[kWidth] = {};
  long start[2] = {kRecords, 0}, count[2] = {1, kWidth};
  return zvvarput(id, 0, start, count, counts);
}

int PutLongRecord(int id) {
  long counts[kWidth] = {};
  long start[2] = {kRecords, 0}, count[2] = {1, kWidth};
  return zvvarputlong(id, 0, start, count, counts);
}

// More than half the default buffer: it goes straight to the file.
int PutManyRecords(int id) {
  constexpr long kMany = 1L << 15;
  std::vector<int32_t> counts(static_cast<size_t>(kMany * kWidth));
  long start[2] = {kRecords, 0}, count[2] = {kMany, kWidth};
  return zvvarput(id, 0, start, count, counts.data());
}

int PutAttribute(int id) {
  const char text[] = "child";
  return zvattput(id, -1, "from", ZV_CHAR, 5, text);
}

int DefineVariable(int id) {
  int t = 0;
  return zvvardef(id, "child", ZV_BYTE, 1, &t);
}

// Every writing or committing call, for a writer in data mode and one in
// define mode.  "title" is a global attribute, the renames shorten names
// (allowed in data mode).
const std::vector<ChildCall>& DataModeCalls() {
  static const std::vector<ChildCall> calls = {
      {"put", PutRecord},
      {"put of longs", PutLongRecord},
      {"put of many records", PutManyRecords},
      {"sync", zvsync},
      {"redef", zvredef},
      {"endef", zvendef},
      {"dimension rename", [](int id) { return zvdimrename(id, 0, "t"); }},
      {"variable rename", [](int id) { return zvvarrename(id, 0, "c"); }},
      {"attribute rename", [](int id) { return zvattrename(id, -1, "title", "ti"); }},
      {"attribute put", PutAttribute},
      {"attribute delete", [](int id) { return zvattdel(id, -1, "title"); }},
  };
  return calls;
}

const std::vector<ChildCall>& DefineModeCalls() {
  static const std::vector<ChildCall> calls = {
      {"dimension definition", [](int id) { return zvdimdef(id, "child", 4); }},
      {"variable definition", DefineVariable},
      {"attribute put", PutAttribute},
      {"attribute delete", [](int id) { return zvattdel(id, -1, "title"); }},
      {"dimension rename", [](int id) { return zvdimrename(id, 0, "a_longer_name"); }},
      {"redef", zvredef},
      {"endef", zvendef},
  };
  return calls;
}

class ForkedWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("forked.zv");
    CreateRecordFile(path_);
    int id = -1;
    ASSERT_EQ(zv__open(path_.c_str(), ZV_WRITE, nullptr, &id), 0);
    ASSERT_EQ(zvredef(id), 0);
    ASSERT_EQ(zvattput(id, -1, "title", ZV_CHAR, 3, "abc"), 0);
    ASSERT_EQ(zvendef(id), 0);
    for (long r = 0; r < kRecords; ++r) ASSERT_TRUE(AppendRecord(id, r));
    ASSERT_EQ(zvclose(id), 0);
  }

  // Opens the writer (in define mode when asked), forks a child that runs
  // every call on the inherited id and reports its status, checks that the
  // child still reads, closes the id there and leaves.  Then the file must be
  // as it was, and the parent still its writer.
  // A child made without fork() (no fork handler sees it) may put a small
  // record into its copy of the buffer, which never reaches the file.
  void RunCallsInChild(const std::vector<ChildCall>& calls, bool defining,
                       pid_t (*start)() = nullptr) {
    int writer = -1;
    ASSERT_EQ(zv__open(path_.c_str(), ZV_WRITE, nullptr, &writer), 0);
    if (defining) {
      ASSERT_EQ(zvredef(writer), 0);
    }
    const std::vector<unsigned char> before = ReadFileBytes(path_);
    Child child(
        [&](const Reporter& out) {
          for (const ChildCall& c : calls) out.Report(StatusOf(c.call(writer)));
          // Reads in data mode, inquiries in both.
          long records = -1;
          if (zvdiminq(writer, 0, nullptr, &records) == -1) return 2;
          // Puts that fit the child's copy of the buffer stay there.
          const bool buffered_put = start != nullptr && records > kRecords;
          if (records != kRecords && !buffered_put) return 2;
          if (!defining && !buffered_put && CheckOpenRecords(writer, kRecords, &records) != "")
            return 3;
          return zvclose(writer) == 0 ? 0 : 4;
        },
        start);
    ASSERT_EQ(child.WaitWithin(kChildTimeoutMs), 0) << "the child could not read or close";
    const std::vector<long>& statuses = child.Poll();
    ASSERT_EQ(statuses.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
      const std::string name = calls[i].name;
      const bool buffered = start != nullptr && (name == "put" || name == "put of longs" ||
                                                 name == "put of many records");
      if (buffered && statuses[i] == 0) continue;
      EXPECT_EQ(statuses[i], ZV_EFORKED)
          << calls[i].name << ": " << zvstrerror(static_cast<int>(statuses[i]));
    }
    EXPECT_TRUE(ReadFileBytes(path_) == before) << "the child changed the file";
    // The child's close left the lock alone: another process is still refused.
    EXPECT_EQ(RunBounded([&] { return -OpenStatus(path_, ZV_WRITE); }), -ZV_ELOCKED);
    EXPECT_EQ(OpenStatus(path_, ZV_WRITE), ZV_ELOCKED);
    // And the parent's id is whole.
    if (defining) {
      ASSERT_EQ(zvendef(writer), 0);
    }
    ASSERT_TRUE(AppendRecord(writer, kRecords));
    ASSERT_EQ(zvclose(writer), 0);
    long records = 0;
    EXPECT_EQ(CheckRecords(path_, kRecords + 1, &records), "");
    EXPECT_EQ(records, kRecords + 1);
  }

  TempDir dir_;
  std::string path_;
};

TEST_F(ForkedWriter, ChildInDataModeIsRefusedAndChangesNothing) {
  RunCallsInChild(DataModeCalls(), false);
}

TEST_F(ForkedWriter, ChildInDefineModeIsRefusedAndChangesNothing) {
  RunCallsInChild(DefineModeCalls(), true);
}

// _Fork() and the raw system call run no fork handler: the process's cached
// id is stale in the child, and only the kernel's answer tells it apart.
pid_t ForkWithoutHandlers() {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
  return _Fork();
#else
  return fork();
#endif
}

pid_t ForkBySystemCall() {
#ifdef SYS_fork
  return static_cast<pid_t>(::syscall(SYS_fork));
#else
  return static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
#endif
}

TEST_F(ForkedWriter, ChildNoForkHandlerSawIsRefusedAndChangesNothing) {
  for (pid_t (*start)() : {ForkWithoutHandlers, ForkBySystemCall}) {
    SCOPED_TRACE(start == ForkWithoutHandlers ? "_Fork" : "SYS_fork");
    for (bool defining : {false, true}) {
      SetUp();  // the file as it was: each run appends a record
      RunCallsInChild(defining ? DefineModeCalls() : DataModeCalls(), defining, start);
    }
  }
}

TEST_F(ForkedWriter, ParentsCloseReleasesTheLockWhileTheChildLives) {
  int writer = -1;
  ASSERT_EQ(zv__open(path_.c_str(), ZV_WRITE, nullptr, &writer), 0);
  Child sleeper([&](const Reporter& out) {
    out.Report(1);
    // Holds the inherited descriptor until killed (bounded all the same).
    for (int i = 0; i < 2000; ++i) usleep(10000);
    return 0;
  });
  ASSERT_TRUE(sleeper.WaitForReports(1, kChildTimeoutMs));
  ASSERT_EQ(zvclose(writer), 0);
  ASSERT_TRUE(sleeper.Running());
  EXPECT_EQ(OpenStatus(path_, ZV_WRITE), 0) << "the child kept the parent's lock";
  EXPECT_EQ(RunBounded([&] { return -OpenStatus(path_, ZV_WRITE); }), 0);
  ASSERT_EQ(zv__open(path_.c_str(), ZV_WRITE, nullptr, &writer), 0);
  EXPECT_EQ(RunBounded([&] { return -OpenStatus(path_, ZV_WRITE); }), -ZV_ELOCKED)
      << "the reopened writer holds the lock again";
  EXPECT_EQ(zvclose(writer), 0);
  sleeper.Kill();
  sleeper.Wait();
}

TEST(ForkedCreate, ChildsAbortKeepsTheParentsNeverEndedFile) {
  TempDir dir;
  std::string path = dir.file("created.zv");
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id), 0);
  ASSERT_EQ(zvdimdef(id, "x", 4), 0);
  const std::vector<unsigned char> before = ReadFileBytes(path);
  EXPECT_EQ(RunBounded([&] { return zvabort(id) == 0 ? 0 : 1; }), 0);
  ASSERT_TRUE(PathExists(path)) << "the child removed the parent's file";
  EXPECT_TRUE(ReadFileBytes(path) == before) << "the child changed the file";
  EXPECT_EQ(OpenStatus(path, ZV_WRITE), ZV_ELOCKED);
  ASSERT_EQ(zvendef(id), 0);
  ASSERT_EQ(zvclose(id), 0);
  int reader = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), 0);
  EXPECT_EQ(zvdimid(reader, "x"), 0);
  EXPECT_EQ(zvclose(reader), 0);
}

}  // namespace
}  // namespace zvtest
