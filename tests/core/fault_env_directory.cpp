// The fault-injecting environment's directories: each wraps the POSIX env's
// directory and keeps a raw descriptor of its own, through which the changes
// made in it (creations, renames, removals) are undone by a power cut until
// the directory is synced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "env/posix_internal.h"
#include "fault_env.h"

namespace zvtest {

using zarvo::internal::EnvDirectory;
using zarvo::internal::EnvFile;
using zarvo::internal::FileIdentity;
using zarvo::internal::OpenMode;
using zarvo::internal::PosixEnv;

namespace {

// Forwards each directory operation to the environment, which counts it, performs it on the real
// directory and notes what a power cut would have to undo. OpenDirectory builds the pair of a real
// directory and a raw descriptor on the same folder. RenameIn and RemoveIn first save the file
// about to lose its name under a backup hard link, then add a pending change once the real call
// succeeds. SyncIn makes those changes final by dropping them together with their backups.
class FaultDirectory : public EnvDirectory {
 public:
  FaultDirectory(FaultEnv* env, std::unique_ptr<EnvDirectory> real, FaultEnv::RawDirectoryPtr raw)
      : env_(env), real_(std::move(real)), raw_(std::move(raw)) {}

  int Open(const std::string& name, OpenMode mode, std::unique_ptr<EnvFile>* file) override {
    return env_->OpenIn(raw_, real_.get(), name, mode, file);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return env_->RenameIn(raw_, real_.get(), from, to);
  }
  int Remove(const std::string& name) override { return env_->RemoveIn(raw_, real_.get(), name); }
  int Identity(const std::string& name, FileIdentity* identity) override {
    if (int e = env_->Enter("identity", name)) return e;
    return real_->Identity(name, identity);
  }
  int Sync() override { return env_->SyncIn(raw_, real_.get()); }

 private:
  FaultEnv* env_;
  std::unique_ptr<EnvDirectory> real_;
  FaultEnv::RawDirectoryPtr raw_;
};

}  // namespace

FaultEnv::RawDirectory::~RawDirectory() {
  // The descriptor is still -1 when the open failed. Pending changes share ownership of this
  // object, so it may close well after the directory handed out is gone.
  if (fd >= 0) ::close(fd);
}

int FaultEnv::OpenDirectory(const std::string& path, std::unique_ptr<EnvDirectory>* directory,
                            std::string* name) {
  if (int e = Enter("opendir", path)) return e;
  std::unique_ptr<EnvDirectory> real;
  if (int e = PosixEnv()->OpenDirectory(path, &real, name)) return e;
  std::string folder, entry;
  if (int e = zarvo::internal::ResolveFileEntry(path, &folder, &entry)) return e;
  auto raw = std::make_shared<RawDirectory>();
  raw->fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  // errno is read before raw is destroyed, so closing its descriptor on the way out cannot change
  // the code returned.
  if (raw->fd < 0 || ::fstat(raw->fd, &st) != 0) return errno;
  // Device and inode let SyncIn recognise the same directory when it was opened more than once.
  raw->device = static_cast<uint64_t>(st.st_dev);
  raw->inode = static_cast<uint64_t>(st.st_ino);
  raw->label = folder;
  directory->reset(new FaultDirectory(this, std::move(real), std::move(raw)));
  return 0;
}

int FaultEnv::RenameIn(const RawDirectoryPtr& dir, EnvDirectory* real, const std::string& from,
                       const std::string& to) {
  if (int e = Enter("rename", to)) return e;
  std::string backup;
  struct stat st;
  // The link must exist before the rename, which takes the name away from the file it replaces. If
  // there is no such file, backup stays empty.
  if (::fstatat(dir->fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    backup = BackupOf(to);
    if (::linkat(dir->fd, to.c_str(), dir->fd, backup.c_str(), 0) != 0) backup.clear();
  }
  if (int e = real->Rename(from, to)) {
    // A failed rename replaced nothing, so the extra link is not needed.
    if (!backup.empty()) ::unlinkat(dir->fd, backup.c_str(), 0);
    return e;
  }
  // Locked only now, because Enter and BackupOf each take the same mutex.
  std::lock_guard<std::mutex> lock(mu_);
  pending_.push_back({DirectoryChange::kRenamed, dir, to, from, backup});
  return 0;
}

int FaultEnv::RemoveIn(const RawDirectoryPtr& dir, EnvDirectory* real, const std::string& name) {
  if (int e = Enter("remove", name)) return e;
  std::string backup = BackupOf(name);
  if (::linkat(dir->fd, name.c_str(), dir->fd, backup.c_str(), 0) != 0) backup.clear();
  if (int e = real->Remove(name)) {
    if (!backup.empty()) ::unlinkat(dir->fd, backup.c_str(), 0);
    return e;
  }
  std::lock_guard<std::mutex> lock(mu_);
  // The backup link is what could bring the file back, so a removal without one is not recorded.
  if (!backup.empty()) pending_.push_back({DirectoryChange::kRemoved, dir, name, "", backup});
  return 0;
}

int FaultEnv::SyncIn(const RawDirectoryPtr& dir, EnvDirectory* real) {
  if (int e = Enter("syncdir", dir->label)) return e;
  // When the sync fails, whether injected or real, every change stays pending and a later power
  // cut can still undo it.
  if (int e = real->Sync()) return e;
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<DirectoryChange> kept;
  for (auto& change : pending_) {
    // Compared by identity and not by pointer, since each OpenDirectory makes its own
    // RawDirectory: a rename made through one handle becomes durable by a sync through another on
    // the same folder.
    if (change.dir->device == dir->device && change.dir->inode == dir->inode) {
      if (!change.backup.empty()) ::unlinkat(change.dir->fd, change.backup.c_str(), 0);
    } else {
      // Changes in other directories stay pending, in the order they were made.
      kept.push_back(change);
    }
  }
  pending_.swap(kept);
  return 0;
}

}  // namespace zvtest
