// mpi_env.h - the I/O environment of a file that all processes of an MPI
// communicator open together: data goes through MPI_File_*, while process 0
// alone holds a POSIX descriptor of the file, for the writer's lock, the
// file's identity and the directory's entries.
//
// Two phases.  While the file is opened or created (setup), every call is
// a collective step: process 0 reads, writes, sizes, locks and asks, and the
// others take its answers (and the bytes it read), so that every process
// builds the same state from the same bytes and fails alike.  After
// EndSetup, reads, writes and sizes are each process's own (independent
// MPI-IO); Sync, Truncate, LockExclusive, Identity and every directory call
// stay collective, with answers agreed.  Destroying the file closes it on
// every process (MPI_File_close is collective).
//
// Thread safety: one thread at a time.
#ifndef ZARVO_MPI_MPI_ENV_H
#define ZARVO_MPI_MPI_ENV_H

#include <mpi.h>

#include <memory>
#include <string>

#include "env/env.h"

namespace zarvo {
namespace internal {

class MpiFile;

class MpiEnv : public Env {
 public:
  // comm and info are the caller's; they are used (duplicated) only during
  // the calls that open the file.
  MpiEnv(MPI_Comm comm, MPI_Info info) : comm_(comm), info_(info) {}
  int OpenDirectory(const std::string& path, std::unique_ptr<EnvDirectory>* directory,
                    std::string* name) override;
  // The file opened last through this env (owned by the open file).
  MpiFile* opened() const { return opened_; }
  void set_opened(MpiFile* file) { opened_ = file; }

 private:
  MPI_Comm comm_;
  MPI_Info info_;
  MpiFile* opened_ = nullptr;
};

class MpiFile : public EnvFile {
 public:
  MpiFile(MPI_Comm comm, MPI_File file, std::unique_ptr<EnvFile> posix);
  ~MpiFile() override;
  int Read(uint64_t offset, void* data, size_t n, size_t* got) override;
  int Write(uint64_t offset, const void* data, size_t n) override;
  int Sync() override;
  int Size(uint64_t* size) override;
  int Truncate(uint64_t size) override;
  int LockExclusive() override;
  int Identity(FileIdentity* identity) override;

  void EndSetup() { setup_ = false; }
  MPI_File handle() const { return file_; }

 private:
  int ReadOwn(uint64_t offset, void* data, size_t n, size_t* got);
  int WriteOwn(uint64_t offset, const void* data, size_t n);
  // Process 0's err for everyone.
  int Shared(int err);

  MPI_Comm comm_;  // a duplicate of its own
  MPI_File file_;
  int rank_ = 0;
  std::unique_ptr<EnvFile> posix_;  // process 0 only
  bool setup_ = true;
};

// The errno that stands for a failed MPI call.
constexpr int kMpiFailure = EIO;

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_MPI_MPI_ENV_H
