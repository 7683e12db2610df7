// env.h - the I/O environment: every file operation of the core goes
// through this narrow interface, so that tests can put a fault-injecting
// implementation in front of the disk.
//
// Contract (what an implementation must provide and what a test may rely on):
// - Every method is one "operation": a fault env may fail any single call
//   with an errno value (EIO, ENOSPC...) and the core handles that failure
//   like a real one.  Results are 0 for success or a positive errno value;
//   nothing throws.
// - EnvFile::Write either writes all bytes or fails; a failed write may have
//   written any prefix of them (the core assumes nothing about the bytes).
// - EnvFile::Read fills up to n bytes; fewer only at the end of the file.
// - "Synced" means: EnvFile::Sync (fdatasync) returned 0.  The bytes written
//   to that file before the call survive a power cut; the core never relies
//   on unsynced bytes surviving one.  EnvDirectory::Sync makes the
//   creations, renames and removals made in that directory survive one.
// - EnvFile::LockExclusive takes an exclusive advisory lock owned by the
//   open file (not the process), released when the file is closed: 0, or
//   EWOULDBLOCK when another open file holds it, or another errno (ENOLCK,
//   ENOTSUP, EINVAL) when the filesystem cannot lock.  The process that took
//   the lock releases it when it destroys the EnvFile, even while a forked
//   child still holds a copy of the descriptor; the child's destruction of
//   its copy leaves the lock alone.
// - Files are reached through the directory that holds them, found once
//   (Env::OpenDirectory) and then used by name: a later chdir, or a symlink
//   of the path pointed elsewhere, never makes the core act on another
//   directory entry.  Names given to an EnvDirectory are single entries
//   (no '/'), never followed if they are symlinks.
// - Opening refuses, at once and without blocking, an entry that is not a
//   regular file (a FIFO, a device, a socket, a directory, a symlink put in
//   the file's place) with kNotRegularFile.
// - Opening, closing (destroying an EnvFile), sizing, identifying files and
//   reading or setting their metadata count as operations too (Open, Size,
//   Identity, Truncate, GetMetadata, SetMetadata), and so does every call of
//   an EnvDirectory and Env::OpenDirectory; destruction cannot fail.
// - Every descriptor is close-on-exec.
//
// Thread safety: an Env is used from many threads at once; an EnvFile may be
// read from several threads at once, and is otherwise used by one thread;
// an EnvDirectory belongs to the one file that opened it.
// SetEnvForTesting affects files opened after it; files keep the env they
// were opened with.
#ifndef ZARVO_ENV_ENV_H
#define ZARVO_ENV_ENV_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zarvo {
namespace internal {

// The answer of an open for an entry that is no regular file.  ENODEV is
// what the system itself answers for some devices, so no other cause shares it.
constexpr int kNotRegularFile = ENODEV;

// Which file a name or an open file is: (device, inode).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

enum class OpenMode {
  kReadOnly,         // an existing file, read only
  kReadWrite,        // an existing file, read and write
  kCreateExclusive,  // a new file, read and write; EEXIST when the path exists
  kCreateOrOpen,     // read and write, created when missing, never truncated
};

// What a rewritten file takes over from the one it replaces.  Owner and
// group are kept where the process may set them (root; otherwise the group,
// when the process belongs to it); extended attributes (ACLs among them)
// where the filesystem has them and the process may set them.
struct FileMetadata {
  uint32_t permissions = 0;  // the mode's permission bits
  uint32_t owner = 0;
  uint32_t group = 0;
  uint64_t links = 1;  // hard links to the file; read only
  std::vector<std::pair<std::string, std::string>> extended_attributes;  // name, value
};

// One of several independent reads handed down together.
struct ReadPiece {
  uint64_t offset;
  void* data;
  size_t n;
};

class EnvFile {
 public:
  virtual ~EnvFile() = default;
  virtual int Read(uint64_t offset, void* data, size_t n, size_t* got) = 0;
  // Reads each piece in full, zero-filling what lies past the end of the
  // file.  The default calls Read once per piece, so an env that only
  // implements Read counts (and fails) each piece as one operation; the
  // POSIX env overrides it with a flat loop (one call frame above the
  // system calls, which matters for slabs of many tiny pieces).
  virtual int ReadPieces(const ReadPiece* pieces, int count);
  virtual int Write(uint64_t offset, const void* data, size_t n) = 0;
  virtual int Sync() = 0;
  virtual int Size(uint64_t* size) = 0;
  // The size the file had when it was opened: what a reader, which takes no
  // lock and so has no later moment to prefer, may start from.  A writer
  // asks Size once its lock is held instead.  The POSIX env answers from
  // the look it took at open, without another operation; the default asks
  // Size, so that an env of tests counts (and may fail) it as one.
  virtual int SizeAtOpen(uint64_t* size) { return Size(size); }
  virtual int Truncate(uint64_t size) = 0;
  virtual int LockExclusive() = 0;
  virtual int Identity(FileIdentity* identity) = 0;
  // The file's metadata, and setting it on another file (links are not
  // set).  SetMetadata gives up on nothing the process is not allowed to
  // set: only other failures count.  The defaults report nothing and set
  // nothing, for envs of tests.
  virtual int GetMetadata(FileMetadata* metadata);
  virtual int SetMetadata(const FileMetadata& metadata);
  // How many of the n bytes from offset are data the file really holds, as
  // opposed to holes (and bytes past the end): what a length read from a
  // sparse file is checked against before anything that large is allocated.
  // A filesystem that cannot tell counts every byte as data, and so does
  // the default, for envs of tests.
  virtual int DataBytes(uint64_t offset, uint64_t n, uint64_t* data);
};

// A directory found once; its entries are used by name.
class EnvDirectory {
 public:
  virtual ~EnvDirectory() = default;
  // ENOENT when the name is missing (and mode does not create);
  // EEXIST for kCreateExclusive over an existing name (also over the name
  // that the path given to OpenDirectory reached through a symlink, target
  // or not: the path exists, as a link); kNotRegularFile.
  virtual int Open(const std::string& name, OpenMode mode, std::unique_ptr<EnvFile>* file) = 0;
  // Replaces `to` with `from`, atomically.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& name) = 0;
  // Of the entry itself (a symlink is not followed).
  virtual int Identity(const std::string& name, FileIdentity* identity) = 0;
  // Makes the entries' changes durable (the directory's fsync).
  virtual int Sync() = 0;
};

class Env {
 public:
  virtual ~Env() = default;
  // Opens the directory that holds the file path names and gives the
  // file's name in it.  Symlinks of the path's final component are followed
  // (a chain of them, each relative to its own directory), so that the
  // directory is the final target's and a relocation rewrites the target,
  // not the link; the name may name nothing yet (a create).  A path whose
  // final component is empty, "." or ".." gives kNotRegularFile.
  virtual int OpenDirectory(const std::string& path, std::unique_ptr<EnvDirectory>* directory,
                            std::string* name) = 0;
  // OpenDirectory, then EnvDirectory::Open of the name in that directory,
  // with the same answers and the same directory and name on success.  The
  // default makes exactly those two calls; the POSIX env opens the entry at
  // once and learns that it is a symlink from that open's refusal, saving a
  // look at the entry before every open of a plain file.
  virtual int OpenInDirectory(const std::string& path, OpenMode mode,
                              std::unique_ptr<EnvDirectory>* directory, std::string* name,
                              std::unique_ptr<EnvFile>* file);
};

// The POSIX implementation (a process-wide object that is never destroyed).
Env* PosixEnv();

// The env that files opened from now on use.
Env* CurrentEnv();

// Puts env in front of every file opened from now on; nullptr restores the
// POSIX env.  The caller keeps env alive while files opened through it are.
void SetEnvForTesting(Env* env);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENV_ENV_H
