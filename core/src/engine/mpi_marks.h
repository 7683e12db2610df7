// mpi_marks.h - the byte ranges that one process of a group wrote into each
// extent since the last commit.  At a commit the group combines them: each
// extent's written front (Extent::init) moves to the end of what anyone
// wrote, and the holes nobody wrote below it get the fill value.  A process
// never fills a gap at write time, since the gap may be another's data.
//
// Thread safety: one thread at a time.
#ifndef ZARVO_ENGINE_MPI_MARKS_H
#define ZARVO_ENGINE_MPI_MARKS_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace zarvo {
namespace internal {

// A written range [begin, end) of the extent of `var` that starts at logical
// offset `extent`; begin and end count from the extent's start.
struct WriteMark {
  uint64_t var;
  uint64_t extent;
  uint64_t begin;
  uint64_t end;
};

class WriteMarks {
 public:
  void Note(int var, uint64_t extent, uint64_t begin, uint64_t end);
  // Four numbers per mark, for a gather; ranges are merged per extent.
  std::vector<uint64_t> Encode() const;
  void Clear() { ranges_.clear(); }

  // Everyone's marks (concatenated Encode results) by extent, each list
  // sorted and merged; false when the numbers do not come in fours.
  static bool Decode(
      const std::vector<uint64_t>& all,
      std::map<std::pair<uint64_t, uint64_t>, std::vector<std::pair<uint64_t, uint64_t>>>* out);

 private:
  using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;
  static void Merge(Ranges* ranges);
  std::map<std::pair<uint64_t, uint64_t>, Ranges> ranges_;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_MPI_MARKS_H
