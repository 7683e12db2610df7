// Round trips through real files: every type in every place, in both
// formats, read back by a new handle, by a forked child and by a freshly
// executed process; then the calls that change a schema (renames, deletes,
// redefinitions, abort), fill values, the long transfers and the ids.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include "core_testing.h"
#include "roundtrip_fixture.h"

namespace zvtest {
namespace {

// Run as a freshly executed copy of this program (see ExecVerifier): check
// the file named in the environment and leave before any test runs.
const bool kVerifierMode = [] {
  // This runs while the program's globals are initialised, before main, so a re-executed copy
  // never reaches the test runner. With the path variable unset it returns false and the program
  // goes on as usual.
  const char* path = std::getenv("ZARVO_ROUNDTRIP_VERIFY");
  if (!path) return false;
  // ExecVerifier sets both variables together. The format is read only once the path is known to
  // be there, because atoi must not be given a null pointer.
  std::string err = VerifyEveryType(path, std::atoi(std::getenv("ZARVO_ROUNDTRIP_FORMAT")));
  if (!err.empty()) std::fprintf(stderr, "verifier: %s\n", err.c_str());
  std::exit(err.empty() ? 0 : 1);
}();

// Checks the file from a process that inherits no memory of the writer. The child sets the two
// variables for itself and replaces its image with this same program, whose kVerifierMode
// initializer does the check; the child's exit status is the result. Setting them inside the child
// keeps the parent's environment unchanged.
int ExecVerifier(const std::string& path, int format) {
  return RunInChild([&] {
    setenv("ZARVO_ROUNDTRIP_VERIFY", path.c_str(), 1);
    setenv("ZARVO_ROUNDTRIP_FORMAT", std::to_string(format).c_str(), 1);
    // Only a program name is passed, no test flags. execl returns only when it fails, so 127 tells
    // a failed start from the verifier's own 0 and 1.
    execl("/proc/self/exe", "roundtrip-verifier", static_cast<char*>(nullptr));
    return 127;
  });
}

// The parameter is the flag given at creation; the test derives the expected format code from it.
class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, EveryTypeSurvivesReopenInThisAndOtherProcesses) {
  ASSERT_FALSE(kVerifierMode);
  TempDir dir;
  std::string path = dir.file("every.zv");
  // ZV_CLOBBER names no format, so it falls through to compact, the default.
  const int format = GetParam() == ZV_EXTENT  ? ZV_FORMAT_EXTENT
                     : GetParam() == ZV_LARGE ? ZV_FORMAT_LARGE
                                              : ZV_FORMAT_COMPACT;
  ASSERT_EQ(WriteEveryType(path, GetParam()), "");
  EXPECT_EQ(VerifyEveryType(path, format), "");
  // A child hands back only a status, not the message. The same check in this process, just above,
  // is the one that prints what differs.
  EXPECT_EQ(RunInChild([&] { return VerifyEveryType(path, format).empty() ? 0 : 1; }), 0);
  EXPECT_EQ(ExecVerifier(path, format), 0);

  // Reopened for writing and closed untouched, the file still holds the same.
  int id = -1;
  // ZV_LARGE is passed whatever format the file has. The check after the close expects the
  // original format, so the flag must not convert an existing file.
  ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE | ZV_LARGE, nullptr, &id), 0);
  ASSERT_EQ(zvclose(id), 0);
  EXPECT_EQ(VerifyEveryType(path, format), "");
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, RoundTrip, ::testing::Values(ZV_CLOBBER, ZV_LARGE, ZV_EXTENT),
                         [](const auto& info) {
                           // Extent has to be tested first: its flag is nonzero too and would
                           // otherwise be named "Large". "Compact" is left for ZV_CLOBBER, which
                           // is zero.
                           return info.param == ZV_EXTENT ? "Extent"
                                  : info.param            ? "Large"
                                                          : "Compact";
                         });

// Closes the file when a failed ASSERT leaves the test early. A test that closes or aborts by hand
// must then set id back to -1, or the destructor would close a stale id.
struct Handle {
  int id = -1;
  ~Handle() {
    if (id >= 0) zvclose(id);
  }
};

