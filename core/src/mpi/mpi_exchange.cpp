// Messages of any size between every pair of processes of a group.  MPI
// counts are ints, so a message goes in rounds of at most kMaxPiece bytes,
// all processes making as many rounds as the longest message needs.  The
// messages are sent and received where they are (a type per peer naming its
// message's absolute address): no copy of them is made.  Every process makes
// the same MPI calls whatever failed on it, so that none waits alone, and
// the outcome is agreed at the end.
#include <zarvo.h>

#include <algorithm>
#include <new>

#include "mpi/mpi_group.h"

namespace zarvo {
namespace internal {
namespace {
constexpr uint64_t kMaxPiece = uint64_t{512} << 20;

// The part of a message of `size` bytes at `data` that a round starting at
// byte `from` moves: a type and a count for MPI_Alltoallw.
void RoundPart(const unsigned char* data, uint64_t size, uint64_t from, MPI_Datatype* type,
               int* count) {
  const uint64_t n = size > from ? std::min(size - from, kMaxPiece) : 0;
  *count = n > 0 ? 1 : 0;
  *type = MPI_BYTE;
  if (n == 0) return;
  MPI_Aint address;
  MPI_Get_address(data + from, &address);
  const int length = static_cast<int>(n);
  MPI_Type_create_hindexed(1, &length, &address, MPI_BYTE, type);
  MPI_Type_commit(type);
}
}  // namespace

int MpiGroup::ExchangeRound(const std::vector<std::vector<unsigned char>>& to,
                            std::vector<std::vector<unsigned char>>* from, size_t from_byte) {
  const size_t n = static_cast<size_t>(size_);
  std::vector<MPI_Datatype> send_types(n), receive_types(n);
  std::vector<int> send_counts(n), receive_counts(n), zeros(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const std::vector<unsigned char>* out = i < to.size() ? &to[i] : nullptr;
    RoundPart(out ? out->data() : nullptr, out ? out->size() : 0, from_byte, &send_types[i],
              &send_counts[i]);
    RoundPart((*from)[i].data(), (*from)[i].size(), from_byte, &receive_types[i],
              &receive_counts[i]);
  }
  const bool ok = MPI_Alltoallw(MPI_BOTTOM, send_counts.data(), zeros.data(), send_types.data(),
                                MPI_BOTTOM, receive_counts.data(), zeros.data(),
                                receive_types.data(), comm_) == MPI_SUCCESS;
  for (size_t i = 0; i < n; ++i) {
    if (send_counts[i] > 0) MPI_Type_free(&send_types[i]);
    if (receive_counts[i] > 0) MPI_Type_free(&receive_types[i]);
  }
  return ok ? ZV_NOERR : ZV_EIO;
}

int MpiGroup::Exchange(const std::vector<std::vector<unsigned char>>& to,
                       std::vector<std::vector<unsigned char>>* from) {
  static_assert(sizeof(unsigned long long) == sizeof(uint64_t), "64-bit sizes");
  const size_t n = static_cast<size_t>(size_);
  int status = to.size() == n ? ZV_NOERR : ZV_EINVAL;
  std::vector<uint64_t> sending(n, 0), receiving(n, 0);
  for (size_t i = 0; status == ZV_NOERR && i < n; ++i) sending[i] = to[i].size();
  if (MPI_Alltoall(sending.data(), 1, MPI_UNSIGNED_LONG_LONG, receiving.data(), 1,
                   MPI_UNSIGNED_LONG_LONG, comm_) != MPI_SUCCESS) {
    status = ZV_EIO;
    receiving.assign(n, 0);
  }
  from->assign(n, {});
  uint64_t longest = 0;
  try {
    for (size_t i = 0; status == ZV_NOERR && i < n; ++i) {
      (*from)[i].resize(static_cast<size_t>(receiving[i]));
      longest = std::max({longest, sending[i], receiving[i]});
    }
  } catch (const std::bad_alloc&) {
    status = ZV_ENOMEM;
  }
  // Whether every process can take what it is sent is agreed before anything
  // is sent: one that cannot must not leave the others waiting in a round.
  if ((status = AgreeStatus(status)) != ZV_NOERR) {
    from->assign(n, {});
    return status;
  }
  uint64_t rounds = (longest + kMaxPiece - 1) / kMaxPiece;
  if (AgreeMax(&rounds, 1) != ZV_NOERR) status = ZV_EIO;
  const std::vector<std::vector<unsigned char>> none;
  for (uint64_t r = 0; r < rounds; ++r)
    if (ExchangeRound(status == ZV_NOERR ? to : none, from, static_cast<size_t>(r * kMaxPiece)) !=
        ZV_NOERR)
      status = ZV_EIO;
  return AgreeStatus(status);
}

}  // namespace internal
}  // namespace zarvo
