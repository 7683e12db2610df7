// copy_plan.cpp - reading the input's schema and applying the selection.
#include "copy_plan.hpp"

#include <algorithm>

#include <zarvo.h>

namespace zvcopy {
namespace {

// Turns the open input and the command line's selection into a CopyPlan. build_plan reads the
// dimensions first, because the record count found there is needed both to resolve --records and
// to give record variables their shape. It then picks the variable ids, reads each variable, and
// keeps the dimensions that are in use. Failed library calls go through read_failure, which takes
// its text from the library's global zverr and so must run before another library call can change
// it.
PlanStatus read_failure(const char* what, std::string& error) {
  error = std::string("cannot read the ") + what + ": " + zvstrerror(zverr);
  return PlanStatus::read_error;
}

PlanStatus read_variable(int input, int varid, int recdim, long numrecs, VarPlan& var,
                         std::string& error) {
  char name[ZV_MAX_NAME + 1];
  int ndims = 0;
  // The first query yields the number of dimensions, which sizes input_dims before the second
  // query fills it.
  if (zvvarinq(input, varid, name, &var.type, &ndims, nullptr, nullptr) == -1)
    return read_failure("variables", error);
  var.input_id = varid;
  var.name = name;
  var.input_dims.assign(static_cast<size_t>(ndims), 0);
  if (zvvarinq(input, varid, nullptr, nullptr, nullptr, var.input_dims.data(), nullptr) == -1)
    return read_failure("variables", error);
  var.element_size = static_cast<size_t>(zvtypelen(var.type));
  var.record = ndims > 0 && var.input_dims[0] == recdim;
  var.slice_bytes = var.element_size;
  for (int d = 0; d < ndims; ++d) {
    long size = 0;
    if (zvdiminq(input, var.input_dims[d], nullptr, &size) == -1)
      return read_failure("dimensions", error);
    var.shape.push_back(var.input_dims[d] == recdim ? numrecs : size);
    // The record dimension is left out, so 8-byte values over 10 records of 4 x 5 give 8 * 4 * 5 =
    // 160 bytes, the size of one record.
    if (d > 0 || !var.record) var.slice_bytes *= static_cast<size_t>(size);
  }
  return PlanStatus::ok;
}

// The variables named with -v, in the input's order; a name the file lacks
// is a usage error.
PlanStatus select_variables(int input, const std::vector<std::string>& names, int nvars,
                            std::vector<int>& chosen, std::string& error) {
  if (names.empty()) {
    for (int v = 0; v < nvars; ++v) chosen.push_back(v);
    return PlanStatus::ok;
  }
  for (const std::string& name : names) {
    int varid = zvvarid(input, name.c_str());
    if (varid == -1) {
      error = "no variable named '" + name + "'";
      return PlanStatus::usage_error;
    }
    chosen.push_back(varid);
  }
  // Sorting the ids restores the input's order and brings duplicates together, which std::unique
  // needs: ids 3, 1, 3 become 1, 3.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return PlanStatus::ok;
}

PlanStatus choose_records(const CopyOptions& options, int recdim, long numrecs,
                          const std::string& recdim_name, CopyPlan& plan, std::string& error) {
  plan.first_record = 0;
  // Without --records the whole range is taken; a file without a record dimension gets a count of
  // 0.
  plan.record_count = recdim == -1 ? 0 : numrecs;
  if (!options.records_given) return PlanStatus::ok;
  if (recdim == -1) {
    error = "--records: the file has no record dimension";
    return PlanStatus::usage_error;
  }
  std::vector<long> start, count;
  if (!zvtools::resolve_slice({options.records}, {numrecs}, {recdim_name}, start, count, error)) {
    error = "--records: " + error;
    return PlanStatus::usage_error;
  }
  plan.first_record = start[0];
  plan.record_count = count[0];
  return PlanStatus::ok;
}

}  // namespace

PlanStatus build_plan(int input, const CopyOptions& options, CopyPlan& plan, std::string& error) {
  int ndims = 0, nvars = 0, recdim = -1;
  if (zvinquire(input, &ndims, &nvars, nullptr, &recdim) == -1 ||
      zv_inq_format(input, &plan.input_format) == -1)
    return read_failure("outline", error);
  std::vector<DimPlan> all_dims(static_cast<size_t>(ndims));
  long numrecs = 0;
  for (int d = 0; d < ndims; ++d) {
    char name[ZV_MAX_NAME + 1];
    long size = 0;
    if (zvdiminq(input, d, name, &size) == -1) return read_failure("dimensions", error);
    all_dims[d].input_id = d;
    all_dims[d].name = name;
    // A size of 0 marks the record dimension for later steps, so its real length is kept apart in
    // numrecs.
    all_dims[d].size = d == recdim ? 0 : size;
    if (d == recdim) numrecs = size;
  }
  PlanStatus status = choose_records(options, recdim, numrecs,
                                     recdim == -1 ? "" : all_dims[recdim].name, plan, error);
  if (status != PlanStatus::ok) return status;

  std::vector<int> chosen;
  status = select_variables(input, options.variables, nvars, chosen, error);
  if (status != PlanStatus::ok) return status;
  // Starts all true when no variable is named, so that dimensions no variable uses are copied too.
  // With -v only those of the chosen variables get set.
  std::vector<bool> dim_used(static_cast<size_t>(ndims), options.variables.empty());
  for (int varid : chosen) {
    VarPlan var;
    status = read_variable(input, varid, recdim, numrecs, var, error);
    if (status != PlanStatus::ok) return status;
    for (int d : var.input_dims) dim_used[d] = true;
    // Counts the selected records, while var.shape keeps the input's full record count. A variable
    // of 160 bytes per record adds 480 when --records picks 3.
    plan.total_bytes += static_cast<double>(var.slice_bytes) *
                        static_cast<double>(var.record ? plan.record_count : 1);
    plan.vars.push_back(var);
  }
  // Going by id keeps the input's order of dimensions. Positions in plan.dims can differ from
  // input ids once some are dropped, hence DimPlan::input_id.
  for (int d = 0; d < ndims; ++d)
    if (dim_used[d]) plan.dims.push_back(all_dims[d]);
  return PlanStatus::ok;
}

}  // namespace zvcopy
