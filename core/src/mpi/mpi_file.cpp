/*
 * Moves the bytes of a file that a group of processes shares. While setup_ holds, process 0 does
 * the transfers through ReadOwn and WriteOwn and broadcasts the outcome; after that the same two
 * helpers serve each process for itself. The remaining calls end in an agreed result in either
 * phase, except Size, which becomes local too. Calls that are collective must be made by every
 * process in the same order, or some will wait for good.
 */
#include <zarvo.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "mpi/mpi_env.h"

namespace zarvo {
namespace internal {
namespace {
// MPI counts are ints: larger transfers go in pieces of this size.
constexpr size_t kMaxPiece = size_t{1} << 30;
}  // namespace

MpiFile::MpiFile(MPI_Comm comm, MPI_File file, std::unique_ptr<EnvFile> posix)
    : comm_(comm), file_(file), posix_(std::move(posix)) {
  MPI_Comm_rank(comm_, &rank_);
}

MpiFile::~MpiFile() {
  MPI_File_close(&file_);
  MPI_Comm_free(&comm_);
  posix_.reset();  // process 0's lock goes last, once nobody writes any more
}

int MpiFile::Shared(int err) {
  MPI_Bcast(&err, 1, MPI_INT, 0, comm_);
  return err;
}

int MpiFile::ReadOwn(uint64_t offset, void* data, size_t n, size_t* got) {
  *got = 0;
  auto* out = static_cast<unsigned char*>(data);
  while (*got < n) {
    // Each piece fits an int: a read of 2.5 GiB goes as 1, 1 and 0.5 GiB.
    const int k = static_cast<int>(std::min(n - *got, kMaxPiece));
    MPI_Status st;
    if (MPI_File_read_at(file_, static_cast<MPI_Offset>(offset + *got), out + *got, k, MPI_BYTE,
                         &st) != MPI_SUCCESS)
      return kMpiFailure;
    int count = 0;
    MPI_Get_count(&st, MPI_BYTE, &count);
    if (count <= 0) break;
    *got += static_cast<size_t>(count);
    // A short count means the end of the file, which is no error: asking for 100 bytes when 40
    // remain returns 0 with *got at 40.
    if (count < k) break;
  }
  return 0;
}

int MpiFile::Read(uint64_t offset, void* data, size_t n, size_t* got) {
  if (!setup_) return ReadOwn(offset, data, n, got);
  int err = rank_ == 0 ? ReadOwn(offset, data, n, got) : 0;
  // The error is shared before the count and the bytes, so after a failure everyone leaves here
  // and nobody waits in a later broadcast.
  if ((err = Shared(err)) != 0) return err;
  unsigned long long count = *got;
  MPI_Bcast(&count, 1, MPI_UNSIGNED_LONG_LONG, 0, comm_);
  *got = static_cast<size_t>(count);
  auto* bytes = static_cast<unsigned char*>(data);
  // All processes now hold the same *got, so they make equally many broadcasts.
  for (size_t done = 0; done < *got;) {
    const int k = static_cast<int>(std::min(*got - done, kMaxPiece));
    MPI_Bcast(bytes + done, k, MPI_BYTE, 0, comm_);
    done += static_cast<size_t>(k);
  }
  return 0;
}

int MpiFile::WriteOwn(uint64_t offset, const void* data, size_t n) {
  const auto* in = static_cast<const unsigned char*>(data);
  for (size_t done = 0; done < n;) {
    const int k = static_cast<int>(std::min(n - done, kMaxPiece));
    MPI_Status st;
    // The buffer is only read; MPI-2 signatures lack the const.
    if (MPI_File_write_at(file_, static_cast<MPI_Offset>(offset + done),
                          const_cast<unsigned char*>(in + done), k, MPI_BYTE, &st) != MPI_SUCCESS)
      return kMpiFailure;
    int count = 0;
    MPI_Get_count(&st, MPI_BYTE, &count);
    // Unlike a read, a write that moved fewer bytes than asked is a failure.
    if (count != k) return kMpiFailure;
    done += static_cast<size_t>(k);
  }
  return 0;
}

int MpiFile::Write(uint64_t offset, const void* data, size_t n) {
  if (!setup_) return WriteOwn(offset, data, n);
  // During setup the data of the other processes is ignored; they only learn the result.
  return Shared(rank_ == 0 ? WriteOwn(offset, data, n) : 0);
}

int MpiFile::Sync() {
  int failed = MPI_File_sync(file_) != MPI_SUCCESS;
  MPI_Allreduce(MPI_IN_PLACE, &failed, 1, MPI_INT, MPI_MAX, comm_);
  return failed ? kMpiFailure : 0;
}

int MpiFile::Size(uint64_t* size) {
  MPI_Offset at = 0;
  int err = MPI_File_get_size(file_, &at) == MPI_SUCCESS ? 0 : kMpiFailure;
  if (setup_) {
    // Process 0's error and size replace what each process found itself, so all go on from one
    // size.
    err = Shared(err);
    MPI_Bcast(&at, 1, MPI_OFFSET, 0, comm_);
  }
  *size = static_cast<uint64_t>(at);
  return err;
}

int MpiFile::Truncate(uint64_t size) {
  // Nobody may still be writing below the new size, nor start before it.
  MPI_Barrier(comm_);
  // Collective, and every process must pass the same size.
  int failed = MPI_File_set_size(file_, static_cast<MPI_Offset>(size)) != MPI_SUCCESS;
  MPI_Allreduce(MPI_IN_PLACE, &failed, 1, MPI_INT, MPI_MAX, comm_);
  return failed ? kMpiFailure : 0;
}

int MpiFile::LockExclusive() { return Shared(rank_ == 0 ? posix_->LockExclusive() : 0); }

int MpiFile::Identity(FileIdentity* identity) {
  int err = rank_ == 0 ? posix_->Identity(identity) : 0;
  // The pair is broadcast whatever the error, so the sequence of broadcasts never depends on the
  // outcome.
  unsigned long long ids[2] = {identity->device, identity->inode};
  MPI_Bcast(ids, 2, MPI_UNSIGNED_LONG_LONG, 0, comm_);
  identity->device = ids[0];
  identity->inode = ids[1];
  return Shared(err);
}

}  // namespace internal
}  // namespace zarvo
