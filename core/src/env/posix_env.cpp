// The POSIX env's files: pread/pwrite, fdatasync, open-file-description
// locks.  Directories and metadata are in posix_directory.cpp and
// posix_metadata.cpp.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "env/access_times.h"
#include "env/env.h"
#include "env/posix_internal.h"

namespace zarvo {
namespace internal {
namespace {

// Transfers are cut into pieces the kernel always accepts in one call.
constexpr size_t kMaxChunk = size_t{1} << 30;

// A filesystem without SEEK_DATA says so with one of these; every byte then
// counts as data (the caller's *data already says so).
int CannotTell(int err) {
  return err == EINVAL || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS ? 0 : err;
}

class PosixFile final : public EnvFile {
 public:
  // opened: the descriptor's fstat at open, which already tells which file
  // it is for good and how long it was then.
  PosixFile(int fd, const struct stat& opened)
      : fd_(fd), size_at_open_(static_cast<uint64_t>(opened.st_size)), access_times_(fd) {
    identity_.device = static_cast<uint64_t>(opened.st_dev);
    identity_.inode = static_cast<uint64_t>(opened.st_ino);
  }
  ~PosixFile() override {
    // The lock belongs to the open file description, which a forked child
    // shares: our close alone would leave it held for as long as the child
    // keeps its copy.  So the process that took it lets it go; a child's
    // close leaves it to that process.
    if (lock_holder_ != 0 && lock_holder_ == ::getpid()) SetLock(F_UNLCK);
    ::close(fd_);
  }

  int Read(uint64_t offset, void* data, size_t n, size_t* got) override {
    auto* out = static_cast<unsigned char*>(data);
    size_t done = 0;
    while (done < n) {
      size_t piece = n - done < kMaxChunk ? n - done : kMaxChunk;
      ssize_t r = ::pread(fd_, out + done, piece, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return errno;
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    *got = done;
    return 0;
  }

  int ReadPieces(const ReadPiece* pieces, int count) override {
    access_times_.BeforeReads(count);
    int err = ReadEachPiece(pieces, count);
    access_times_.AfterReads();
    return err;
  }

  int Write(uint64_t offset, const void* data, size_t n) override {
    const auto* in = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < n) {
      size_t piece = n - done < kMaxChunk ? n - done : kMaxChunk;
      ssize_t w = ::pwrite(fd_, in + done, piece, static_cast<off_t>(offset + done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (w == 0) return ENOSPC;
      done += static_cast<size_t>(w);
    }
    return 0;
  }

  int Sync() override {
    while (::fdatasync(fd_) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  int Size(uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errno;
    *size = static_cast<uint64_t>(st.st_size);
    return 0;
  }

  int SizeAtOpen(uint64_t* size) override {
    *size = size_at_open_;
    return 0;
  }

  int Truncate(uint64_t size) override {
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  int LockExclusive() override {
    if (SetLock(F_WRLCK) == 0) {
      lock_holder_ = ::getpid();
      return 0;
    }
    int err = errno;
    return err == EACCES || err == EAGAIN ? EWOULDBLOCK : err;
  }

  // An open descriptor stays on the same file whatever happens to names.
  int Identity(FileIdentity* identity) override {
    *identity = identity_;
    return 0;
  }

  int GetMetadata(FileMetadata* metadata) override { return ReadPosixMetadata(fd_, metadata); }

  int SetMetadata(const FileMetadata& metadata) override {
    return WritePosixMetadata(fd_, metadata);
  }

  // Walks the data extents with SEEK_DATA/SEEK_HOLE.  Only the returned
  // positions are used, so readers sharing the descriptor's offset do not
  // disturb one another.
  int DataBytes(uint64_t offset, uint64_t n, uint64_t* data) override {
    *data = n;
    const uint64_t kMaxOffset = static_cast<uint64_t>(INT64_MAX);
    if (offset > kMaxOffset || n > kMaxOffset - offset) return 0;
    const uint64_t end = offset + n;
    uint64_t counted = 0;
    for (uint64_t at = offset; at < end;) {
      off_t start = ::lseek(fd_, static_cast<off_t>(at), SEEK_DATA);
      if (start < 0) {
        if (errno == ENXIO) break;  // nothing but holes up to the end
        return CannotTell(errno);
      }
      if (static_cast<uint64_t>(start) >= end) break;
      off_t stop = ::lseek(fd_, start, SEEK_HOLE);
      if (stop < 0) return CannotTell(errno);
      const uint64_t last = std::min(static_cast<uint64_t>(stop), end);
      counted += last - static_cast<uint64_t>(start);
      at = last;
    }
    *data = counted;
    return 0;
  }

 private:
  int ReadEachPiece(const ReadPiece* pieces, int count) {
    for (int i = 0; i < count; ++i) {
      const ReadPiece& p = pieces[i];
      ssize_t r = p.n <= kMaxChunk ? ::pread(fd_, p.data, p.n, static_cast<off_t>(p.offset)) : -2;
      if (r == static_cast<ssize_t>(p.n)) continue;
      // Short, interrupted or huge: the careful path.
      size_t got = 0;
      int err = Read(p.offset, p.data, p.n, &got);
      if (err != 0) return err;
      if (got < p.n) std::memset(static_cast<char*>(p.data) + got, 0, p.n - got);
    }
    return 0;
  }

  int SetLock(short type) {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    return ::fcntl(fd_, F_OFD_SETLK, &lock);
  }

  int fd_;
  uint64_t size_at_open_;
  FileIdentity identity_;
  pid_t lock_holder_ = 0;  // the process that took the lock, 0 while none is held
  AccessTimes access_times_;
};

class PosixEnvImpl final : public Env {
 public:
  int OpenDirectory(const std::string& path, std::unique_ptr<EnvDirectory>* directory,
                    std::string* name) override {
    return OpenPosixDirectory(path, directory, name);
  }
  int OpenInDirectory(const std::string& path, OpenMode mode,
                      std::unique_ptr<EnvDirectory>* directory, std::string* name,
                      std::unique_ptr<EnvFile>* file) override {
    return OpenPosixInDirectory(path, mode, directory, name, file);
  }
};

}  // namespace

std::unique_ptr<EnvFile> AdoptPosixFile(int fd, const struct stat& opened) {
  return std::unique_ptr<EnvFile>(new PosixFile(fd, opened));
}

Env* PosixEnv() {
  static Env* env = new PosixEnvImpl();  // never destroyed: usable until exit
  return env;
}

}  // namespace internal
}  // namespace zarvo
