// mpi_group.h - the Collective steps of a file over an MPI communicator.
#ifndef ZARVO_MPI_MPI_GROUP_H
#define ZARVO_MPI_MPI_GROUP_H

#include <mpi.h>

#include <vector>

#include "engine/collective.h"

namespace zarvo {
namespace internal {

class MpiGroup : public Collective {
 public:
  // comm is duplicated; file is the open file's handle, which outlives
  // every collective write (the file closes before the group goes).
  MpiGroup(MPI_Comm comm, MPI_File file);
  ~MpiGroup() override;
  int rank() const override { return rank_; }
  int size() const override { return size_; }
  int AgreeStatus(int status) override;
  int AgreeMax(uint64_t* values, size_t n) override;
  int Gather(const std::vector<uint64_t>& mine, std::vector<uint64_t>* all) override;
  int Barrier() override;
  int Exchange(const std::vector<std::vector<unsigned char>>& to,
               std::vector<std::vector<unsigned char>>* from) override;
  int WriteAll(std::vector<WritePiece> pieces) override;
  bool IsCollective(int varid) const override;
  void SetCollective(int varid, bool collective) override;

 private:
  int WriteRound(const std::vector<WritePiece>& pieces);
  int ExchangeRound(const std::vector<std::vector<unsigned char>>& to,
                    std::vector<std::vector<unsigned char>>* from, size_t from_byte);

  MPI_Comm comm_;
  MPI_File file_;
  int rank_ = 0;
  int size_ = 1;
  std::vector<bool> collective_;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_MPI_MPI_GROUP_H
