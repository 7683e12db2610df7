// schema_writer.hpp - defining the output's dimensions, variables and
// attributes after the plan.
//
// Concept.  The output is in define mode; define_schema gives it the
// planned dimensions and variables (in the input's order, so ids keep
// their relative order) and every attribute of the file and of those
// variables, in their order, byte for byte.  A definition the output's
// format cannot hold (a large file copied to the compact format) fails with
// the core's reason.
//
// Thread safety: one thread at a time on the two files.
#ifndef ZVCOPY_SCHEMA_WRITER_HPP
#define ZVCOPY_SCHEMA_WRITER_HPP

#include <string>
#include <vector>

#include "chunk_layout.hpp"
#include "copy_plan.hpp"

namespace zvcopy {

// `storage` holds one choice per planned variable (chunks and codec).  On
// success `output_varids` holds the output's id of each planned variable.
// On failure `error` says what was refused or could not be read.
bool define_schema(int input, int output, const CopyPlan& plan,
                   const std::vector<StorageChoice>& storage, std::vector<int>& output_varids,
                   std::string& error);

// After the output's definition: each planned variable's chunk lengths in
// the output (the format's default layout included) into plan.vars.
void read_output_chunks(int output, const std::vector<int>& output_varids, CopyPlan& plan);

}  // namespace zvcopy

#endif  // ZVCOPY_SCHEMA_WRITER_HPP
