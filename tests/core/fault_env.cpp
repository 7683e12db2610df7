// The fault-injecting environment: counting and failing operations, and the
// files it hands out (its directories are in fault_env_directory.cpp, the
// power cut in fault_env_power_cut.cpp).
#include "fault_env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zvtest {

using zarvo::internal::EnvDirectory;
using zarvo::internal::EnvFile;
using zarvo::internal::FileIdentity;
using zarvo::internal::FileMetadata;
using zarvo::internal::OpenMode;

namespace {

// Puts every file call through Enter, which numbers the operation and answers 0 to go ahead or an
// errno to return in place of the real call. Content changes are also reported to the environment:
// BeforeChange before the real call, Changed once it has succeeded, Synced or SyncFailed after a
// sync, all on a Shadow shared with the environment. OpenIn makes these files and records the
// creation of a name that was not there before. One non-recursive mutex guards the counters,
// names, shadows and pending changes, so a method that holds it must not call another that locks
// it.
class FaultFile : public EnvFile {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<EnvFile> real, std::shared_ptr<FaultEnv::Shadow> shadow,
            std::string path)
      : env_(env), real_(std::move(real)), shadow_(std::move(shadow)), path_(std::move(path)) {}

  int Read(uint64_t offset, void* data, size_t n, size_t* got) override {
    if (int e = env_->Enter("read", path_)) return e;
    return real_->Read(offset, data, n, got);
  }
  int Write(uint64_t offset, const void* data, size_t n) override {
    if (int e = env_->Enter("write", path_)) {
      // Integer division rounds half the length down to whole sectors: 3000 bytes give 1500, then
      // 2 sectors, so 1024 are written; anything under 1024 bytes gives 0 and writes nothing.
      size_t prefix = n / 2 / 512 * 512;
      // Enter also returns an error once the power is cut, and then not even a prefix may reach
      // the disk.
      if (prefix > 0 && env_->writes_partly() && !env_->power_is_cut()) {
        env_->BeforeChange(shadow_.get());
        if (real_->Write(offset, data, prefix) == 0)
          env_->Changed(shadow_.get(), offset, data, prefix, false);
      }
      return e;
    }
    // This has to come before the real write, which overwrites the old bytes.
    env_->BeforeChange(shadow_.get());
    int e = real_->Write(offset, data, n);
    if (e == 0) env_->Changed(shadow_.get(), offset, data, n, false);
    return e;
  }
  int Sync() override {
    if (int e = env_->Enter("sync", path_)) {
      env_->SyncFailed(shadow_.get());
      return e;
    }
    int e = real_->Sync();
    // A real sync that fails leaves the shadow as it was, so the writes still count as unsynced.
    if (e == 0) env_->Synced(shadow_.get());
    return e;
  }
  int Size(uint64_t* size) override {
    if (int e = env_->Enter("size", path_)) return e;
    return real_->Size(size);
  }
  int Truncate(uint64_t size) override {
    if (int e = env_->Enter("truncate", path_)) return e;
    env_->BeforeChange(shadow_.get());
    int e = real_->Truncate(size);
    if (e == 0) env_->Changed(shadow_.get(), size, nullptr, 0, true);
    return e;
  }
  int LockExclusive() override {
    if (int e = env_->Enter("lock", path_)) return e;
    // The refusal comes after Enter, so a refused lock still uses up an operation number, and an
    // injected fault takes precedence over it.
    if (int refused = env_->lock_error()) return refused;
    return real_->LockExclusive();
  }
  int Identity(FileIdentity* identity) override {
    if (int e = env_->Enter("identity", path_)) return e;
    return real_->Identity(identity);
  }
  int GetMetadata(FileMetadata* metadata) override {
    if (int e = env_->Enter("getmetadata", path_)) return e;
    return real_->GetMetadata(metadata);
  }
  int SetMetadata(const FileMetadata& metadata) override {
    if (int e = env_->Enter("setmetadata", path_)) return e;
    return real_->SetMetadata(metadata);
  }

 private:
  FaultEnv* env_;
  std::unique_ptr<EnvFile> real_;
  std::shared_ptr<FaultEnv::Shadow> shadow_;
  std::string path_;
};

}  // namespace

