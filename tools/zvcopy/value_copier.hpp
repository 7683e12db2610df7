// value_copier.hpp - streaming the planned values from input to output.
//
// Concept.  Values move through one buffer of at most the slab budget (or
// one chunk, for a chunked output variable, copied whole chunk by whole
// chunk on its own: ChunkSlabWalker):
// each fixed variable in pieces cut by SlabWalker; the records in blocks of
// as many whole records as the budget holds, each block variable by
// variable (a record variable whose block alone exceeds the budget is cut
// further), so that input and output are both read and written in record
// order.  Every value is written, so the output needs no fill; except with
// `skip_fill` (an extent-format output), where runs equal to the output
// variable's fill value are left unwritten (they read as it without taking
// space), and records left short at the end get one fill value so that the
// record count is the input's.
//
// Thread safety: one thread at a time on the two files.
#ifndef ZVCOPY_VALUE_COPIER_HPP
#define ZVCOPY_VALUE_COPIER_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "copy_plan.hpp"
#include "progress.hpp"

namespace zvcopy {

// false with `error` when a read or a write fails (or the buffer cannot be
// had).
bool copy_values(int input, int output, bool skip_fill, const CopyPlan& plan,
                 const std::vector<int>& output_varids, size_t slab_bytes, Progress& progress,
                 std::string& error);

}  // namespace zvcopy

#endif  // ZVCOPY_VALUE_COPIER_HPP
