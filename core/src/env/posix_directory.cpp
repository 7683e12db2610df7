// The POSIX env's directories: a path is resolved once, to the directory
// that holds the file (following the symlinks of its final component) and
// the file's name there; from then on every operation is relative to that
// directory's descriptor (openat, renameat, unlinkat, fstatat), so neither
// chdir nor a symlink pointed elsewhere moves the file.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "env/env.h"
#include "env/posix_internal.h"

namespace zarvo {
namespace internal {
namespace {

// ReadLinkAt's answer for an entry that is no symlink (or that cannot be
// read as one: what it is then, the open of the entry finds out).
constexpr int kNoLink = -1;

// A symlink's target, relative to the directory fd.
int ReadLinkAt(int fd, const std::string& entry, std::string* target) {
  char bytes[PATH_MAX];
  ssize_t n = ::readlinkat(fd, entry.c_str(), bytes, sizeof bytes);
  if (n < 0) return kNoLink;
  if (n == 0) return ENOENT;
  if (static_cast<size_t>(n) == sizeof bytes) return ENAMETOOLONG;
  target->assign(bytes, static_cast<size_t>(n));
  return 0;
}

// Held for looking names up in it only (O_PATH), which is all that every
// operation but a sync needs, and which costs less to open and close; a
// sync opens the directory for reading then.  A directory the process may
// search but not list so still reaches its files.
int OpenFolder(const std::string& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

class PosixDirectory final : public EnvDirectory {
 public:
  // linked_name: the entry the caller's path reached through a symlink, or "".
  PosixDirectory(int fd, std::string linked_name) : fd_(fd), linked_name_(std::move(linked_name)) {}
  ~PosixDirectory() override { ::close(fd_); }

  int fd() const { return fd_; }

  int Open(const std::string& name, OpenMode mode, std::unique_ptr<EnvFile>* file) override {
    // The path exists, as a link, even when its target does not: an
    // exclusive create refuses it as open(O_CREAT | O_EXCL) refuses a
    // dangling link, instead of making the target.
    if (mode == OpenMode::kCreateExclusive && !linked_name_.empty() && name == linked_name_)
      return EEXIST;
    const int err = OpenPosixEntry(fd_, name, mode, file);
    return err == kSymlinkEntry ? kNotRegularFile : err;
  }

  int Rename(const std::string& from, const std::string& to) override {
    return ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0 ? 0 : errno;
  }

  int Remove(const std::string& name) override {
    return ::unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : errno;
  }

  int Identity(const std::string& name, FileIdentity* identity) override {
    struct stat st;
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    identity->device = static_cast<uint64_t>(st.st_dev);
    identity->inode = static_cast<uint64_t>(st.st_ino);
    return 0;
  }

  int Sync() override {
    // "." of the held descriptor: the same directory, whatever its path names now.
    int fd;
    do {
      fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    int err = 0;
    while (::fsync(fd) != 0) {
      // Some filesystems cannot sync a directory; that is not a failure of ours.
      if (errno == EINVAL || errno == ENOTSUP) break;
      if (errno != EINTR) {
        err = errno;
        break;
      }
    }
    ::close(fd);
    return err;
  }

 private:
  int fd_;
  std::string linked_name_;
};

// The directory of target, held; nullptr with errno set when it cannot be opened.
std::unique_ptr<PosixDirectory> HoldFolderOf(const std::string& target, bool through_link) {
  const int fd = OpenFolder(DirectoryPart(target));
  if (fd < 0) return nullptr;
  // Reached through a link, the entry exists as that link even while its
  // target does not.
  return std::make_unique<PosixDirectory>(fd,
                                          through_link ? FinalComponent(target) : std::string());
}

bool NamesNoEntry(const std::string& entry) {
  return entry.empty() || entry == "." || entry == "..";
}

}  // namespace

int OpenPosixDirectory(const std::string& path, std::unique_ptr<EnvDirectory>* directory,
                       std::string* name) {
  if (path.empty()) return ENOENT;
  std::string target = path;
  for (int hops = 0;; ++hops) {
    const std::string entry = FinalComponent(target);
    if (NamesNoEntry(entry)) return kNotRegularFile;
    std::unique_ptr<PosixDirectory> folder = HoldFolderOf(target, hops > 0);
    if (!folder) return errno;
    // Whether the entry is a symlink is asked of the directory just opened:
    // a lookup of one name there, rather than of the whole path again.
    std::string next;
    const int err = ReadLinkAt(folder->fd(), entry, &next);
    if (err == kNoLink) {
      *directory = std::move(folder);
      *name = entry;
      return 0;
    }
    if (err != 0) return err;
    if (hops == kMaxSymlinkHops) return ELOOP;
    target = LinkTargetPath(target, next);
  }
}

int OpenPosixInDirectory(const std::string& path, OpenMode mode,
                         std::unique_ptr<EnvDirectory>* directory, std::string* name,
                         std::unique_ptr<EnvFile>* file) {
  if (path.empty()) return ENOENT;
  std::string target = path;
  for (int hops = 0;; ++hops) {
    const std::string entry = FinalComponent(target);
    if (NamesNoEntry(entry)) return kNotRegularFile;
    std::unique_ptr<PosixDirectory> folder = HoldFolderOf(target, hops > 0);
    if (!folder) return errno;
    // Most paths name a plain file: the open itself says when the entry is
    // a symlink instead (O_NOFOLLOW refuses it), and only then is the link
    // read and followed, as OpenPosixDirectory follows it.  An exclusive
    // create never gets that far: O_EXCL refuses any link, dangling or not.
    int err = OpenPosixEntry(folder->fd(), entry, mode, file);
    if (err != kSymlinkEntry) {
      if (err != 0) return err;
      *directory = std::move(folder);
      *name = entry;
      return 0;
    }
    std::string next;
    err = ReadLinkAt(folder->fd(), entry, &next);
    if (err == kNoLink) return kNotRegularFile;  // replaced by something else meanwhile
    if (err != 0) return err;
    if (hops == kMaxSymlinkHops) return ELOOP;
    target = LinkTargetPath(target, next);
  }
}

}  // namespace internal
}  // namespace zarvo
