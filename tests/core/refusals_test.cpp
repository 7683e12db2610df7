// Every refusal of the core, one table: each case is a call that must fail
// with its own status, and after it the file, its schema, its data and its
// mode must be as they were (and the file on disk, reopened, too).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "child_process.h"
#include "core_testing.h"
#include "refusal_cases.h"
#include "refusal_fixture.h"

namespace zvtest {
namespace {

// Runs the table of failing calls, each on a fresh copy of one fixture file, and checks that a
// refusal leaves no trace; further tests cover how failures are reported and how the fatal option
// ends a process. For a table case, control passes from the first test through CheckOneRefusal to
// OpenForCase, which brings the copy into its starting mode, or opens nothing for Start::kNone.
// Define mode is reached by opening for writing and then calling zvredef. Options are
// process-wide, so they are changed through ScopedOptions or inside a child process, whose exit
// status tells the parent what happened.
void OpenForCase(const Refusal& r, Context& c) {
  if (r.start == Start::kNone) return;
  int mode = r.start == Start::kReadOnly ? ZV_NOWRITE : ZV_WRITE;
  ASSERT_EQ(zv__open(c.path.c_str(), mode, nullptr, &c.id), 0) << r.what;
  if (r.start == Start::kDefine) {
    ASSERT_EQ(zvredef(c.id), 0) << r.what;
  }
}

// The order matters: open, prepare, take the snapshots, call, compare, close, reopen. Snapshots
// taken before prepare would blame the refused call for what prepare did.
void CheckOneRefusal(const Refusal& r, const std::string& fixture, const std::string& baseline,
                     int index) {
  SCOPED_TRACE(r.what);
  TempDir scratch;
  Context c;
  c.dir = scratch.path();
  c.path = scratch.file("f.zv");
  ASSERT_TRUE(WriteFileBytes(c.path, ReadFileBytes(fixture)));
  OpenForCase(r, c);
  if (r.prepare) r.prepare(c);
  bool define = r.start == Start::kDefine;
  // The flag is false in define mode, where reading data is itself refused with ZV_EINDEFINE.
  std::string schema_before = c.id >= 0 ? DumpFile(c.id, !define) : "";
  int mode_before = c.id >= 0 ? ProbeMode(c.id) : 0;
  std::vector<unsigned char> bytes_before = ReadFileBytes(c.path);
  // True when prepare altered the bytes of a file the case did not open here. Such a file cannot
  // match the baseline, so the reopening at the end is skipped; the check that the call itself
  // left the bytes alone still applies.
  bool edited = bytes_before != ReadFileBytes(fixture) && r.start == Start::kNone;
  bool existed = PathExists(c.path);

  // A positive marker that is no status, different for each case (12345 for the first, 12348 for
  // the fourth), so a status left by an earlier case cannot pass for this one's.
  zverr = 12345 + index;
  int got = r.call(c);
  // Some routines return the status itself and others return -1; zverr must hold the status either
  // way.
  EXPECT_EQ(got, r.returns_status ? r.status : -1);
  EXPECT_EQ(zverr, r.status) << zvstrerror(zverr);

  if (c.id >= 0) {
    EXPECT_EQ(DumpFile(c.id, !define), schema_before);
    EXPECT_EQ(ProbeMode(c.id), mode_before);
    EXPECT_EQ(zverr, r.status) << "a successful call reset zverr";
  }
  EXPECT_EQ(PathExists(c.path), existed);
  EXPECT_TRUE(ReadFileBytes(c.path) == bytes_before) << "the file on disk changed";
  if (c.other >= 0) zvclose(c.other);
  if (c.id >= 0) {
    EXPECT_EQ(define ? zvabort(c.id) : zvclose(c.id), 0);
  }
  if (edited) return;  // the case damaged the file on purpose
  int reopened = -1;
  ASSERT_EQ(zv__open(c.path.c_str(), ZV_NOWRITE, nullptr, &reopened), 0);
  EXPECT_EQ(DumpFile(reopened, true), baseline) << "the file as reopened changed";
  zvclose(reopened);
}

TEST(Refusals, EachFailsWithItsStatusAndChangesNothing) {
  // Options of 0 matter here: with the fatal bit set, the first refusal would end the test
  // process.
  ScopedOptions quiet(0);
  TempDir dir;
  std::string fixture = dir.file("fixture.zv");
  MakeFixtureFile(fixture);
  int id = -1;
  ASSERT_EQ(zv__open(fixture.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  // Dumped through a read-only handle, just as each copy is when reopened, so the two texts can be
  // compared directly.
  std::string baseline = DumpFile(id, true);
  zvclose(id);

  std::vector<Refusal> cases = AllRefusals();
  for (size_t i = 0; i < cases.size(); ++i)
    CheckOneRefusal(cases[i], fixture, baseline, static_cast<int>(i));
}

TEST(Refusals, VerboseReportsOneLineNamingTheRoutineAndPath) {
  TempDir dir;
  std::string path = dir.file("verbose.zv");
  MakeFixtureFile(path);
  int id = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), 0);
  std::string err = CaptureStderr([&] {
    ScopedOptions verbose(ZV_VERBOSE);
    EXPECT_EQ(zvdimdef(id, "z", 4), -1);
  });
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(err.rfind("zarvo: zvdimdef: ", 0), 0u) << err;
  EXPECT_NE(err.find(path), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "exactly one line: " << err;

  // The same call fails again, as the file is still in data mode, but ScopedOptions has ended and
  // nothing may be printed.
  std::string quiet = CaptureStderr([&] { EXPECT_EQ(zvdimdef(id, "z", 4), -1); });
  EXPECT_EQ(quiet, "");

  err = CaptureStderr([] {
    ScopedOptions verbose(ZV_VERBOSE);
    zv_advise("myroutine", ZV_EINVAL, "about %s", "this");
  });
  EXPECT_EQ(zverr, ZV_EINVAL);
  EXPECT_EQ(err.rfind("zarvo: myroutine: ", 0), 0u) << err;
  EXPECT_NE(err.find("about this"), std::string::npos) << err;
  zvclose(id);
}

TEST(Refusals, AskingForAMissingNameIsNeverReportedNorFatal) {
  TempDir dir;
  std::string path = dir.file("ask.zv");
  MakeFixtureFile(path);
  // A child is used because a wrongly fatal lookup would end the process with 1. Otherwise 0 means
  // right answers in silence, 2 a failed open and 3 some output.
  int code = RunInChild([&] {
    int id = -1;
    if (zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) != 0) return 2;
    std::string err = CaptureStderr([&] {
      zvopts = ZV_VERBOSE | ZV_FATAL;
      int type, count;
      bool ok = zvdimid(id, "nope") == -1 && zverr == ZV_ENONAME;
      ok = ok && zvvarid(id, "nope") == -1 && zverr == ZV_ENONAME;
      ok = ok && zvattinq(id, -1, "nope", &type, &count) == -1 && zverr == ZV_ENOTATT;
      ok = ok && zvattinq(id, kRecVar, "nope", &type, &count) == -1 && zverr == ZV_ENOTATT;
      zvopts = 0;
      // Written inside the capture, so a wrong answer also makes err non-empty and gives exit
      // status 3.
      if (!ok) std::fprintf(stderr, "wrong answers");
    });
    return err.empty() ? 0 : 3;
  });
  EXPECT_EQ(code, 0);
}

// Under the fatal bit a failure ends the process with status 1, and the file
// it held for writing opens afterwards at its last commit point.
TEST(Refusals, FatalBitExitsWithOneAndLeavesTheFileCommitted) {
  TempDir dir;
  std::string path = dir.file("fatal.zv");
  MakeFixtureFile(path);
  int code = RunInChild([&] {
    int id = -1;
    if (zv__open(path.c_str(), ZV_WRITE, nullptr, &id) != 0) return 2;
    CaptureStderr([&] {
      zvopts = ZV_VERBOSE | ZV_FATAL;
      zvdimdef(id, "z", 4);
    });
    // Reached only if the fatal bit did not end the process, which the parent sees as 3 instead of
    // 1.
    return 3;
  });
  EXPECT_EQ(code, 1);
  int id = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), 0) << "no lock may be left";
  int ndims = 0, nvars = 0, ngatts = 0, recdim = -1;
  EXPECT_EQ(zvinquire(id, &ndims, &nvars, &ngatts, &recdim), 0);
  EXPECT_EQ(ndims, 3);
  EXPECT_EQ(nvars, 3);
  zvclose(id);
}

