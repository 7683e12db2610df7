// The directory side of the MPI env: process 0 acts on the entries through
// the POSIX env, the others take its answers.
#include "mpi/mpi_env.h"

#include <zarvo.h>

namespace zarvo {
namespace internal {
namespace {

// Each process has one, but posix_ is set on process 0 alone, so every use of it sits behind a
// rank test. All processes must make the same calls in the same order, because each call meets the
// others in a broadcast.
class MpiDirectory : public EnvDirectory {
 public:
  MpiDirectory(MpiEnv* env, MPI_Comm comm, MPI_Info info, std::string path,
               std::unique_ptr<EnvDirectory> posix)
      : env_(env), comm_(comm), info_(info), path_(std::move(path)), posix_(std::move(posix)) {
    MPI_Comm_rank(comm_, &rank_);
  }
  ~MpiDirectory() override { MPI_Comm_free(&comm_); }

  int Open(const std::string& name, OpenMode mode, std::unique_ptr<EnvFile>* file) override {
    // Process 0 creates (or refuses) the entry before anyone opens it.
    std::unique_ptr<EnvFile> posix;
    int err = Shared(rank_ == 0 ? posix_->Open(name, mode, &posix) : 0);
    if (err != 0) return err;
    MPI_Comm comm;
    // The file gets a communicator of its own, so it stays usable after this directory has freed
    // comm_.
    MPI_Comm_dup(comm_, &comm);
    MPI_File handle = MPI_FILE_NULL;
    // No create flag is needed: process 0 has already made the entry by now.
    const int amode = mode == OpenMode::kReadOnly ? MPI_MODE_RDONLY : MPI_MODE_RDWR;
    int failed = MPI_File_open(comm, path_.c_str(), amode, info_, &handle) != MPI_SUCCESS;
    // An open may fail on some processes only; the maximum makes one failure count for all.
    MPI_Allreduce(MPI_IN_PLACE, &failed, 1, MPI_INT, MPI_MAX, comm);
    if (failed) {
      if (handle != MPI_FILE_NULL) MPI_File_close(&handle);
      MPI_Comm_free(&comm);
      return kMpiFailure;
    }
    // Errors must come back as return codes for MpiFile to turn them into kMpiFailure.
    MPI_File_set_errhandler(handle, MPI_ERRORS_RETURN);
    std::unique_ptr<MpiFile> opened(new MpiFile(comm, handle, std::move(posix)));
    // A plain pointer, taken before ownership moves to the caller, through which EndSetup and the
    // MPI handle are reached later.
    env_->set_opened(opened.get());
    *file = std::move(opened);
    return 0;
  }
  // Format 3 never relocates, the only user of renames.
  int Rename(const std::string&, const std::string&) override { return Shared(ENOTSUP); }
  int Remove(const std::string& name) override {
    return Shared(rank_ == 0 ? posix_->Remove(name) : 0);
  }
  int Identity(const std::string& name, FileIdentity* identity) override {
    int err = rank_ == 0 ? posix_->Identity(name, identity) : 0;
    unsigned long long ids[2] = {identity->device, identity->inode};
    // Sent even when process 0 failed, so that the number of broadcasts is the same everywhere;
    // the error follows.
    MPI_Bcast(ids, 2, MPI_UNSIGNED_LONG_LONG, 0, comm_);
    identity->device = ids[0];
    identity->inode = ids[1];
    return Shared(err);
  }
  int Sync() override { return Shared(rank_ == 0 ? posix_->Sync() : 0); }

 private:
  int Shared(int err) {
    MPI_Bcast(&err, 1, MPI_INT, 0, comm_);
    return err;
  }

  MpiEnv* env_;
  MPI_Comm comm_;
  MPI_Info info_;
  std::string path_;
  std::unique_ptr<EnvDirectory> posix_;
  int rank_ = 0;
};

}  // namespace

int MpiEnv::OpenDirectory(const std::string& path, std::unique_ptr<EnvDirectory>* directory,
                          std::string* name) {
  MPI_Comm comm;
  // The directory takes over this duplicate on success; on an error it is freed here.
  MPI_Comm_dup(comm_, &comm);
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  std::unique_ptr<EnvDirectory> posix;
  int err = rank == 0 ? PosixEnv()->OpenDirectory(path, &posix, name) : 0;
  MPI_Bcast(&err, 1, MPI_INT, 0, comm);
  if (err != 0) {
    MPI_Comm_free(&comm);
    return err;
  }
  // The name is process 0's, as resolved through any symlinks.
  int length = static_cast<int>(name->size());
  // The length goes first because the others must size their string before the characters arrive.
  MPI_Bcast(&length, 1, MPI_INT, 0, comm);
  name->resize(static_cast<size_t>(length));
  MPI_Bcast(&(*name)[0], length, MPI_CHAR, 0, comm);
  directory->reset(new MpiDirectory(this, comm, info_, path, std::move(posix)));
  return 0;
}

}  // namespace internal
}  // namespace zarvo
