// posix_internal.h - the pieces of the POSIX env that live in files of their
// own: finding and using directories (posix_directory.cpp) and a file's
// metadata (posix_metadata.cpp), around the file object of posix_env.cpp.
//
// Thread safety: as env.h says for the objects these make.
#ifndef ZARVO_ENV_POSIX_INTERNAL_H
#define ZARVO_ENV_POSIX_INTERNAL_H

#include <sys/stat.h>

#include <memory>
#include <string>

#include "env/env.h"

namespace zarvo {
namespace internal {

// The env's file object over an open descriptor, which it then owns;
// opened is the descriptor's fstat, made right after the open.
std::unique_ptr<EnvFile> AdoptPosixFile(int fd, const struct stat& opened);

// Where the file path names is: the directory holding the final target of
// the symlinks of path's final component, and the target's name there (see
// Env::OpenDirectory).  Also for test envs that keep descriptors of their own.
// *through_link (when given) says whether path's final component was a
// symlink: the POSIX directory then refuses an exclusive create of the name.
int ResolveFileEntry(const std::string& path, std::string* directory, std::string* name,
                     bool* through_link = nullptr);

// Env::OpenDirectory of the POSIX env.
int OpenPosixDirectory(const std::string& path, std::unique_ptr<EnvDirectory>* directory,
                       std::string* name);

int ReadPosixMetadata(int fd, FileMetadata* metadata);
int WritePosixMetadata(int fd, const FileMetadata& metadata);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENV_POSIX_INTERNAL_H
