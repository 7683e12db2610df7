// copy_plan.hpp - what of the input a copy takes over.
//
// Concept.  build_plan reads the input's schema through the core's C
// interface and applies the selection: every variable, or those named with
// -v (in the input's order), the dimensions they use (all of them when no
// variable is named), and the records of --records.  Names and the range
// are checked against the file here; what is wrong with them is a usage
// error, what cannot be read a read error.
//
// Thread safety: reads one open file; one thread at a time.
#ifndef ZVCOPY_COPY_PLAN_HPP
#define ZVCOPY_COPY_PLAN_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "options.hpp"

namespace zvcopy {

struct DimPlan {
  int input_id = -1;
  std::string name;
  long size = 0;  // 0: the record dimension
};

struct VarPlan {
  int input_id = -1;
  std::string name;
  int type = 0;
  size_t element_size = 0;
  std::vector<int> input_dims;
  std::vector<long> shape;  // the record dimension at the input's record count
  bool record = false;
  size_t slice_bytes = 0;           // bytes of one record (or of the whole fixed variable)
  std::vector<long> chunk_lengths;  // in the output; empty: contiguous
};

struct CopyPlan {
  int input_format = 0;
  std::vector<DimPlan> dims;
  std::vector<VarPlan> vars;
  long first_record = 0;   // in the input
  long record_count = 0;   // records the output gets
  double total_bytes = 0;  // of values to copy, for the progress bar
};

enum class PlanStatus { ok, usage_error, read_error };

PlanStatus build_plan(int input, const CopyOptions& options, CopyPlan& plan, std::string& error);

}  // namespace zvcopy

#endif  // ZVCOPY_COPY_PLAN_HPP
