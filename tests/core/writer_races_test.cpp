// Writers racing each other and readers, and writers killed in the middle of
// their first zvendef: an I/O environment that runs a hook before chosen
// operations puts the other party's work (or the kill) exactly there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zarvo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "env/env.h"
#include "forwarding_env.h"
#include "temp_dir.h"

namespace {

using zarvo::internal::Env;
using zarvo::internal::EnvFile;
using zarvo::internal::SetEnvForTesting;

// The hook sees each operation ("write", "truncate", "sync", "lock") on a
// file before it is made and answers 0 to let it go ahead or an errno value
// to fail it.
using Hook = std::function<int(const std::string& op)>;

class HookFile final : public zvtest::ForwardingFile {
 public:
  HookFile(std::unique_ptr<EnvFile> file, const Hook& hook)
      : ForwardingFile(std::move(file)), hook_(hook) {}
  int Write(uint64_t offset, const void* data, size_t n) override {
    int err = hook_("write");
    return err ? err : real()->Write(offset, data, n);
  }
  int Sync() override {
    int err = hook_("sync");
    return err ? err : real()->Sync();
  }
  int Truncate(uint64_t size) override {
    int err = hook_("truncate");
    return err ? err : real()->Truncate(size);
  }
  int LockExclusive() override {
    int err = hook_("lock");
    return err ? err : real()->LockExclusive();
  }

 private:
  const Hook& hook_;
};

class HookEnv final : public zvtest::ForwardingEnv {
 public:
  Hook hook = [](const std::string&) { return 0; };

 protected:
  std::unique_ptr<EnvFile> WrapFile(std::unique_ptr<EnvFile> file) override {
    return std::make_unique<HookFile>(std::move(file), hook);
  }
};

// Puts the POSIX environment back however a test ends.
struct EnvScope {
  explicit EnvScope(Env* env) { SetEnvForTesting(env); }
  ~EnvScope() { SetEnvForTesting(nullptr); }
};

int records_of(const std::string& path, std::vector<int>* values) {
  int id;
  if (zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) != ZV_NOERR) return -1;
  long n = -1;
  zvdiminq(id, 0, nullptr, &n);
  values->assign(static_cast<size_t>(n > 0 ? n : 0), 0);
  long start = 0;
  if (n > 0) zvvarget(id, 0, &start, &n, values->data());
  zvclose(id);
  return static_cast<int>(n);
}

// Creates PATH with a record dimension t, a record variable a(t) and one
// record (7), and leaves it open for writing in data mode.
void create_with_one_record(const std::string& path, int* id) {
  ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, id), ZV_NOERR);
  int t = zvdimdef(*id, "t", ZV_UNLIMITED);
  ASSERT_EQ(zvvardef(*id, "a", ZV_INT, 1, &t), 0);
  ASSERT_EQ(zvendef(*id), 0);
  long start = 0, one = 1;
  int seven = 7;
  ASSERT_EQ(zvvarput(*id, 0, &start, &one, &seven), 0);
}

// A second writer opens the path; before it takes the lock, the first
// writer relocates the file (a new record variable once records exist) and
// closes.  The second writer must end up writing the file the path names.
TEST(WriterRaces, RelocationBetweenOpenAndLockIsFollowed) {
  TempDir dir;
  const std::string path = dir.file("race.zv");
  int first;
  ASSERT_NO_FATAL_FAILURE(create_with_one_record(path, &first));
  int t = 0;

  HookEnv env;
  bool relocated = false;
  env.hook = [&](const std::string& op) {
    if (op == "lock" && !relocated) {
      relocated = true;
      SetEnvForTesting(nullptr);  // the first writer's new file goes straight to POSIX
      EXPECT_EQ(zvredef(first), 0);
      EXPECT_EQ(zvvardef(first, "b", ZV_INT, 1, &t), 1);
      EXPECT_EQ(zvendef(first), 0);
      EXPECT_EQ(zvclose(first), 0);
    }
    return 0;
  };
  int second;
  {
    EnvScope scope(&env);
    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &second), ZV_NOERR);
  }
  ASSERT_TRUE(relocated);
  long at = 1, one = 1;
  int ninety_nine = 99;
  ASSERT_EQ(zvvarput(second, 0, &at, &one, &ninety_nine), 0);
  ASSERT_EQ(zvclose(second), 0);

  std::vector<int> values;
  ASSERT_EQ(records_of(path, &values), 2) << "the second writer's record went to a lost file";
  EXPECT_EQ(values, (std::vector<int>{7, 99}));
}

