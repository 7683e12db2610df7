// collective.h - what an open file needs from the group of processes that
// opened it together (an MPI communicator): agreement steps, an exchange of
// messages between processes, and one collective write.  The engine sees only this interface, so
// that it builds without MPI; the MPI implementation lives in core/src/mpi.
//
// Every method here except rank(), size() and IsCollective() is a collective
// step: all processes of the group call it the same number of times in the
// same order, or they wait for each other forever.  Results are statuses
// (ZV_NOERR, ZV_EIO...) that are identical on every process.
//
// Thread safety: one thread at a time, as for the file it belongs to.
#ifndef ZARVO_ENGINE_COLLECTIVE_H
#define ZARVO_ENGINE_COLLECTIVE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarvo {
namespace internal {

// One piece of a collective write: n bytes from memory to a file offset.
struct WritePiece {
  uint64_t offset;
  const void* data;
  size_t n;
};

// The collective calls, as their first step compares them.  A collective
// put adds its variable (kPut + varid): puts of different variables differ.
enum GroupCall : uint64_t {
  kCallEndef = 1,
  kCallRedef,
  kCallSync,
  kCallClose,
  kCallAbort,
  kCallRename,
  kCallPut,
};

class Collective {
 public:
  virtual ~Collective() = default;
  virtual int rank() const = 0;
  virtual int size() const = 0;
  // Every process's status in, one out: ZV_NOERR when all succeeded, else the
  // caller's own failure, or ZV_EMPIDIFF where only another process failed.
  virtual int AgreeStatus(int status) = 0;
  // Replaces each value by its maximum over the processes.
  virtual int AgreeMax(uint64_t* values, size_t n) = 0;
  // Every process's values, concatenated in rank order.
  virtual int Gather(const std::vector<uint64_t>& mine, std::vector<uint64_t>* all) = 0;
  virtual int Barrier() = 0;
  // Sends to[r] to process r (to has size() entries, empty where there is
  // nothing to send) and gives what every process sent this one in from[r].
  // Messages may be of any size; a failure is agreed, as AgreeStatus agrees
  // it, and leaves *from unspecified.
  virtual int Exchange(const std::vector<std::vector<unsigned char>>& to,
                       std::vector<std::vector<unsigned char>>* from) = 0;
  // Writes this process's pieces (none is allowed) as one collective
  // transfer of the whole group; pieces may come in any order.
  virtual int WriteAll(std::vector<WritePiece> pieces) = 0;
  // Whether puts of a variable are collective (zvmpicollective).
  virtual bool IsCollective(int varid) const = 0;
  virtual void SetCollective(int varid, bool collective) = 0;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_COLLECTIVE_H
