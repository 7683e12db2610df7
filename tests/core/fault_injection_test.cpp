// Fault injection: the scripted workload of fault_workload.h is run once to
// count its I/O operations n; then, for every k in 1..n, with the k-th
// operation failing (EIO; then ENOSPC, where a failing write first writes
// part of its bytes) and with the power cut at the k-th (all unsynced writes
// lost, or a random part of them kept, some torn), and for every k that is
// a file sync with that sync failing and losing the file's unsynced writes.
// Each time the call that met the fault must fail with ZV_EIO, every later
// call must fail cleanly or succeed, and the file, reopened through the
// POSIX environment, must be in a state the workload allows: the last
// commit that completed (after a power cut: the last zvsync, or a later
// commit), every value as it was then or as written after.  After a failed
// sync every later commit point must fail with ZV_EIO, the close must still
// give the file up, and the file must hold a state from before the failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core_testing.h"
#include "engine/extent_store.h"
#include "env/env.h"
#include "fault_env.h"
#include "fault_reopen_check.h"
#include "fault_workload.h"

namespace zvtest {
namespace {

using zarvo::internal::SetEnvForTesting;

struct Trials {
  std::vector<std::unique_ptr<FaultEnv>> envs;  // alive while a leaked file may use one
  long injected = 0;
  int failures = 0;
};

bool IsPowerCut(FaultEnv::Mode mode) {
  return mode == FaultEnv::Mode::kPowerCut || mode == FaultEnv::Mode::kTornPowerCut;
}

// The workload's variants: its buffer, whether its redefinition moves the
// file or happens in place, and the format (ZV_EXTENT: nothing ever moves).
struct Variant {
  unsigned hint;
  bool in_place;
  int create_flags = ZV_CLOBBER;
  bool chunked = false;  // every variable chunked (extent format only)
  bool paged = false;    // chunk indexes in leaves of two chunks from the first entry
  bool moves_file() const { return !in_place && create_flags != ZV_EXTENT; }
};

// One run of the workload with fault k; "" or what went wrong.  For a power
// cut, a k past the workload's operations cuts the power once it is over.
std::string RunTrial(Trials& trials, FaultEnv::Mode mode, long k, int error, const Variant& variant,
                     uint64_t seed) {
  TempDir dir;
  std::string path = dir.file("faulty.zv");
  trials.envs.push_back(std::make_unique<FaultEnv>(mode, k, error, seed));
  FaultEnv* env = trials.envs.back().get();
  env->WritePartlyOnFailure(error == ENOSPC);  // a full disk may take part of a write
  FaultWorkload w(variant.hint, IsPowerCut(mode), variant.in_place, variant.create_flags,
                  variant.chunked);
  int id = -1;
  SetEnvForTesting(env);
  w.Run(path, &id, [env] { return env->operations(); });
  SetEnvForTesting(nullptr);
  if (IsPowerCut(mode)) env->CutPowerNow();
  ++trials.injected;
  std::string err;
  int call = w.CallOfOperation(k);
  if (call >= 0 && (w.results()[call] != -1 || w.statuses()[call] != ZV_EIO))
    err = "the call " + w.call_names()[call] + " that met the fault (" + env->OperationName(k) +
          ") gave " + std::to_string(w.results()[call]) + " with status " +
          std::to_string(w.statuses()[call]) + "; ";
  int n;
  const bool sync_failed = mode == FaultEnv::Mode::kFailedSyncLoses && call >= 0;
  if (sync_failed) err += w.LaterCommitsRefused(call);
  if (zvinquire(id, &n, &n, &n, &n) == 0) {  // close failed and kept the handle: abort it
    if (sync_failed) err += "the close after the failed sync kept the handle; ";
    zvabort(id);
    if (zvinquire(id, &n, &n, &n, &n) == 0) err += "the handle outlived zvabort; ";
  }
  env->ReleaseDescriptors();
  if (sync_failed)
    err += CheckReopened(path, w, w.StatesBeforeFailedSync(call), false);
  else
    err += CheckReopened(path, w, w.Expectations(IsPowerCut(mode)), IsPowerCut(mode));
  if (err.empty()) return "";
  std::string calls;
  for (size_t i = 0; i < w.call_names().size(); ++i)
    calls += "\n    " + w.call_names()[i] + ": " +
             (w.results()[i] == 0 ? "ok" : "failed " + std::to_string(w.statuses()[i]));
  return err + "\n  calls:" + calls;
}

// The number of operations in the workload; *names gets what each is.
long CountOperations(const Variant& variant, bool second_session, std::vector<std::string>* names) {
  TempDir dir;
  FaultEnv env(FaultEnv::Mode::kCount, 0, 0);
  FaultWorkload w(variant.hint, second_session, variant.in_place, variant.create_flags,
                  variant.chunked);
  int id = -1;
  SetEnvForTesting(&env);
  w.Run(dir.file("count.zv"), &id, [&env] { return env.operations(); });
  SetEnvForTesting(nullptr);
  for (size_t i = 0; i < w.results().size(); ++i)
    EXPECT_EQ(w.results()[i], 0) << "without faults " << w.call_names()[i] << " failed";
  EXPECT_EQ(CheckReopened(dir.file("count.zv"), w, w.Expectations(false), false), "");
  std::set<std::string> kinds;
  for (long op = 1; op <= env.operations(); ++op) names->push_back(env.OperationName(op));
  for (long op = 1; op <= env.operations(); ++op) {
    std::string name = env.OperationName(op);
    kinds.insert(name.substr(0, name.find(' ')));
  }
  EXPECT_EQ(kinds.count("rename"), variant.moves_file() ? 1u : 0u)
      << "the redefinition did not take the path intended";
  // Every kind of operation on the file's directory, and each of those a
  // relocation adds, meets the faults.
  for (const char* kind : {"opendir", "identity", "syncdir"})
    EXPECT_EQ(kinds.count(kind), 1u) << kind;
  for (const char* kind : {"getmetadata", "setmetadata"})
    EXPECT_EQ(kinds.count(kind), variant.moves_file() ? 1u : 0u) << kind;
  if (std::getenv("ZARVO_FAULT_LIST")) {
    for (long op = 1; op <= env.operations(); ++op)
      std::printf("  operation %ld: %s (in %s)\n", op, env.OperationName(op).c_str(),
                  w.call_names()[static_cast<size_t>(w.CallOfOperation(op))].c_str());
  }
  return env.operations();
}

// Every k for each variant: the default buffer and a small one (which makes
// the same calls in more operations), a redefinition that moves the file and
// one in place; each k `seeds` times (what a torn cut keeps), the cut after
// the whole workload ten times as often.  The failed-sync mode tries only
// the k that are file syncs.
void RunAll(FaultEnv::Mode mode, const std::vector<int>& errors, const char* label, int seeds = 1) {
  ScopedOptions quiet(0);
  Trials trials;
  for (Variant variant :
       {Variant{0, false}, Variant{4096, false}, Variant{0, true}, Variant{0, false, ZV_EXTENT},
        Variant{4096, false, ZV_EXTENT}, Variant{0, false, ZV_EXTENT, true},
        Variant{4096, false, ZV_EXTENT, true}, Variant{0, false, ZV_EXTENT, true, true}}) {
    zarvo::internal::IndexPagingForTests() =
        variant.paged ? zarvo::internal::IndexPaging{0, 2} : zarvo::internal::IndexPaging{};
    std::vector<std::string> names;
    long n = CountOperations(variant, IsPowerCut(mode), &names);
    ASSERT_GT(n, 20) << "the workload makes suspiciously few operations";
    long last = IsPowerCut(mode) ? n + 1 : n;
    for (int error : errors) {
      long extra = seeds > 1 ? 9 * seeds : 0;  // more cuts after the end
      for (long trial = 0; trial < last * seeds + extra && trials.failures < 5; ++trial) {
        long k = trial < last * seeds ? 1 + trial % last : last;
        uint64_t seed = static_cast<uint64_t>(trial < last * seeds ? trial / last : trial);
        if (mode == FaultEnv::Mode::kFailedSyncLoses &&
            names[static_cast<size_t>(k - 1)].rfind("sync ", 0) != 0)
          continue;
        std::string err = RunTrial(trials, mode, k, error, variant, seed);
        if (!err.empty()) {
          ++trials.failures;
          ADD_FAILURE() << label << " at operation " << k << " of " << n << " (errno " << error
                        << ", buffer hint " << variant.hint
                        << (variant.in_place ? ", in place" : "")
                        << (variant.create_flags == ZV_EXTENT ? ", extent format" : "")
                        << (variant.chunked ? ", chunked" : "")
                        << (variant.paged ? ", indexes in leaves" : "") << ", seed " << seed
                        << "): " << err;
        }
      }
    }
    std::printf("%s: %ld operations in the workload (buffer hint %u%s%s%s%s)\n", label, n,
                variant.hint, variant.in_place ? ", redefinition in place" : "",
                variant.create_flags == ZV_EXTENT ? ", extent format" : "",
                variant.chunked ? ", chunked" : "", variant.paged ? ", indexes in leaves" : "");
  }
  zarvo::internal::IndexPagingForTests() = zarvo::internal::IndexPaging{};
  std::printf("%s: %ld faults injected in all\n", label, trials.injected);
  EXPECT_GT(trials.injected, 0) << label << ": the workload met no operation to fail";
}

TEST(FaultInjection, FailingAnyOperationLeavesTheLastCommit) {
  RunAll(FaultEnv::Mode::kFail, {EIO, ENOSPC}, "failed operations");
}

TEST(FaultInjection, PowerCutKeepsWhatSyncMadeDurable) {
  RunAll(FaultEnv::Mode::kPowerCut, {EIO}, "power cuts");
}

// Some unsynced writes reached the disk, some torn: still everything a zvsync
// made durable is there.
TEST(FaultInjection, TornPowerCutKeepsWhatSyncMadeDurable) {
  RunAll(FaultEnv::Mode::kTornPowerCut, {EIO}, "torn power cuts", 4);
}

// A sync that fails loses what it could not write, though a later sync may
// succeed: the handle must never again claim a commit durable.
TEST(FaultInjection, FailedSyncIsFinalForTheHandle) {
  RunAll(FaultEnv::Mode::kFailedSyncLoses, {EIO, ENOSPC}, "failed syncs");
}

// Where the filesystem cannot lock, a writer still opens (and says so under
// the verbose bit); any other failure to lock is an I/O failure.
TEST(FaultInjection, FilesystemWithoutLocksStillOpensForWriting) {
  TempDir dir;
  std::string path = dir.file("nolock.zv");
  std::string said;  // the core says it once, not at every open
  for (int refusal : {ENOLCK, ENOTSUP}) {
    FaultEnv env(FaultEnv::Mode::kCount, 0, 0);
    env.RefuseLocks(refusal);
    SetEnvForTesting(&env);
    said += CaptureStderr([&] {
      ScopedOptions verbose(ZV_VERBOSE);
      int id = -1;
      ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id), 0) << refusal;
      ASSERT_EQ(zvdimdef(id, "x", 2), 0);
      ASSERT_EQ(zvclose(id), 0);
      ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), 0) << refusal;
      ASSERT_EQ(zvclose(id), 0);
    });
    SetEnvForTesting(nullptr);
  }
  EXPECT_EQ(said.rfind("zarvo: ", 0), 0u) << "no word that the lock is missing: " << said;
  EXPECT_TRUE(!said.empty() && said.back() == '\n') << said;
  FaultEnv env(FaultEnv::Mode::kCount, 0, 0);
  env.RefuseLocks(EIO);
  SetEnvForTesting(&env);
  int id = -1;
  int status = zv__open(path.c_str(), ZV_WRITE, nullptr, &id);
  SetEnvForTesting(nullptr);
  EXPECT_EQ(status, ZV_EIO);
  EXPECT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), 0) << "nothing may be left held";
  EXPECT_EQ(zvclose(id), 0);
}

}  // namespace
}  // namespace zvtest