// Asks for attribute 0, 1, 2 and so on until the call fails, so the result shows both the order
// and the count. Each name is followed by a comma, the last one too: "b,c,".
std::string AttNames(int id, int var) {
  std::string out;
  char name[ZV_MAX_NAME + 1];
  for (int i = 0; zvattname(id, var, i, name) == 0; ++i) out += std::string(name) + ",";
  return out;
}

TEST(RoundTripCalls, RenamesDeletesAndAttributeOrderSurviveReopen) {
  TempDir dir;
  std::string path = dir.file("names.zv");
  Handle f;
  ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &f.id), 0);
  ASSERT_EQ(zvdimdef(f.id, "x", 2), 0);
  int x = 0;
  ASSERT_EQ(zvvardef(f.id, "v", ZV_SHORT, 1, &x), 0);
  for (const char* a : {"a", "b", "c", "d"}) ASSERT_EQ(zvattput(f.id, 0, a, ZV_CHAR, 1, a), 0);
  // The rewrite also turns "b" from a char into an int; the type is checked again after the
  // reopen.
  ASSERT_EQ(zvattput(f.id, 0, "b", ZV_INT, 1, &x), 0);  // rewrite keeps the place
  // "b", "c" and "d" move from numbers 1, 2, 3 to 0, 1, 2.
  ASSERT_EQ(zvattdel(f.id, 0, "a"), 0);                 // renumbers the rest
  ASSERT_EQ(zvattrename(f.id, 0, "c", "c_renamed_longer"), 0);
  ASSERT_EQ(AttNames(f.id, 0), "b,c_renamed_longer,d,");
  ASSERT_EQ(zvdimrename(f.id, 0, "x_longer"), 0);
  ASSERT_EQ(zvvarrename(f.id, 0, "v_longer"), 0);
  ASSERT_EQ(zvendef(f.id), 0);
  // In data mode a rename may shorten or keep the length; it is a commit point.
  ASSERT_EQ(zvvarrename(f.id, 0, "w"), 0);
  // "x_longer" and "y_longer" both have 8 characters, so this is the equal-length case; "v_longer"
  // to "w" above is the shortening one.
  ASSERT_EQ(zvdimrename(f.id, 0, "y_longer"), 0);
  ASSERT_EQ(zvattrename(f.id, 0, "d", "e"), 0);
  // The old name must stop resolving at once in this handle, not only after a reopen.
  EXPECT_EQ(zvvarid(f.id, "v_longer"), -1);
  EXPECT_EQ(zvvarid(f.id, "w"), 0);
  ASSERT_EQ(zvclose(f.id), 0);
  f.id = -1;

  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &f.id), 0);
  EXPECT_EQ(AttNames(f.id, 0), "b,c_renamed_longer,e,");
  int type = 0, count = 0;
  ASSERT_EQ(zvattinq(f.id, 0, "b", &type, &count), 0);
  EXPECT_EQ(type, ZV_INT);
  EXPECT_EQ(zvdimid(f.id, "y_longer"), 0);
  EXPECT_EQ(zvdimid(f.id, "x_longer"), -1);
  EXPECT_EQ(zvvarid(f.id, "w"), 0);
  char name[ZV_MAX_NAME + 1];
  int nd = -1;
  ASSERT_EQ(zvvarinq(f.id, 0, name, nullptr, &nd, nullptr, nullptr), 0);  // outputs optional
  EXPECT_EQ(nd, 1);
}

