// Faults met by a reader: a read-only handle opens, reads, and follows a
// writer through zvsync (new records, then a relocation that renames a new
// file into place) while the k-th of its I/O operations fails.  The writer's
// calls go through the POSIX environment; only the reader's meet the fault.
// Each reader call succeeds with right values or fails with ZV_EIO, a failed
// sync leaves the earlier view usable, and the handle always closes.
// Also: the verbose message of an I/O failure carries the system's text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core_testing.h"
#include "env/env.h"
#include "fault_env.h"
#include "record_workload.h"

namespace zvtest {
namespace {

using zarvo::internal::SetEnvForTesting;

// The reader's script; "" or what went wrong.  env counts or fails the
// reader's operations.
std::string ReaderScript(const std::string& path, FaultEnv* env, bool fault_allowed) {
  int writer = -1;
  if (zv__open(path.c_str(), ZV_WRITE, nullptr, &writer) != 0) return "writer open";
  long written = 0;
  auto write_records = [&](long n) {
    for (long i = 0; i < n; ++i) AppendRecord(writer, written++);
    zvsync(writer);
  };
  write_records(10);
  std::string err;
  long seen = 0;  // the records of the reader's last good view
  int nvars_seen = 2;
  auto reader_call = [&](const char* what, int result) {
    if (result == 0) return true;
    if (!fault_allowed || zverr != ZV_EIO)
      err += std::string(what) + " failed with " + std::to_string(zverr) + "; ";
    return false;
  };
  auto check = [&](int reader) {
    long records = 0;
    std::string e = CheckOpenRecords(reader, seen, &records);
    if (e.empty()) {
      seen = records;
      return;
    }
    if (e.rfind("read failed", 0) == 0 && fault_allowed && zverr == ZV_EIO) return;
    err += "reader view: " + e + "; ";
  };
  int reader = -1;
  SetEnvForTesting(env);
  bool opened =
      reader_call("open", zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader) == 0 ? 0 : -1);
  if (opened) check(reader);
  SetEnvForTesting(nullptr);
  write_records(10);
  SetEnvForTesting(env);
  if (opened && reader_call("first sync", zvsync(reader))) check(reader);
  SetEnvForTesting(nullptr);
  int t = 0;
  if (zvredef(writer) == -1 || zvvardef(writer, "added", ZV_BYTE, 1, &t) == -1 ||
      zvendef(writer) == -1)
    err += "the writer's redefinition failed; ";
  write_records(10);
  SetEnvForTesting(env);
  if (opened && reader_call("sync after the move", zvsync(reader))) {
    check(reader);
    int nd, nv, ng, rd;
    if (zvinquire(reader, &nd, &nv, &ng, &rd) == 0) nvars_seen = nv;
    if (nvars_seen != 3) err += "the reader did not follow the moved file; ";
  }
  if (opened) {
    check(reader);
    zvclose(reader);
    int n;
    if (zvinquire(reader, &n, &n, &n, &n) != -1) err += "the reader's handle outlived close; ";
  }
  SetEnvForTesting(nullptr);
  zvclose(writer);
  return err;
}

// The parameter: the create flags, classic or extent format.
class ReaderFaultsEveryFormat : public ::testing::TestWithParam<int> {};

TEST_P(ReaderFaultsEveryFormat, EveryFailedOperationOfAReaderFailsCleanly) {
  ScopedOptions quiet(0);
  long n = 0;
  {
    TempDir dir;
    std::string path = dir.file("reader.zv");
    CreateRecordFile(path, 0, GetParam());
    FaultEnv counter(FaultEnv::Mode::kCount, 0, 0);
    ASSERT_EQ(ReaderScript(path, &counter, false), "");
    n = counter.operations();
  }
  ASSERT_GT(n, 5);
  std::vector<std::unique_ptr<FaultEnv>> envs;  // alive while a leaked file may use one
  int failures = 0;
  for (long k = 1; k <= n && failures < 5; ++k) {
    TempDir dir;
    std::string path = dir.file("reader.zv");
    CreateRecordFile(path, 0, GetParam());
    envs.push_back(std::make_unique<FaultEnv>(FaultEnv::Mode::kFail, k, EIO));
    std::string err = ReaderScript(path, envs.back().get(), true);
    envs.back()->ReleaseDescriptors();
    if (!err.empty()) {
      ++failures;
      ADD_FAILURE() << "fault at reader operation " << k << " of " << n << " ("
                    << envs.back()->OperationName(k) << "): " << err;
    }
  }
  std::printf("reader faults: %ld operations, %ld faults injected\n", n, n);
}

INSTANTIATE_TEST_SUITE_P(Formats, ReaderFaultsEveryFormat, ::testing::Values(ZV_CLOBBER, ZV_EXTENT),
                         [](const auto& info) { return info.param ? "Extent" : "Classic"; });

TEST(ReaderFaults, VerboseMessageOfAnIoFailureCarriesTheSystemText) {
  TempDir dir;
  std::string path = dir.file("nospace.zv");
  CreateRecordFile(path);
  int id = -1;
  FaultEnv env(FaultEnv::Mode::kFail, 1, ENOSPC);
  SetEnvForTesting(&env);
  std::string said = CaptureStderr([&] {
    ScopedOptions verbose(ZV_VERBOSE);
    EXPECT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), ZV_EIO);
  });
  SetEnvForTesting(nullptr);
  EXPECT_EQ(said.rfind("zarvo: ", 0), 0u) << said;
  EXPECT_NE(said.find(std::strerror(ENOSPC)), std::string::npos) << said;
  EXPECT_NE(said.find(path), std::string::npos) << said;
}

}  // namespace
}  // namespace zvtest
