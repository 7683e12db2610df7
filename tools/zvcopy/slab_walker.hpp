// slab_walker.hpp - cutting a hyperslab into pieces that fit a byte budget.
//
// Concept.  A region (a corner and edge lengths) of a variable is visited
// as a sequence of sub-slabs, in row-major order, each of at most `budget`
// bytes whenever one element fits: the trailing dimensions are taken whole
// as long as they fit, the dimension before them in runs of as many
// positions as fit, and the leading ones one position at a time.  So a
// record that alone exceeds the budget is split along its next dimension,
// and so on inward.  Pieces together cover the region exactly once.
//
// Thread safety: one walker per thread.
#ifndef ZVCOPY_SLAB_WALKER_HPP
#define ZVCOPY_SLAB_WALKER_HPP

#include <cstddef>
#include <vector>

namespace zvcopy {

class SlabWalker {
 public:
  SlabWalker(std::vector<long> corner, std::vector<long> edges, size_t element_size, size_t budget);

  // The next piece; false once the region is covered (at once for a region
  // with an edge of 0).
  bool next(std::vector<long>& start, std::vector<long>& count);

  // The byte size of the largest piece next() yields.
  size_t largest_piece_bytes() const { return largest_; }

 private:
  std::vector<long> corner_;
  std::vector<long> edges_;
  std::vector<long> position_;  // offsets from corner_ of the next piece
  size_t split_ = 0;            // the dimension cut into runs
  long run_ = 1;                // positions of split_ per piece
  size_t largest_ = 0;
  bool done_ = false;
};

}  // namespace zvcopy

#endif  // ZVCOPY_SLAB_WALKER_HPP