TEST(RoundTripCalls, AbortDropsDefinitionsSinceRedefAndRemovesAnUnendedFile) {
  TempDir dir;
  std::string unended = dir.file("unended.zv");
  Handle f;
  ASSERT_EQ(zv__create(unended.c_str(), ZV_CLOBBER, 0, nullptr, &f.id), 0);
  ASSERT_EQ(zvdimdef(f.id, "x", 2), 0);
  // zvendef was never called, so there is no earlier schema to go back to and the file itself
  // goes.
  ASSERT_EQ(zvabort(f.id), 0);
  EXPECT_FALSE(PathExists(unended));
  EXPECT_EQ(zvclose(f.id), -1) << "a stale id is a bad id";
  EXPECT_EQ(zverr, ZV_EBADID);
  f.id = -1;

  std::string path = dir.file("kept.zv");
  ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &f.id), 0);
  ASSERT_EQ(zvdimdef(f.id, "t", ZV_UNLIMITED), 0);
  int t = 0;
  ASSERT_EQ(zvvardef(f.id, "r", ZV_INT, 1, &t), 0);
  ASSERT_EQ(zvendef(f.id), 0);
  long start = 0, count = 3;
  int values[3] = {7, 8, 9};
  ASSERT_EQ(zvvarput(f.id, 0, &start, &count, values), 0);
  ASSERT_EQ(zvredef(f.id), 0);  // commits the three records
  // "t" and "r" already hold id 0, so the new dimension and the new variable each get id 1 in
  // their own numbering.
  ASSERT_EQ(zvdimdef(f.id, "gone", 5), 1);
  ASSERT_EQ(zvvardef(f.id, "gone_too", ZV_BYTE, 1, &t), 1);
  ASSERT_EQ(zvattput(f.id, -1, "gone", ZV_CHAR, 1, "g"), 0);
  // This time the file has been through zvendef, so it stays; only what was defined after zvredef
  // is dropped.
  ASSERT_EQ(zvabort(f.id), 0);
  f.id = -1;

  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &f.id), 0);
  // The data bytes are 7, 8 and 9 as 4-byte little-endian integers.
  EXPECT_EQ(DumpFile(f.id, true),
            "file dims=1 vars=1 gatts=0 rec=0 fmt=1\ndim 0 t 3\nvar 0 r type=4 dims=0,\n"
            "  data:070000000800000009000000\n");
}

TEST(RoundTripCalls, FillValuesFollowTheModeInForce) {
  TempDir dir;
  std::string path = dir.file("fill.zv");
  Handle f;
  ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &f.id), 0);
  ASSERT_EQ(zvdimdef(f.id, "t", ZV_UNLIMITED), 0);
  ASSERT_EQ(zvdimdef(f.id, "x", 2), 1);
  // Record variables use both entries, {t, x}; fixed ones start at &dims[1] and so have x alone.
  int dims[2] = {0, 1};
  for (int type = ZV_BYTE; type <= ZV_DOUBLE; ++type) {
    // Each type takes two ids, even for fixed and odd for record: type 1 gets 0 and 1, type 6 gets
    // 10 and 11. Variable 11 is therefore the record double.
    ASSERT_EQ(zvvardef(f.id, VarName("fixed", type).c_str(), type, 1, &dims[1]), (type - 1) * 2);
    ASSERT_EQ(zvvardef(f.id, VarName("rec", type).c_str(), type, 2, dims), (type - 1) * 2 + 1);
  }
  ASSERT_EQ(zvendef(f.id), 0);
  // One value at record 2, x 0. In the 3 by 2 array read back later this is value 2 * 2 + 0 = 4,
  // the one the check skips.
  long start[2] = {2, 0}, count[2] = {1, 1};
  double some[2] = {1.0, 2.0};
  ASSERT_EQ(zvvarput(f.id, 11, start, count, some), 0);  // adds records 0..2, all filled
  ASSERT_EQ(zvclose(f.id), 0);
  f.id = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &f.id), 0);
  ASSERT_EQ(zvredef(f.id), 0);
  ASSERT_EQ(zvvardef(f.id, "late", ZV_SHORT, 2, dims), 12);  // reads fill in existing records
  ASSERT_EQ(zvendef(f.id), 0);
  for (int var = 0; var < 13; ++var) {
    int type = 0, nd = 0;
    ASSERT_EQ(zvvarinq(f.id, var, nullptr, &type, &nd, nullptr, nullptr), 0);
    // A fixed variable has one dimension, so only the first entry counts for it: 2 values. A
    // record variable reads 3 records of 2.
    long s[2] = {0, 0}, n[2] = {nd == 2 ? 3 : 2, 2};
    // Large enough for the biggest read, 6 doubles or 48 bytes.
    std::vector<unsigned char> got(64);
    ASSERT_EQ(zvvarget(f.id, var, s, n, got.data()), 0);
    std::vector<unsigned char> fill = FillBytes(type);
    long values = nd == 2 ? 6 : 2;
    for (long i = 0; i < values; ++i) {
      if (var == 11 && i == 4) continue;  // the one value written
      EXPECT_EQ(std::memcmp(&got[static_cast<size_t>(i) * fill.size()], fill.data(), fill.size()),
                0)
          << "variable " << var << " value " << i;
    }
  }
  // zvsetfill returns the mode that was in force before the call, so each result shows what the
  // previous call set.
  EXPECT_EQ(zvsetfill(f.id, ZV_NOFILL), ZV_FILL);
  EXPECT_EQ(zvsetfill(f.id, ZV_FILL), ZV_NOFILL);
  EXPECT_EQ(zvsetfill(f.id, ZV_NOFILL), ZV_FILL);
  ASSERT_EQ(zvclose(f.id), 0);
  f.id = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &f.id), 0);
  EXPECT_EQ(zvsetfill(f.id, ZV_NOFILL), ZV_FILL) << "fill mode belongs to the handle";
}

