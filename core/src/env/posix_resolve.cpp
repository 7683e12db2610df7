// Splitting a path into its directory and final component, and following
// the symlinks of the final component by path (ResolveFileEntry, for test
// envs that keep descriptors of their own).
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "env/env.h"
#include "env/posix_internal.h"

namespace zarvo {
namespace internal {
namespace {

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
    *path = LinkTargetPath(*path, std::string(target, static_cast<size_t>(n)));
  }
}

}  // namespace

std::string DirectoryPart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FinalComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LinkTargetPath(const std::string& link, const std::string& target) {
  if (target[0] != '/' && link.find('/') != std::string::npos)
    return DirectoryPart(link) + "/" + target;
  return target;
}

int ResolveFileEntry(const std::string& path, std::string* directory, std::string* name,
                     bool* through_link) {
  if (path.empty()) return ENOENT;
  std::string resolved = path;
  bool followed = false;
  int err = FollowFinalSymlinks(&resolved, &followed);
  if (through_link != nullptr) *through_link = followed;
  if (err != 0) return err;
  *name = FinalComponent(resolved);
  if (name->empty() || *name == "." || *name == "..") return kNotRegularFile;
  *directory = DirectoryPart(resolved);
  return 0;
}

}  // namespace internal
}  // namespace zarvo
