// Lengths a file states that are far larger than what it holds, and records
// larger than memory should hold: opening, a reader's sync and rewriting the
// records must neither allocate what the file claims nor let an exception out
// of the C interface.  Each check runs in a child whose memory is bounded
// (see memory_bound.h), with files made sparse so that they cost no disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "blind_env.h"
#include "core_testing.h"
#include "env/env.h"
#include "format_probe.h"
#include "memory_bound.h"

ZARVO_TEST_ALLOCATION_CAP

namespace zvtest {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kMiB = uint64_t{1} << 20;

// A child's exit code for a status: its magnitude (statuses are -1..-30).
int Code(int status) { return status < 0 ? -status : status == 0 ? 0 : 99; }

struct Handle {
  int id = -1;
  ~Handle() {
    if (id >= 0) zvclose(id);
  }
};

std::string SmallFile(const TempDir& dir, int flags) {
  std::string path = dir.file(flags ? "small-large.zv" : "small-compact.zv");
  Handle f;
  EXPECT_EQ(zv__create(path.c_str(), flags, 0, nullptr, &f.id), 0);
  EXPECT_EQ(zvdimdef(f.id, "x", 4), 0);
  int dim = 0;
  EXPECT_EQ(zvvardef(f.id, "v", ZV_INT, 1, &dim), 0);
  return path;
}

// A few KiB of real data: the prologue states slots of slot_size bytes and
// both slots a header of `claimed` bytes (the small file's header, then
// nothing); the file's apparent size covers both slots.
bool WriteSparseClaim(const std::string& path, const std::vector<unsigned char>& small,
                      uint64_t slot_size, uint64_t claimed) {
  std::vector<unsigned char> prologue(small.begin(), small.begin() + kPrologueBytes);
  PutLE(prologue, 16, slot_size, 8);
  PutLE(prologue, 24, Crc32c(prologue.data(), 24), 4);
  auto slot = HeaderSlots(small).front();
  std::vector<unsigned char> header(small.begin() + static_cast<long>(slot.first),
                                    small.begin() + static_cast<long>(slot.second));
  PutLE(header, 8, claimed, 8);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok =
      ::pwrite(fd, prologue.data(), prologue.size(), 0) == static_cast<ssize_t>(prologue.size());
  for (uint64_t i = 0; i < 2 && ok; ++i) {
    PutLE(header, 16, i + 1, 8);  // generations 1 and 2
    off_t at = static_cast<off_t>(kPrologueBytes + i * slot_size);
    ok = ::pwrite(fd, header.data(), header.size(), at) == static_cast<ssize_t>(header.size());
  }
  ok = ok && ::ftruncate(fd, static_cast<off_t>(kPrologueBytes + 2 * slot_size + 4096)) == 0;
  return ::close(fd) == 0 && ok;
}

struct Claim {
  const char* what;
  uint64_t slot_size;
  uint64_t claimed;
};

const Claim kClaims[] = {
    {"40 GiB in slots of 64 GiB", 64 * kGiB, 40 * kGiB},
    {"4 GiB in slots of 4 GiB", 4 * kGiB, 4 * kGiB},
    {"the largest slot, filled", uint64_t{1} << 40, uint64_t{1} << 40},
};

// Open and a reader's sync, on a file that claims a header sparse space
// makes up: damage, found without the memory the claim asks for.
TEST(HugeLengths, SparseClaimOfAHugeHeaderIsDamage) {
  ScopedOptions quiet(0);
  TempDir dir;
  for (int flags : {ZV_CLOBBER, ZV_LARGE}) {
    std::vector<unsigned char> small = ReadFileBytes(SmallFile(dir, flags));
    ASSERT_FALSE(HeaderSlots(small).empty());
    for (const Claim& c : kClaims) {
      std::string hostile = dir.file("hostile.zv");
      ASSERT_TRUE(WriteSparseClaim(hostile, small, c.slot_size, c.claimed)) << c.what;
      int opened = RunWithMemoryBound(256 * kMiB, [&] {
        int id = -1;
        return Code(zv__open(hostile.c_str(), ZV_NOWRITE, nullptr, &id));
      });
      EXPECT_EQ(opened, Code(ZV_ECORRUPT)) << c.what << ", flags " << flags;

      // A reader whose file is replaced by the hostile one.
      std::string path = dir.file("replaced.zv");
      ASSERT_TRUE(WriteFileBytes(path, small));
      Handle reader;
      ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader.id), 0);
      ASSERT_EQ(::rename(hostile.c_str(), path.c_str()), 0);
      int synced =
          RunWithMemoryBound(256 * kMiB, [&] { return zvsync(reader.id) == -1 ? Code(zverr) : 0; });
      EXPECT_EQ(synced, Code(ZV_ECORRUPT)) << c.what << ", flags " << flags;
    }
  }
}

// Where the filesystem cannot tell holes from data, the claimed header is
// checked piece by piece before it is held whole.
TEST(HugeLengths, BlindFilesystemChecksAClaimInPieces) {
  ScopedOptions quiet(0);
  TempDir dir;
  std::vector<unsigned char> small = ReadFileBytes(SmallFile(dir, ZV_LARGE));
  std::string hostile = dir.file("hostile.zv");
  ASSERT_TRUE(WriteSparseClaim(hostile, small, 256 * kMiB, 256 * kMiB));
  BlindEnv blind;
  zarvo::internal::SetEnvForTesting(&blind);
  int opened = RunWithMemoryBound(64 * kMiB, [&] {
    int id = -1;
    return Code(zv__open(hostile.c_str(), ZV_NOWRITE, nullptr, &id));
  });
  zarvo::internal::SetEnvForTesting(nullptr);
  EXPECT_EQ(opened, Code(ZV_ECORRUPT));
}

#ifndef ZARVO_TEST_BOUND_BY_HEAP
// A sound header larger than the memory there is: the open fails with
// ZV_ENOMEM, reported like any failure, instead of an exception ending the
// program.
TEST(HugeLengths, HeaderLargerThanMemoryIsOutOfMemory) {
  TempDir dir;
  std::string path = dir.file("big-header.zv");
  {
    Handle f;
    ASSERT_EQ(zv__create(path.c_str(), ZV_LARGE, 0, nullptr, &f.id), 0);
    std::vector<double> values(12 << 20, 0.5);  // 96 MiB
    ASSERT_EQ(zvattput(f.id, -1, "bulk", ZV_DOUBLE, static_cast<int>(values.size()), values.data()),
              0);
  }
  int code = RunWithMemoryBound(48 * kMiB, [&] {
    int id = -1;
    std::string said = CaptureStderr([&] {
      ScopedOptions verbose(ZV_VERBOSE);
      zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id);
    });
    if (said.find("zarvo: zvopen: out of memory") == std::string::npos) return 98;
    return Code(zverr);
  });
  EXPECT_EQ(code, Code(ZV_ENOMEM));
}
#endif

}  // namespace
}  // namespace zvtest