// A create over the path of a file whose reader is open, in place (the same
// file) and with another slot size: the reader's sync must take up the new
// prologue, not read the new header's data at the old places.
TEST(WriterRaces, ReaderSyncTakesUpAFileRecreatedInPlace) {
  TempDir dir;
  const std::string path = dir.file("recreated.zv");
  auto write = [&](size_t reserve, int base) {
    int id;
    ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, reserve, nullptr, &id), ZV_NOERR);
    int x = zvdimdef(id, "x", 8);
    ASSERT_EQ(zvvardef(id, "v", ZV_INT, 1, &x), 0);
    ASSERT_EQ(zvendef(id), 0);
    std::vector<int> values(8);
    for (int i = 0; i < 8; ++i) values[static_cast<size_t>(i)] = base + i;
    long start = 0, count = 8;
    ASSERT_EQ(zvvarput(id, 0, &start, &count, values.data()), 0);
    ASSERT_EQ(zvclose(id), 0);
  };
  write(65536, 100);
  int reader;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), ZV_NOERR);
  write(4096, 500);
  ASSERT_EQ(zvsync(reader), 0);
  std::vector<int> got(8, -1);
  long start = 0, count = 8;
  ASSERT_EQ(zvvarget(reader, 0, &start, &count, got.data()), 0);
  EXPECT_EQ(got, (std::vector<int>{500, 501, 502, 503, 504, 505, 506, 507}));
  zvclose(reader);
}

// The first zvendef of a new file whose header outgrows the reserved slots
// rewrites the file with larger ones and fills a large variable.  Killed
// before any of its writes, cuts or syncs, the file must still open: as the
// empty file it was, or with the whole new schema.
TEST(WriterRaces, KilledFirstEndefLeavesAnOpenableFile) {
  TempDir dir;
  const std::string path = dir.file("fresh.zv");
  int kills = 0;
  for (int kill_at = 1;; ++kill_at) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HookEnv env;
      int seen = 0;
      bool armed = false;
      env.hook = [&](const std::string& op) {
        if (armed && op != "lock" && ++seen == kill_at) _exit(42);
        return 0;
      };
      SetEnvForTesting(&env);
      int id;
      if (zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id) != ZV_NOERR) _exit(1);
      int x = zvdimdef(id, "x", 300000);
      if (zvvardef(id, "v", ZV_INT, 1, &x) != 0) _exit(1);
      const std::string title(20000, 't');
      if (zvattput(id, -1, "title", ZV_CHAR, static_cast<int>(title.size()), title.data()) != 0)
        _exit(1);
      armed = true;  // from here on: the first zvendef
      _exit(zvendef(id) == 0 && zvclose(id) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    ASSERT_NE(code, 1) << "the child failed without being killed (kill point " << kill_at << ")";
    int id;
    ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), ZV_NOERR)
        << "killed at operation " << kill_at << " of the first zvendef";
    int nvars = -1;
    zvinquire(id, nullptr, &nvars, nullptr, nullptr);
    EXPECT_TRUE(nvars == 0 || nvars == 1);
    if (code == 0) {
      EXPECT_EQ(nvars, 1);
    }
    zvclose(id);
    if (code == 0) break;
    ++kills;
  }
  EXPECT_GE(kills, 3) << "the rewrite should take several operations";
}

// A create over an existing file that fails before the old content is cut
// must leave the old file as it was.
TEST(WriterRaces, RefusedCreateKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("old.zv");
  int id;
  ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id), ZV_NOERR);
  int x = zvdimdef(id, "x", 4);
  ASSERT_EQ(zvvardef(id, "v", ZV_INT, 1, &x), 0);
  ASSERT_EQ(zvendef(id), 0);
  const int values[4] = {1, 2, 3, 4};
  long start = 0, count = 4;
  ASSERT_EQ(zvvarput(id, 0, &start, &count, values), 0);
  ASSERT_EQ(zvclose(id), 0);

  HookEnv env;
  env.hook = [](const std::string& op) { return op == "truncate" ? EIO : 0; };
  {
    EnvScope scope(&env);
    int again;
    EXPECT_EQ(zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &again), ZV_EIO);
  }
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), ZV_NOERR) << "the old file is gone";
  int back_values[4] = {0, 0, 0, 0};
  ASSERT_EQ(zvvarget(id, 0, &start, &count, back_values), 0);
  EXPECT_EQ(std::vector<int>(back_values, back_values + 4), (std::vector<int>{1, 2, 3, 4}));
  zvclose(id);
}

// A redefinition that rewrites the file into a new one keeps the original's
// permissions: a file its owner made private stays private.
TEST(WriterRaces, RelocationKeepsThePermissions) {
  TempDir dir;
  const std::string path = dir.file("private.zv");
  int id;
  ASSERT_NO_FATAL_FAILURE(create_with_one_record(path, &id));
  ASSERT_EQ(zvclose(id), 0);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), ZV_NOERR);
  ASSERT_EQ(zvredef(id), 0);
  const int t = 0;
  ASSERT_EQ(zvvardef(id, "b", ZV_INT, 1, &t), 1);  // new record layout: rewritten
  ASSERT_EQ(zvendef(id), 0);
  ASSERT_EQ(zvclose(id), 0);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  ASSERT_NE(after.st_ino, before.st_ino) << "the redefinition did not rewrite the file";
  EXPECT_EQ(after.st_mode & 07777, 0600u);
}

}  // namespace