TEST(RoundTripCalls, LongTransfersWidenAndNarrowExactly) {
  TempDir dir;
  std::string path = dir.file("long.zv");
  Handle f;
  ASSERT_EQ(zv__create(path.c_str(), ZV_LARGE, 0, nullptr, &f.id), 0);
  ASSERT_EQ(zvdimdef(f.id, "x", 4), 0);
  int x = 0;
  ASSERT_EQ(zvvardef(f.id, "i", ZV_INT, 1, &x), 0);
  // The ends of the 32-bit range and -1 show whether the sign survives widening to long. The same
  // array serves as attribute and as variable data.
  long att[4] = {INT32_MIN, -1, 0, INT32_MAX};
  ASSERT_EQ(zvattputlong(f.id, 0, "range", 4, att), 0);
  ASSERT_EQ(zvendef(f.id), 0);
  long start = 0, count = 4;
  ASSERT_EQ(zvvarputlong(f.id, 0, &start, &count, att), 0);
  ASSERT_EQ(zvclose(f.id), 0);
  f.id = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &f.id), 0);
  long wide[4] = {};
  int narrow[4] = {};
  ASSERT_EQ(zvvargetlong(f.id, 0, &start, &count, wide), 0);
  ASSERT_EQ(zvvarget(f.id, 0, &start, &count, narrow), 0);
  ASSERT_EQ(zvattget(f.id, 0, "range", narrow), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(wide[i], att[i]);
    EXPECT_EQ(narrow[i], att[i]);
  }
}

TEST(RoundTripCalls, HintReserveAndIdsNeverReused) {
  TempDir dir;
  std::string path = dir.file("reserve.zv");
  unsigned hint = 12345;
  Handle f;
  // 65536 is the header space to reserve. The hint is passed by address and must be nonzero on
  // return.
  ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 65536, &hint, &f.id), 0);
  EXPECT_GT(hint, 0u);
  ASSERT_EQ(zvdimdef(f.id, "x", 8), 0);
  int x = 0;
  ASSERT_EQ(zvvardef(f.id, "v", ZV_DOUBLE, 1, &x), 0);
  ASSERT_EQ(zvendef(f.id), 0);
  double v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  long start = 0, count = 8;
  ASSERT_EQ(zvvarput(f.id, 0, &start, &count, v), 0);
  ASSERT_EQ(zvsync(f.id), 0);
  struct stat before, after;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  // Attributes that fit the reserved header space move no data.
  ASSERT_EQ(zvredef(f.id), 0);
  // Ten attributes of 2000 bytes make 20000 bytes of text, well within the 65536 reserved.
  std::string text(2000, 't');
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(zvattput(f.id, -1, ("note" + std::to_string(i)).c_str(), ZV_CHAR,
                       static_cast<int>(text.size()), text.data()),
              0);
  ASSERT_EQ(zvendef(f.id), 0);
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // An unchanged inode means the file was updated in place, not replaced by a new one.
  EXPECT_EQ(before.st_ino, after.st_ino) << "the file was rewritten despite its reserve";
  ASSERT_EQ(zvclose(f.id), 0);

  // The file is closed, but its number is kept to compare with the next id.
  int last = f.id;
  for (int i = 0; i < 20; ++i) {
    int id = -1;
    unsigned asked = 4096;
    ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, &asked, &id), 0);
    EXPECT_GT(asked, 0u);
    EXPECT_NE(id, last) << "ids are never reused";
    last = id;
    ASSERT_EQ(zvclose(id), 0);
  }
  f.id = -1;
  // Many handles at once, each its own.
  std::vector<int> ids(40, -1);
  for (int& id : ids) ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  for (size_t i = 0; i < ids.size(); ++i) {
    // Zeroed anew for each handle, so the 8.0 must come from that handle's own read.
    double got[8] = {};
    ASSERT_EQ(zvvarget(ids[i], 0, &start, &count, got), 0);
    EXPECT_EQ(got[7], 8.0);
  }
  for (int id : ids) EXPECT_EQ(zvclose(id), 0);
}

