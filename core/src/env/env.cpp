// The process-wide choice of env: POSIX unless a test put another in front.
#include "env/env.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace zarvo {
namespace internal {
namespace {
std::atomic<Env*> g_test_env{nullptr};
}  // namespace

int EnvFile::ReadPieces(const ReadPiece* pieces, int count) {
  for (int i = 0; i < count; ++i) {
    size_t got = 0;
    int err = Read(pieces[i].offset, pieces[i].data, pieces[i].n, &got);
    if (err != 0) return err;
    // A short read means the end of the file, so the rest is zeroed: 10 bytes got of 32 leave 22
    // zeros.
    if (got < pieces[i].n)
      std::memset(static_cast<char*>(pieces[i].data) + got, 0, pieces[i].n - got);
  }
  return 0;
}

// Reports success with the caller's struct untouched, so its defaults stand.
int EnvFile::GetMetadata(FileMetadata*) { return 0; }

int EnvFile::SetMetadata(const FileMetadata&) { return 0; }

int EnvFile::DataBytes(uint64_t, uint64_t n, uint64_t* data) {
  *data = n;
  return 0;
}

int Env::OpenInDirectory(const std::string& path, OpenMode mode,
                         std::unique_ptr<EnvDirectory>* directory, std::string* name,
                         std::unique_ptr<EnvFile>* file) {
  // Locals hold the directory and name until the open succeeds, so a failure leaves those two
  // outputs as the caller had them.
  std::unique_ptr<EnvDirectory> found;
  std::string entry;
  int err = OpenDirectory(path, &found, &entry);
  if (err == 0) err = found->Open(entry, mode, file);
  if (err != 0) return err;
  *directory = std::move(found);
  *name = std::move(entry);
  return 0;
}

Env* CurrentEnv() {
  // Acquire pairs with the release in SetEnvForTesting, so a thread that sees the new env also
  // sees what was written to it before.
  Env* env = g_test_env.load(std::memory_order_acquire);
  return env ? env : PosixEnv();
}

void SetEnvForTesting(Env* env) { g_test_env.store(env, std::memory_order_release); }

}  // namespace internal
}  // namespace zarvo
