// posix_internal.h - the pieces of the POSIX env that live in files of their
// own: paths (posix_resolve.cpp), opening a directory's entries
// (posix_entry.cpp), finding and using directories (posix_directory.cpp) and
// a file's metadata (posix_metadata.cpp), around the file object of
// posix_env.cpp.
//
// Thread safety: as env.h says for the objects these make.
#ifndef ZARVO_ENV_POSIX_INTERNAL_H
#define ZARVO_ENV_POSIX_INTERNAL_H

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

#include "env/env.h"

namespace zarvo {
namespace internal {

// The env's file object over an open descriptor, which it then owns;
// opened is the descriptor's fstat, made right after the open.
std::unique_ptr<EnvFile> AdoptPosixFile(int fd, const struct stat& opened);

// As the kernel bounds symlink chains.
constexpr int kMaxSymlinkHops = 40;

// The directory part of a path ("." for a bare name, "/" at the root) and
// its final component.
std::string DirectoryPart(const std::string& path);
std::string FinalComponent(const std::string& path);
// Where a symlink at path `link` with this (non-empty) target leads: a
// relative target is relative to the link's own directory.
std::string LinkTargetPath(const std::string& link, const std::string& target);

// OpenPosixEntry's answer for a name that is a symlink, which it does not
// follow: the error the system gives an open with O_NOFOLLOW then.
constexpr int kSymlinkEntry = ELOOP;

// Opens name in the directory whose descriptor is folder, as
// EnvDirectory::Open says, except that a symlink at the name gives
// kSymlinkEntry.
int OpenPosixEntry(int folder, const std::string& name, OpenMode mode,
                   std::unique_ptr<EnvFile>* file);

// Where the file path names is: the directory holding the final target of
// the symlinks of path's final component, and the target's name there (see
// Env::OpenDirectory).  Also for test envs that keep descriptors of their own.
// *through_link (when given) says whether path's final component was a
// symlink: the POSIX directory then refuses an exclusive create of the name.
int ResolveFileEntry(const std::string& path, std::string* directory, std::string* name,
                     bool* through_link = nullptr);

// Env::OpenDirectory and Env::OpenInDirectory of the POSIX env.
int OpenPosixDirectory(const std::string& path, std::unique_ptr<EnvDirectory>* directory,
                       std::string* name);
int OpenPosixInDirectory(const std::string& path, OpenMode mode,
                         std::unique_ptr<EnvDirectory>* directory, std::string* name,
                         std::unique_ptr<EnvFile>* file);

int ReadPosixMetadata(int fd, FileMetadata* metadata);
int WritePosixMetadata(int fd, const FileMetadata& metadata);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENV_POSIX_INTERNAL_H
