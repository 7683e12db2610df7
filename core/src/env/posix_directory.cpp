// The POSIX env's directories: a path is resolved once, to the directory
// that holds the file (following the symlinks of its final component) and
// the file's name there; from then on every operation is relative to that
// directory's descriptor (openat, renameat, unlinkat, fstatat), so neither
// chdir nor a symlink pointed elsewhere moves the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "env/env.h"
#include "env/posix_internal.h"

namespace zarvo {
namespace internal {
namespace {

// As the kernel bounds symlink chains.
constexpr int kMaxSymlinkHops = 40;

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows path's final component while it is a symlink; what is left names
// a file, something else, or nothing yet.  *followed says whether there was
// a link.
int FollowFinalSymlinks(std::string* path, bool* followed) {
  *followed = false;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    *followed = true;
    if (hops == kMaxSymlinkHops) return ELOOP;
    char target[PATH_MAX];
    ssize_t n = ::readlink(path->c_str(), target, sizeof target);
    if (n < 0) return errno;
    if (n == 0) return ENOENT;
    if (static_cast<size_t>(n) == sizeof target) return ENAMETOOLONG;
    std::string next(target, static_cast<size_t>(n));
    if (next[0] != '/' && path->find('/') != std::string::npos)
      next = DirectoryOf(*path) + "/" + next;
    *path = next;
  }
}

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

int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kReadOnly:
      return O_RDONLY;
    case OpenMode::kReadWrite:
      return O_RDWR;
    case OpenMode::kCreateExclusive:
      return O_RDWR | O_CREAT | O_EXCL;
    case OpenMode::kCreateOrOpen:
      return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

class PosixDirectory final : public EnvDirectory {
 public:
  // linked_name: the entry the caller's path reached through a symlink, or "".
  PosixDirectory(int fd, std::string linked_name) : fd_(fd), linked_name_(std::move(linked_name)) {}
  ~PosixDirectory() override { ::close(fd_); }

  int Open(const std::string& name, OpenMode mode, std::unique_ptr<EnvFile>* file) override {
    // The path exists, as a link, even when its target does not: an
    // exclusive create refuses it as open(O_CREAT | O_EXCL) refuses a
    // dangling link, instead of making the target.
    if (mode == OpenMode::kCreateExclusive && !linked_name_.empty() && name == linked_name_)
      return EEXIST;
    // Without O_NONBLOCK a FIFO would wait for its other end; O_NOFOLLOW
    // keeps a symlink put in the file's place from leading elsewhere.
    const int flags = OpenFlags(mode) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd;
    do {
      fd = ::openat(fd_, name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EISDIR || errno == ELOOP || errno == ENXIO) return kNotRegularFile;
      return errno;
    }
    struct stat st;
    int err = ::fstat(fd, &st) != 0 ? errno : 0;
    if (err == 0 && !S_ISREG(st.st_mode)) err = kNotRegularFile;
    // F_SETFL sets only the status flags (O_APPEND, O_NONBLOCK...), of which
    // the open asked for O_NONBLOCK alone: setting none clears it, with no
    // F_GETFL first.
    if (err == 0 && ::fcntl(fd, F_SETFL, 0) != 0) err = errno;
    if (err != 0) {
      ::close(fd);
      return err;
    }
    *file = AdoptPosixFile(fd, st);
    return 0;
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

}  // namespace

int ResolveFileEntry(const std::string& path, std::string* directory, std::string* name,
                     bool* through_link) {
  if (path.empty()) return ENOENT;
  std::string resolved = path;
  bool followed = false;
  int err = FollowFinalSymlinks(&resolved, &followed);
  if (through_link != nullptr) *through_link = followed;
  if (err != 0) return err;
  *name = NameOf(resolved);
  if (name->empty() || *name == "." || *name == "..") return kNotRegularFile;
  *directory = DirectoryOf(resolved);
  return 0;
}

int OpenPosixDirectory(const std::string& path, std::unique_ptr<EnvDirectory>* directory,
                       std::string* name) {
  if (path.empty()) return ENOENT;
  std::string target = path;
  for (int hops = 0;; ++hops) {
    const std::string entry = NameOf(target);
    if (entry.empty() || entry == "." || entry == "..") return kNotRegularFile;
    const int fd = OpenFolder(DirectoryOf(target));
    if (fd < 0) return errno;
    // Whether the entry is a symlink is asked of the directory just opened:
    // a lookup of one name there, rather than of the whole path again.
    std::string next;
    const int err = ReadLinkAt(fd, entry, &next);
    if (err == kNoLink) {
      // Reached through a link, the entry exists as that link even while
      // its target does not.
      directory->reset(new PosixDirectory(fd, hops > 0 ? entry : std::string()));
      *name = entry;
      return 0;
    }
    ::close(fd);
    if (err != 0) return err;
    if (hops == kMaxSymlinkHops) return ELOOP;
    if (next[0] != '/' && target.find('/') != std::string::npos)
      next = DirectoryOf(target) + "/" + next;
    target = next;
  }
}

}  // namespace internal
}  // namespace zarvo
