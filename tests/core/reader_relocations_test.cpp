// A reader that syncs while a writer in another process rewrites the file
// again and again, and commits headers between the rewrites as fast as it
// can: the reader must never call the healthy file damaged.  It follows the
// writer (ZV_NOERR), or says the file changed too fast to follow
// (ZV_EBUSY), and keeps a usable view either way.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <map>
#include <string>

#include "child_process.h"
#include "core_testing.h"
#include "env/env.h"
#include "paths_fixture.h"
#include "torn_read_env.h"

namespace zvtest {
namespace {

using zarvo::internal::SetEnvForTesting;

// A header read of a reader's sync meets the writer's write of that slot
// half done (its bytes garbled), once or every time; each time the writer
// may go on committing.  A torn read met once is read again; torn reads
// while the file keeps changing are "too fast to follow"; a file that reads
// unsound every time without changing is damaged.  The reader's view stays
// as it was whenever its sync fails.
TEST(ReaderRelocations, TornHeaderReadsAreReadAgain) {
  struct Case {
    const char* label;
    bool relocate;     // the writer rewrites the file before the sync
    int torn_reads;    // searches for the header whose reads tear (-1: all)
    bool keeps_going;  // the writer commits again at each torn read
    int expected;
  };
  const Case cases[] = {
      {"new file, torn once", true, 1, true, ZV_NOERR},
      {"same file, torn once", false, 1, true, ZV_NOERR},
      {"new file, torn while it changes", true, -1, true, ZV_EBUSY},
      {"same file, torn while it changes", false, -1, true, ZV_EBUSY},
      {"new file, unsound and unchanging", true, -1, false, ZV_ECORRUPT},
      {"same file, unsound and unchanging", false, -1, false, ZV_ECORRUPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string path = dir.file("torn.zv");
    MakeRecordFile(path, 4);
    int writer = -1, reader = -1;
    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &writer), ZV_NOERR);
    TornReadEnv env;
    SetEnvForTesting(&env);
    ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), ZV_NOERR);
    SetEnvForTesting(nullptr);
    // A relocated file holds one header; the same file gets a second one.
    if (c.relocate) {
      ASSERT_EQ(RelocateAdding(writer, "v1"), 0);
    } else {
      ASSERT_EQ(zvvarrename(writer, 0, "w0"), 0);
    }
    // A search for the header starts with the read at the file's start
    // that brings slot 0 along; every header read in the first torn_reads
    // searches tears.
    int torn = 0, commits = 0, searches = 0, last_torn_search = 0;
    bool armed = true;
    env.hook = [&](int file, uint64_t offset, unsigned char* data, size_t n) {
      if (!armed || (file == 1 && c.relocate)) return;
      if (offset == 0 && n > 64) ++searches;
      if (c.torn_reads >= 0 && searches > c.torn_reads) return;
      if (!TearHeaders(offset, data, n) || last_torn_search == searches) return;
      last_torn_search = searches;
      ++torn;
      if (c.keeps_going) {
        armed = false;  // the writer's own reads go straight to the disk anyway
        commits += zvvarrename(writer, 0, commits % 2 ? "w0" : "x0") == 0;
        armed = true;
      }
    };
    int status = zvsync(reader) == 0 ? ZV_NOERR : zverr;
    armed = false;
    EXPECT_EQ(status, c.expected) << zvstrerror(status) << " after " << torn << " torn reads";
    EXPECT_GE(torn, 1) << "no header read tore";
    int nvars = -1;
    long records = -1;
    EXPECT_EQ(zvinquire(reader, nullptr, &nvars, nullptr, nullptr), 0);
    EXPECT_EQ(zvdiminq(reader, 0, nullptr, &records), 0);
    EXPECT_EQ(records, 4);
    EXPECT_EQ(nvars, c.expected == ZV_NOERR && c.relocate ? 2 : 1);
    EXPECT_EQ(zvsync(reader), 0) << "no sync follows once the reads are whole";
    zvclose(reader);
    zvclose(writer);
  }
}

constexpr int kRelocations = 30;
constexpr int kCommitsBetween = 30;
constexpr int kTitleBytes = 256 << 10;

int RelocateAndCommitInALoop(const std::string& path, const Reporter& report) {
  int id = -1;
  if (zv__open(path.c_str(), ZV_WRITE, nullptr, &id) != ZV_NOERR) return 1;
  for (int i = 1; i <= kRelocations; ++i) {
    std::string name = "added" + std::to_string(i);
    if (RelocateAdding(id, name.c_str()) != 0) return 2;
    // Renames in data mode are commit points: each writes a header slot.
    for (int k = 0; k < kCommitsBetween; ++k)
      if (zvvarrename(id, 0, k % 2 ? "v0" : "u0") != 0) return 3;
    report.Report(i);
  }
  return zvclose(id) == 0 ? 0 : 4;
}

TEST(ReaderRelocations, AReaderNeverCallsAFileBeingRewrittenDamaged) {
  TempDir dir;
  const std::string path = dir.file("moving.zv");
  MakeRecordFile(path, 50);
  {
    // A header of many pages: a reader's read of a slot can meet the
    // writer's write of it half done.
    int id = -1;
    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), ZV_NOERR);
    ASSERT_EQ(zvredef(id), 0);
    const std::string title(kTitleBytes, 't');
    ASSERT_EQ(zvattput(id, -1, "title", ZV_CHAR, kTitleBytes, title.data()), 0);
    ASSERT_EQ(zvclose(id), 0);
  }
  int reader = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), ZV_NOERR);
  Child writer([&path](const Reporter& report) { return RelocateAndCommitInALoop(path, report); });
  ASSERT_TRUE(writer.started());
  std::map<int, int> statuses;
  int nvars_seen = 1;
  bool views_sound = true;
  while (writer.Running()) {
    int status = zvsync(reader) == 0 ? ZV_NOERR : zverr;
    ++statuses[status];
    int nvars = -1;
    long records = -1;
    views_sound = views_sound && zvinquire(reader, nullptr, &nvars, nullptr, nullptr) == 0 &&
                  zvdiminq(reader, 0, nullptr, &records) == 0 && records == 50 &&
                  nvars >= nvars_seen;
    nvars_seen = nvars;
  }
  EXPECT_EQ(writer.Wait(), 0) << "the writer failed";
  EXPECT_EQ(statuses[ZV_ECORRUPT], 0) << "a healthy file was reported damaged";
  for (const auto& entry : statuses)
    EXPECT_TRUE(entry.first == ZV_NOERR || entry.first == ZV_EBUSY || entry.first == ZV_ECORRUPT)
        << entry.second << " syncs failed with " << zvstrerror(entry.first);
  EXPECT_TRUE(views_sound) << "a sync left a view that is not a state of the file";
  ASSERT_EQ(zvsync(reader), 0);
  int nvars = -1;
  zvinquire(reader, nullptr, &nvars, nullptr, nullptr);
  EXPECT_EQ(nvars, 1 + kRelocations) << "the reader did not catch up with the writer";
  std::printf("reader syncs: %d followed, %d too fast to follow, %d called damaged\n",
              statuses[ZV_NOERR], statuses[ZV_EBUSY], statuses[ZV_ECORRUPT]);
  zvclose(reader);
}

}  // namespace
}  // namespace zvtest
