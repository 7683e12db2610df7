/*
 * Lets a group of processes agree on outcomes and maxima, gather lists and write together, over a
 * communicator of its own and a file handle that it uses but does not close. Apart from the
 * per-variable flags, which are local, each call must be made by every process in the same order,
 * even by one with nothing to contribute. WriteAll drives the writing: it cuts the pieces into
 * rounds, agrees on their number and hands each to WriteRound.
 */
#include "mpi/mpi_group.h"

#include <zarvo.h>

#include <algorithm>

namespace zarvo {
namespace internal {
namespace {
// One collective transfer moves at most this much per process (MPI counts
// and type sizes are ints); more takes several rounds, agreed by all.
constexpr size_t kMaxRound = size_t{512} << 20;
}  // namespace

MpiGroup::MpiGroup(MPI_Comm comm, MPI_File file) : file_(file) {
  // A duplicate keeps the group's messages apart from the caller's.
  MPI_Comm_dup(comm, &comm_);
  MPI_Comm_rank(comm_, &rank_);
  MPI_Comm_size(comm_, &size_);
}

MpiGroup::~MpiGroup() { MPI_Comm_free(&comm_); }

int MpiGroup::AgreeStatus(int status) {
  int failed = status != ZV_NOERR;
  if (MPI_Allreduce(MPI_IN_PLACE, &failed, 1, MPI_INT, MPI_MAX, comm_) != MPI_SUCCESS)
    return ZV_EIO;
  // A process keeps its own error and the rest learn only that someone failed: with ZV_EIO on one
  // of three, the other two get ZV_EMPIDIFF.
  if (status != ZV_NOERR) return status;
  return failed ? ZV_EMPIDIFF : ZV_NOERR;
}

// Takes the maximum element by element, in place, so n must be the same on all processes.
int MpiGroup::AgreeMax(uint64_t* values, size_t n) {
  static_assert(sizeof(unsigned long long) == sizeof(uint64_t), "64-bit reductions");
  return MPI_Allreduce(MPI_IN_PLACE, values, static_cast<int>(n), MPI_UNSIGNED_LONG_LONG, MPI_MAX,
                       comm_) == MPI_SUCCESS
             ? ZV_NOERR
             : ZV_EIO;
}

int MpiGroup::Gather(const std::vector<uint64_t>& mine, std::vector<uint64_t>* all) {
  int count = static_cast<int>(mine.size());
  std::vector<int> counts(static_cast<size_t>(size_)), starts(static_cast<size_t>(size_));
  if (MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, comm_) != MPI_SUCCESS)
    return ZV_EIO;
  size_t total = 0;
  for (int i = 0; i < size_; ++i) {
    // Counts of 2, 0 and 3 give starts of 0, 2 and 2 and a total of 5.
    starts[static_cast<size_t>(i)] = static_cast<int>(total);
    total += static_cast<size_t>(counts[static_cast<size_t>(i)]);
  }
  all->assign(total, 0);
  return MPI_Allgatherv(mine.data(), count, MPI_UNSIGNED_LONG_LONG, all->data(), counts.data(),
                        starts.data(), MPI_UNSIGNED_LONG_LONG, comm_) == MPI_SUCCESS
             ? ZV_NOERR
             : ZV_EIO;
}

int MpiGroup::Barrier() { return MPI_Barrier(comm_) == MPI_SUCCESS ? ZV_NOERR : ZV_EIO; }

bool MpiGroup::IsCollective(int varid) const {
  // A variable that was never set lies beyond the vector or holds false, so it counts as
  // independent.
  return varid >= 0 && static_cast<size_t>(varid) < collective_.size() &&
         collective_[static_cast<size_t>(varid)];
}

void MpiGroup::SetCollective(int varid, bool collective) {
  // varid must not be negative, as the cast would make it a huge size; zvmpicollective checks it
  // with HasVar first.
  if (static_cast<size_t>(varid) >= collective_.size())
    collective_.resize(static_cast<size_t>(varid) + 1, false);
  collective_[static_cast<size_t>(varid)] = collective;
}

int MpiGroup::WriteRound(const std::vector<WritePiece>& pieces) {
  // The file view names this process's pieces in file order, the memory
  // type the same pieces where the caller holds them.
  bool ok = true;
  if (pieces.empty()) {
    // Setting the view and writing are both collective, so a process without pieces still takes
    // part in each, with zero bytes.
    ok = MPI_File_set_view(file_, 0, MPI_BYTE, MPI_BYTE, "native", MPI_INFO_NULL) == MPI_SUCCESS;
    MPI_Status st;
    ok = MPI_File_write_at_all(file_, 0, nullptr, 0, MPI_BYTE, &st) == MPI_SUCCESS && ok;
    return ok ? ZV_NOERR : ZV_EIO;
  }
  std::vector<int> lengths;
  std::vector<MPI_Aint> at, from;
  for (const WritePiece& p : pieces) {
    lengths.push_back(static_cast<int>(p.n));
    at.push_back(static_cast<MPI_Aint>(p.offset));
    MPI_Aint address;
    // Absolute addresses, used with MPI_BOTTOM below, let pieces from separate buffers go out in
    // one write without being copied together.
    MPI_Get_address(p.data, &address);
    from.push_back(address);
  }
  const int n = static_cast<int>(pieces.size());
  MPI_Datatype in_file, in_memory;
  MPI_Type_create_hindexed(n, lengths.data(), at.data(), MPI_BYTE, &in_file);
  // Both types list the same lengths in the same order, which is what pairs each piece in memory
  // with its place in the file.
  MPI_Type_create_hindexed(n, lengths.data(), from.data(), MPI_BYTE, &in_memory);
  MPI_Type_commit(&in_file);
  MPI_Type_commit(&in_memory);
  ok = MPI_File_set_view(file_, 0, MPI_BYTE, in_file, "native", MPI_INFO_NULL) == MPI_SUCCESS;
  MPI_Status st;
  // The write is attempted even if setting the view failed; skipping it would leave the other
  // processes waiting.
  ok = MPI_File_write_at_all(file_, 0, MPI_BOTTOM, 1, in_memory, &st) == MPI_SUCCESS && ok;
  MPI_Type_free(&in_file);
  MPI_Type_free(&in_memory);
  return ok ? ZV_NOERR : ZV_EIO;
}

int MpiGroup::WriteAll(std::vector<WritePiece> pieces) {
  // MPI wants the displacements of a file view in non-decreasing order.
  std::sort(pieces.begin(), pieces.end(),
            [](const WritePiece& a, const WritePiece& b) { return a.offset < b.offset; });
  std::vector<std::vector<WritePiece>> rounds(1);
  size_t filled = 0;
  for (WritePiece p : pieces) {
    while (p.n > 0) {
      // Pieces of 300 and 400 MiB become a round of 300 + 212 and one of 188. Testing before
      // adding means that a full last round opens no empty one after it.
      if (filled == kMaxRound) {
        rounds.emplace_back();
        filled = 0;
      }
      const size_t k = std::min(p.n, kMaxRound - filled);
      rounds.back().push_back(WritePiece{p.offset, p.data, k});
      p.offset += k;
      p.data = static_cast<const unsigned char*>(p.data) + k;
      p.n -= k;
      filled += k;
    }
  }
  uint64_t count = rounds.size();
  if (AgreeMax(&count, 1) != ZV_NOERR) return ZV_EIO;
  // Processes with less to write are padded with empty rounds up to the agreed count.
  rounds.resize(static_cast<size_t>(count));
  int status = ZV_NOERR;
  // A failed round does not end the loop, since the others will still make the remaining ones.
  for (const auto& round : rounds)
    if (WriteRound(round) != ZV_NOERR) status = ZV_EIO;
  // Back to the plain view that independent transfers use.
  if (MPI_File_set_view(file_, 0, MPI_BYTE, MPI_BYTE, "native", MPI_INFO_NULL) != MPI_SUCCESS)
    status = ZV_EIO;
  return AgreeStatus(status);
}

}  // namespace internal
}  // namespace zarvo