FaultEnv::FaultEnv(Mode mode, long fault_at, int error, uint64_t seed)
    : mode_(mode), fault_at_(fault_at), error_(error), random_(seed * 0x9E3779B97F4A7C15ull + 7) {}

FaultEnv::~FaultEnv() {
  // Backups still pending are extra hard links in the test's directories. Each change shares
  // ownership of its directory, so the descriptor used here is still open.
  for (auto& change : pending_)
    if (!change.backup.empty()) ::unlinkat(change.dir->fd, change.backup.c_str(), 0);
  ReleaseDescriptors();
}

long FaultEnv::operations() const {
  std::lock_guard<std::mutex> lock(mu_);
  return ops_;
}

void FaultEnv::CutPowerNow() {
  std::lock_guard<std::mutex> lock(mu_);
  // CutPower runs with mu_ held, here and in Enter; the check keeps a second cut from undoing
  // things twice.
  if (!cut_) CutPower();
}

bool FaultEnv::power_is_cut() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cut_;
}

void FaultEnv::WritePartlyOnFailure(bool partly) {
  std::lock_guard<std::mutex> lock(mu_);
  writes_partly_ = partly;
}

bool FaultEnv::writes_partly() const {
  std::lock_guard<std::mutex> lock(mu_);
  return writes_partly_;
}

void FaultEnv::RefuseLocks(int error) {
  std::lock_guard<std::mutex> lock(mu_);
  lock_error_ = error;
}

int FaultEnv::lock_error() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lock_error_;
}

void FaultEnv::ReleaseDescriptors() {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& entry : shadows_) {
    if (entry.second->raw_fd >= 0) ::close(entry.second->raw_fd);
    // A file still open shares this shadow after the map lets go of it, so the closed descriptor
    // number must not stay in it.
    entry.second->raw_fd = -1;
  }
  shadows_.clear();
}

std::string FaultEnv::OperationName(long number) const {
  std::lock_guard<std::mutex> lock(mu_);
  if (number < 1 || number > static_cast<long>(names_.size())) return "?";
  return names_[static_cast<size_t>(number - 1)];
}

int FaultEnv::Enter(const char* what, const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  // Operations refused after the cut are neither counted nor named, so the count stops at the
  // operation that cut the power.
  if (cut_) return EIO;
  ++ops_;
  // Only the last path component is kept: "/tmp/a/full.zv" gives "sync full.zv". Without a slash,
  // rfind gives npos, which plus 1 wraps to 0 and keeps the whole name.
  names_.push_back(std::string(what) + " " + path.substr(path.rfind('/') + 1));
  // The match is exact, so a failing mode hits one operation and lets later ones through; a
  // fault_at of 0 never matches, since the count is already 1 here.
  if (ops_ != fault_at_ || mode_ == Mode::kCount) return 0;
  if (mode_ == Mode::kFail || mode_ == Mode::kFailedSyncLoses) return error_;
  CutPower();
  return EIO;
}

std::string FaultEnv::BackupOf(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  // The counter keeps names distinct within this environment even for the same file: the first
  // backup of "f.zv" is ".f.zv.power-backup-1". Locks mu_, so the caller must not hold it.
  return "." + name.substr(0, 64) + ".power-backup-" + std::to_string(++backups_);
}

int FaultEnv::OpenIn(const RawDirectoryPtr& dir, EnvDirectory* real, const std::string& name,
                     OpenMode mode, std::unique_ptr<EnvFile>* file) {
  if (int e = Enter("open", name)) return e;
  struct stat st;
  // Checked before the open, which may itself create the name. Links are not followed, so even a
  // dangling one counts as existing.
  bool existed = ::fstatat(dir->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  std::unique_ptr<EnvFile> opened;
  if (int e = real->Open(name, mode, &opened)) return e;
  if (!existed) {
    std::lock_guard<std::mutex> lock(mu_);
    pending_.push_back({DirectoryChange::kCreated, dir, name, "", ""});
  }
  file->reset(new FaultFile(this, std::move(opened), ShadowOf(dir->fd, name), name));
  return 0;
}

}  // namespace zvtest