TEST(RoundTripCalls, AnIdClosedRightAfterItsLastUseIsBadOnEveryThread) {
  TempDir dir;
  std::string path = dir.file("closed.zv");
  Handle f;
  ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &f.id), 0);
  // Closing straight after creation leaves an empty file that can be opened, which is all this
  // test needs.
  ASSERT_EQ(zvclose(f.id), 0);
  f.id = -1;
  int id = -1, other = -1, ndims = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &other), 0);
  // Another thread uses the id, the id is closed here, the thread asks again.
  std::atomic<int> step{0};
  // The first and second results start at the opposite of what is expected, so a call that never
  // ran cannot pass.
  int thread_before = -1, thread_after = 0, thread_error = 0;
  std::thread user([&] {
    thread_before = zvinquire(id, &ndims, nullptr, nullptr, nullptr);
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    thread_after = zvinquire(id, &ndims, nullptr, nullptr, nullptr);
    // zverr is kept per thread, so the status has to be copied out here; the main thread could not
    // read it after the join.
    thread_error = zverr;
  });
  while (step.load() != 1) std::this_thread::yield();
  // Both threads have now used this id, so neither may go on finding the file from its earlier
  // lookup once it is closed.
  ASSERT_EQ(zvinquire(id, &ndims, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(zvclose(id), 0);
  // Set only after zvclose has returned, so the other thread's second inquiry surely comes after
  // the close.
  step = 2;
  user.join();
  EXPECT_EQ(thread_before, 0);
  EXPECT_EQ(thread_after, -1) << "another thread still found the closed file";
  EXPECT_EQ(thread_error, ZV_EBADID);
  EXPECT_EQ(zvinquire(id, &ndims, nullptr, nullptr, nullptr), -1) << "found after its close";
  EXPECT_EQ(zverr, ZV_EBADID);
  // Closing one file leaves the others found.
  EXPECT_EQ(zvinquire(other, &ndims, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(zvclose(other), 0);
}

TEST(RoundTripCalls, TypeLengthsAndCombinedCreateFlags) {
  // Indexed by type code. Codes 1 to 11 are types; 0 and 12 lie just outside and give -1.
  const int lengths[] = {-1, 1, 1, 2, 4, 4, 8, 1, 2, 4, 8, 8, -1};
  for (int type = 0; type <= 12; ++type) EXPECT_EQ(zvtypelen(type), lengths[type]) << type;
  EXPECT_EQ(zvtypelen(-1), -1);
  TempDir dir;
  std::string path = dir.file("flags.zv");
  Handle f;
  // ZV_NOCLOBBER can succeed because the temporary directory holds no file of this name yet.
  ASSERT_EQ(zv__create(path.c_str(), ZV_NOCLOBBER | ZV_LARGE, 0, nullptr, &f.id), 0);
  ASSERT_EQ(zvclose(f.id), 0);  // ends define mode: a valid, empty file
  f.id = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE | ZV_LARGE, nullptr, &f.id), 0);
  // The starting values differ from the expected ones, so the inquiry must really store its
  // results: untouched counts would add up to -3, and recdim would stay 7.
  int format = 0, ndims = -1, nvars = -1, ngatts = -1, recdim = 7;
  ASSERT_EQ(zv_inq_format(f.id, &format), 0);
  EXPECT_EQ(format, ZV_FORMAT_LARGE);
  ASSERT_EQ(zvinquire(f.id, &ndims, &nvars, &ngatts, &recdim), 0);
  EXPECT_EQ(ndims + nvars + ngatts, 0);
  EXPECT_EQ(recdim, -1) << "no record dimension";
}

}  // namespace
}  // namespace zvtest