// Whatever the failing call and whatever else is open, the fatal exit
// neither hangs nor crashes, leaves no lock behind, and leaves the files as
// a crash would: at their last commit (an unsynced record is not there).
TEST(Refusals, FatalExitNeverHangs) {
  TempDir dir;
  std::string path = dir.file("held.zv");
  MakeFixtureFile(path);
  std::string missing = path + ".missing";
  // Each entry receives the writer's id, but several ignore it and fail on a path or another id,
  // so the exit is also tried when the failing call does not concern the open files.
  std::vector<std::pair<const char*, std::function<void(int)>>> failures = {
      {"open of a missing path",
       [&](int) {
         int id;
         zv__open(missing.c_str(), ZV_NOWRITE, nullptr, &id);
       }},
      {"create over a held file",
       [&](int) {
         int id;
         zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id);
       }},
      {"second writer",
       [&](int) {
         int id;
         zv__open(path.c_str(), ZV_WRITE, nullptr, &id);
       }},
      {"bad corner",
       [](int id) {
         long s[2] = {9, 0}, n[2] = {1, 1};
         double v[1] = {0};
         zvvarput(id, kFixVar, s, n, v);
       }},
      {"sync of a bad id", [](int) { zvsync(424242); }},
      {"advise", [](int) { zv_advise("user", ZV_EINVAL, "%s", "asked to"); }},
  };

  for (auto& failure : failures) {
    SCOPED_TRACE(failure.first);
    Child child([&](const Reporter&) {
      int writer = -1, reader = -1;
      if (zv__open(path.c_str(), ZV_WRITE, nullptr, &writer) != 0) return 2;
      if (zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader) != 0) return 3;
      // Record 2 would be the fixture's third. The parent later expects a count of 2, which shows
      // that the exit did not commit it.
      long s[2] = {2, 0}, n[2] = {1, 3};
      int v[3] = {7, 8, 9};
      zvvarput(writer, kRecVar, s, n, v);  // unsynced, buffered
      int quiet = ::open("/dev/null", O_WRONLY);
      dup2(quiet, 2);
      zvopts = ZV_VERBOSE | ZV_FATAL;
      failure.second(writer);
      return 4;
    });
    // Polls every 10 ms up to 1000 times, so a hang is reported after about ten seconds.
    for (int waited = 0; child.Running() && waited < 1000; ++waited) usleep(10000);
    if (child.Running()) ADD_FAILURE() << "the fatal exit hung";
    EXPECT_EQ(child.Wait(), 1);
    int id = -1;
    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), 0) << "a lock or damage left behind";
    long records = -1;
    EXPECT_EQ(zvdiminq(id, kTimeDim, nullptr, &records), 0);
    EXPECT_EQ(records, 2) << "the exit committed what a crash would not have";
    zvclose(id);
  }
}

TEST(Refusals, EveryStatusHasItsOwnMessage) {
  std::vector<std::string> seen;
  // Relies on the codes running without gaps from ZV_ENOTEXTENT, the lowest, up to ZV_NOERR. A new
  // status below it must become the start here and in the list of unknown codes further down.
  for (int st = ZV_ENOTEXTENT; st <= ZV_NOERR; ++st) {
    const char* text = zvstrerror(st);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(std::strlen(text), 3u) << st;
    EXPECT_EQ(std::strchr(text, '\n'), nullptr) << st;
    for (auto& s : seen) EXPECT_NE(s, text) << st;
    seen.push_back(text);
  }
  // Codes just outside both ends and at the limits of int must still yield a text, so a lookup by
  // code has to check its range first.
  for (int unknown : {ZV_ENOTEXTENT - 1, 1, 999, INT_MIN, INT_MAX}) {
    ASSERT_NE(zvstrerror(unknown), nullptr);
    EXPECT_GT(std::strlen(zvstrerror(unknown)), 3u);
  }
}

}  // namespace
}  // namespace zvtest
