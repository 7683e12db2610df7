// Opening one entry of a directory held by its descriptor, as the POSIX
// env's directories and its open of a path both do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "env/env.h"
#include "env/posix_internal.h"

namespace zarvo {
namespace internal {
namespace {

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

}  // namespace

int OpenPosixEntry(int folder, const std::string& name, OpenMode mode,
                   std::unique_ptr<EnvFile>* file) {
  // Without O_NONBLOCK a FIFO would wait for its other end; O_NOFOLLOW
  // keeps a symlink at the name from leading elsewhere.
  const int flags = OpenFlags(mode) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd;
  do {
    fd = ::openat(folder, name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ELOOP) return kSymlinkEntry;
    if (errno == EISDIR || errno == ENXIO) return kNotRegularFile;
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

}  // namespace internal
}  // namespace zarvo
