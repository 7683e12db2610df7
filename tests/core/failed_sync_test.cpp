// A failed sync is final for its handle.  A disk that fills up under a file
// makes its fdatasync fail; the kernel then drops the pages it could not
// write and reports the error once, so the next sync succeeds.  A handle that
// went on committing would write a header claiming records whose bytes are
// gone: 200 records of which 190 read as zeros.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core_testing.h"
#include "env/env.h"
#include "fault_env.h"

namespace zvtest {
namespace {

using zarvo::internal::SetEnvForTesting;

constexpr long kSynced = 10, kLost = 190;

// Creates a file of kSynced records of one int, synced; returns its id.
int CreateSynced(const std::string& path) {
  int id = -1;
  if (zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id) != 0) return -1;
  int time = zvdimdef(id, "time", ZV_UNLIMITED);
  if (zvvardef(id, "v", ZV_INT, 1, &time) != 0 || zvendef(id) == -1) return -1;
  for (long r = 0; r < kSynced; ++r) {
    int v = static_cast<int>(r) + 1;
    long one = 1;
    if (zvvarput(id, 0, &r, &one, &v) == -1) return -1;
  }
  return zvsync(id) == -1 ? -1 : id;
}

int AppendLost(int id) {
  std::vector<int> values(kLost, 7);
  long start = kSynced, count = kLost;
  return zvvarput(id, 0, &start, &count, values.data());
}

// The number of the first file sync that the zvsync after AppendLost makes.
long SyncOperation(const std::string& path) {
  FaultEnv env(FaultEnv::Mode::kCount, 0, 0);
  SetEnvForTesting(&env);
  int id = CreateSynced(path);
  long before = env.operations();
  bool ok = id >= 0 && AppendLost(id) == 0 && zvsync(id) == 0 && zvclose(id) == 0;
  SetEnvForTesting(nullptr);
  if (!ok) return -1;
  for (long op = before + 1; op <= env.operations(); ++op)
    if (env.OperationName(op).rfind("sync ", 0) == 0) return op;
  return -1;
}

TEST(FailedSync, EveryLaterCommitFailsAndTheFileKeepsWhatWasDurable) {
  ScopedOptions quiet(0);
  TempDir dir;
  const std::string path = dir.file("full.zv");
  const long k = SyncOperation(dir.file("count.zv"));
  ASSERT_GT(k, 0);
  FaultEnv env(FaultEnv::Mode::kFailedSyncLoses, k, ENOSPC);
  SetEnvForTesting(&env);
  int id = CreateSynced(path);
  ASSERT_GE(id, 0);
  ASSERT_EQ(AppendLost(id), 0);
  EXPECT_EQ(zvsync(id), -1);
  EXPECT_EQ(zverr, ZV_EIO);
  // The next sync would succeed at the system: the handle must not.
  struct Commit {
    const char* name;
    int (*call)(int);
  };
  for (const Commit& c : {Commit{"zvsync", zvsync}, Commit{"zvredef", zvredef},
                          Commit{"zvdimrename", [](int f) { return zvdimrename(f, 0, "t"); }}}) {
    zverr = 0;
    EXPECT_EQ(c.call(id), -1) << c.name;
    EXPECT_EQ(zverr, ZV_EIO) << c.name;
  }
  // Reads still work, and see what the handle wrote.
  long start = 0, count = kSynced + kLost;
  std::vector<int> got(static_cast<size_t>(count));
  EXPECT_EQ(zvvarget(id, 0, &start, &count, got.data()), 0);
  EXPECT_EQ(got[0], 1);
  char name[ZV_MAX_NAME + 1];
  EXPECT_EQ(zvdiminq(id, 0, name, nullptr), 0);
  EXPECT_STREQ(name, "time") << "a refused rename changed the name";
  // Close reports the failure but gives up the id and the lock.
  EXPECT_EQ(zvclose(id), -1);
  EXPECT_EQ(zverr, ZV_EIO);
  int n;
  EXPECT_EQ(zvinquire(id, &n, &n, &n, &n), -1);
  EXPECT_EQ(zverr, ZV_EBADID);
  SetEnvForTesting(nullptr);
  env.ReleaseDescriptors();

  int writer = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &writer), 0) << "the lock was kept";
  long records = -1;
  ASSERT_EQ(zvdiminq(writer, 0, nullptr, &records), 0);
  EXPECT_EQ(records, kSynced) << "a header claims records that were lost";
  count = kSynced;
  ASSERT_EQ(zvvarget(writer, 0, &start, &count, got.data()), 0);
  for (long r = 0; r < kSynced; ++r) EXPECT_EQ(got[static_cast<size_t>(r)], r + 1) << r;
  EXPECT_EQ(zvclose(writer), 0);
}

}  // namespace
}  // namespace zvtest
