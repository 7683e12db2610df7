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
//   on unsynced bytes surviving one.  Env::SyncDirectory makes renames,
//   creations and removals in that directory survive a power cut.
// - EnvFile::LockExclusive takes an exclusive advisory lock owned by the
//   open file (not the process), released when the file is closed: 0, or
//   EWOULDBLOCK when another open file holds it, or another errno (ENOLCK,
//   ENOTSUP, EINVAL) when the filesystem cannot lock.  The process that took
//   the lock releases it when it destroys the EnvFile, even while a forked
//   child still holds a copy of the descriptor; the child's destruction of
//   its copy leaves the lock alone.
// - Opening, closing (destroying an EnvFile), sizing and identifying files
//   count as operations too (Open, Size, Identity, Truncate); destruction
//   cannot fail.
//
// Thread safety: an Env is used from many threads at once; an EnvFile may be
// read from several threads at once, and is otherwise used by one thread.
// SetEnvForTesting affects files opened after it; files keep the env they
// were opened with.
#ifndef ZARVO_ENV_ENV_H
#define ZARVO_ENV_ENV_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zarvo {
namespace internal {

// Which file a path or an open file is: (device, inode).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t permissions = 0;  // the mode's permission bits; not part of the identity
  bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

enum class OpenMode {
  kReadOnly,         // an existing file, read only
  kReadWrite,        // an existing file, read and write
  kCreateExclusive,  // a new file, read and write; EEXIST when the path exists
  kCreateOrOpen,     // read and write, created when missing, never truncated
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
  virtual int Truncate(uint64_t size) = 0;
  virtual int LockExclusive() = 0;
  virtual int Identity(FileIdentity* identity) = 0;
  // Gives the file these permission bits (a rewritten file takes the
  // original's).  The default does nothing, for envs of tests.
  virtual int SetPermissions(uint32_t permissions);
  // How many of the n bytes from offset are data the file really holds, as
  // opposed to holes (and bytes past the end): what a length read from a
  // sparse file is checked against before anything that large is allocated.
  // A filesystem that cannot tell counts every byte as data, and so does
  // the default, for envs of tests.
  virtual int DataBytes(uint64_t offset, uint64_t n, uint64_t* data);
};

class Env {
 public:
  virtual ~Env() = default;
  virtual int Open(const std::string& path, OpenMode mode, std::unique_ptr<EnvFile>* file) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  // Syncs the directory that holds path (its entries, not the file).
  virtual int SyncDirectory(const std::string& path) = 0;
  virtual int Identity(const std::string& path, FileIdentity* identity) = 0;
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
