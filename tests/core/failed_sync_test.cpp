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

// A directory sync that fails may have lost the entry a creation or a
// relocation's rename made: the handle can no more claim a commit durable
// than after a failed fdatasync.
int DirectorySyncWorkload(const std::string& path, bool relocate, int* id) {
  if (zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, id) != 0) return -1;
  int t = zvdimdef(*id, "t", ZV_UNLIMITED);
  if (zvvardef(*id, "v", ZV_INT, 1, &t) != 0 || zvendef(*id) != 0) return -1;
  long start = 0, one = 1;
  int v = 5;
  if (zvvarput(*id, 0, &start, &one, &v) != 0) return -1;
  if (!relocate) return zvsync(*id);
  static const std::vector<char> big(64 * 1024, 'x');
  if (zvredef(*id) != 0) return -1;
  if (zvattput(*id, -1, "big", ZV_CHAR, static_cast<int>(big.size()), big.data()) != 0) return -1;
  return zvendef(*id);
}

TEST(FailedSync, AFailedDirectorySyncIsFinalToo) {
  ScopedOptions quiet(0);
  for (bool relocate : {false, true}) {
    SCOPED_TRACE(relocate ? "the relocation's directory sync" : "the first zvsync's");
    TempDir dir;
    long k = -1;
    {
      FaultEnv count(FaultEnv::Mode::kCount, 0, 0);
      SetEnvForTesting(&count);
      int id = -1;
      ASSERT_EQ(DirectorySyncWorkload(dir.file("count.zv"), relocate, &id), 0);
      ASSERT_EQ(zvclose(id), 0);
      SetEnvForTesting(nullptr);
      for (long op = count.operations(); op >= 1; --op)
        if (count.OperationName(op).rfind("syncdir", 0) == 0) k = op;
      count.ReleaseDescriptors();
    }
    ASSERT_GT(k, 0);
    FaultEnv env(FaultEnv::Mode::kFail, k, EIO);
    SetEnvForTesting(&env);
    int id = -1;
    EXPECT_EQ(DirectorySyncWorkload(dir.file("f.zv"), relocate, &id), -1);
    EXPECT_EQ(zverr, ZV_EIO);
    // The relocation's zvendef failed: the file is still in define mode.
    const std::vector<int (*)(int)> commits =
        relocate ? std::vector<int (*)(int)>{zvendef, zvendef}
                 : std::vector<int (*)(int)>{zvsync, zvredef, zvsync};
    for (int (*commit)(int) : commits) {
      zverr = 0;
      EXPECT_EQ(commit(id), -1) << "a commit after the failed directory sync";
      EXPECT_EQ(zverr, ZV_EIO);
    }
    EXPECT_EQ(zvclose(id), -1);
    int n;
    EXPECT_EQ(zvinquire(id, &n, &n, &n, &n), -1) << "the close kept the handle";
    SetEnvForTesting(nullptr);
    env.ReleaseDescriptors();
  }
}

}  // namespace
}  // namespace zvtest
