// What a rewritten file takes over from the original: permission bits,
// owner and group, extended attributes (POSIX ACLs live there too).  A
// process that is not root cannot give a file away, nor set attributes of
// the trusted and security namespaces: those refusals keep what it can and
// are not failures.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "env/env.h"
#include "env/posix_internal.h"

namespace zarvo {
namespace internal {
namespace {

// The kernel bounds a file's attribute names and each value to 64 KiB; a
// few tries cover attributes that grow between asking for a size and reading.
constexpr int kSizeTries = 4;

bool NoAttributesHere(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

// Reads with the get(buffer, size) call, sizing the buffer first.
template <typename Get>
int ReadSized(Get get, std::string* out) {
  for (int i = 0; i < kSizeTries; ++i) {
    ssize_t n = get(nullptr, 0);
    if (n < 0) return errno;
    out->resize(static_cast<size_t>(n));
    n = get(out->empty() ? nullptr : &(*out)[0], out->size());
    if (n >= 0) {
      out->resize(static_cast<size_t>(n));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

int ReadAttributes(int fd, FileMetadata* metadata) {
  std::string names;
  int err = ReadSized([fd](char* b, size_t n) { return ::flistxattr(fd, b, n); }, &names);
  if (NoAttributesHere(err)) return 0;
  if (err != 0) return err;
  for (size_t at = 0; at < names.size();) {
    std::string name(names.c_str() + at);
    at += name.size() + 1;
    if (name.empty()) continue;
    std::string value;
    err = ReadSized([fd, &name](char* b, size_t n) { return ::fgetxattr(fd, name.c_str(), b, n); },
                    &value);
    if (err == ENODATA) continue;  // removed meanwhile
    if (err != 0) return err;
    metadata->extended_attributes.emplace_back(std::move(name), std::move(value));
  }
  return 0;
}

}  // namespace

int ReadPosixMetadata(int fd, FileMetadata* metadata) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  *metadata = FileMetadata();
  metadata->permissions = static_cast<uint32_t>(st.st_mode & 07777);
  metadata->owner = static_cast<uint32_t>(st.st_uid);
  metadata->group = static_cast<uint32_t>(st.st_gid);
  metadata->links = static_cast<uint64_t>(st.st_nlink);
  return ReadAttributes(fd, metadata);
}

int WritePosixMetadata(int fd, const FileMetadata& metadata) {
  // Owner first: a change of owner may clear the set-id bits, which the
  // permissions then put back.
  if (::fchown(fd, static_cast<uid_t>(metadata.owner), static_cast<gid_t>(metadata.group)) != 0) {
    if (errno != EPERM) return errno;
    // Not root: the file stays ours, but may keep a group we belong to.
    if (::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(metadata.group)) != 0 &&
        errno != EPERM)
      return errno;
  }
  if (::fchmod(fd, static_cast<mode_t>(metadata.permissions)) != 0) return errno;
  for (const auto& attribute : metadata.extended_attributes) {
    const std::string& value = attribute.second;
    if (::fsetxattr(fd, attribute.first.c_str(), value.data(), value.size(), 0) == 0) continue;
    // Not for this namespace here, or not for this process.
    if (!NoAttributesHere(errno) && errno != EPERM && errno != EACCES) return errno;
  }
  return 0;
}

}  // namespace internal
}  // namespace zarvo
