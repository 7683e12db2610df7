// chunk_layout.hpp - the chunk shape and codec each copied variable gets in
// an extent-format output.
//
// Concept.  With --chunks NAME=LEN,... a variable's dimensions named there
// get those lengths, the others their whole length, except the record
// dimension, which gets records as the automatic rule gives them.  With --chunks
// auto (also implied by --compress with a codec, or --shuffle, without
// --chunks) the rule aims at chunks of about 1 MiB: the dimensions are taken
// whole from the last one outward while the chunk stays within 1 MiB, the
// first that does not fit whole gets as many positions as fit and the ones
// before it 1; the record dimension then gets as many records as bring the
// chunk to 1 MiB, but at most 1024 unless the chunk would stay under 64 KiB
// (short chunks along time keep appending and reading single records
// cheap).  Without any storage option a variable keeps the input's chunks
// and codec (an extent-format input) or the output's default.  Scalars
// stay contiguous.  A chunk above 256 MiB is a usage error naming the
// variable.
//
// Thread safety: reads one open file; one thread at a time.
#ifndef ZVCOPY_CHUNK_LAYOUT_HPP
#define ZVCOPY_CHUNK_LAYOUT_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "copy_plan.hpp"
#include "options.hpp"

namespace zvcopy {

struct StorageChoice {
  bool chunked = false;
  std::vector<long> lengths;  // one per dimension when chunked
  bool set_codec = false;
  int codec = 0;  // ZV_CODEC_*
  int level = 0;  // 0: the codec's default
  int shuffle = 0;
};

// The lengths of the automatic rule for `var` (at least one dimension).
std::vector<long> automatic_chunk(const VarPlan& var, bool record);

// One choice per planned variable, for an output of the extent format.
// false with `error` (a usage error) for a --chunks name the file lacks or
// a chunk too large.
bool choose_storage(int input, const CopyPlan& plan, const CopyOptions& options,
                    std::vector<StorageChoice>& choices, std::string& error);

}  // namespace zvcopy

#endif  // ZVCOPY_CHUNK_LAYOUT_HPP
