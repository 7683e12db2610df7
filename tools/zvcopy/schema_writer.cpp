// schema_writer.cpp - dimensions, variables and attributes of the output.
#include "schema_writer.hpp"

#include <map>
#include <vector>

#include <zarvo.h>

namespace zvcopy {
namespace {

// Rebuilds the planned part of an input file's definition in an output file. define_schema goes
// through the dimensions, then the variables with their storage, then the attributes of the file
// and of each variable, and stops at the first call that fails. A map from input to output
// dimension ids and the list of new variable ids link these steps. Library errors become text
// through failed(), or through refused() where a type may be the cause. read_output_chunks reads
// the resulting chunk shapes back into the plan.
bool failed(const std::string& what, std::string& error) {
  error = what + ": " + zvstrerror(zverr);
  return false;
}

// Null means the type is not one of the wide ones, and refused() then falls back to the library's
// own message.
const char* wide_type_name(int type) {
  switch (type) {
    case ZV_INT8:
      return "int8";
    case ZV_UINT16:
      return "uint16";
    case ZV_UINT32:
      return "uint32";
    case ZV_INT64:
      return "int64";
    case ZV_UINT64:
      return "uint64";
    default:
      return nullptr;
  }
}

// The core's "not a type code" would hide why a valid input cannot be
// copied: the wide types exist in the extent format only.
bool refused(const std::string& what, int output, int type, std::string& error) {
  int format = 0;
  const char* name = wide_type_name(type);
  // The special message needs all of these: a bad-type error, a wide type and an output known not
  // to be extent. zverr is tested first, before zv_inq_format makes another library call.
  if (zverr != ZV_EBADTYPE || !name || zv_inq_format(output, &format) == -1 ||
      format == ZV_FORMAT_EXTENT)
    return failed(what, error);
  error = what + ": its type " + name + " exists in the extent format only, not in the " +
          (format == ZV_FORMAT_COMPACT ? "compact" : "large") + " format (--format extent)";
  return false;
}

// Every attribute of one variable (or the file, -1), in order.
bool copy_attributes(int input, int in_var, int output, int out_var, const std::string& owner,
                     std::string& error) {
  int natts = 0;
  if (in_var == -1 ? zvinquire(input, nullptr, nullptr, &natts, nullptr) == -1
                   : zvvarinq(input, in_var, nullptr, nullptr, nullptr, nullptr, &natts) == -1)
    return failed("cannot read the attributes of " + owner, error);
  std::vector<unsigned char> values;
  for (int a = 0; a < natts; ++a) {
    char name[ZV_MAX_NAME + 1];
    int type = 0, count = 0;
    if (zvattname(input, in_var, a, name) == -1 ||
        zvattinq(input, in_var, name, &type, &count) == -1)
      return failed("cannot read the attributes of " + owner, error);
    // Sized before the read because zvattget gets only a bare pointer: 3 values of a 4-byte type
    // need 12 bytes. The buffer is reused from one attribute to the next.
    values.resize(static_cast<size_t>(count) * static_cast<size_t>(zvtypelen(type)));
    // An attribute with no values is still copied, but without a read and with a null data
    // pointer.
    if (count > 0 && zvattget(input, in_var, name, values.data()) == -1)
      return failed("cannot read attribute '" + std::string(name) + "' of " + owner, error);
    if (zvattput(output, out_var, name, type, count, count > 0 ? values.data() : nullptr) == -1)
      return refused("cannot write attribute '" + std::string(name) + "' of " + owner, output, type,
                     error);
  }
  return true;
}

}  // namespace

// The chunks and codec chosen for variable `id`.
static bool define_storage(int output, int id, const std::string& name, const StorageChoice& choice,
                           std::string& error) {
  if (choice.chunked && zvvardefchunk(output, id, choice.lengths.data()) == -1)
    return failed("cannot chunk variable '" + name + "'", error);
  if (choice.set_codec &&
      zvvardefcodec(output, id, choice.codec, choice.level, choice.shuffle) == -1)
    return failed("cannot compress variable '" + name + "'", error);
  return true;
}

void read_output_chunks(int output, const std::vector<int>& output_varids, CopyPlan& plan) {
  for (size_t i = 0; i < plan.vars.size() && i < output_varids.size(); ++i) {
    VarPlan& var = plan.vars[i];
    std::vector<long> lengths(var.shape.size(), 1);
    int chunked = 0;
    var.chunk_lengths.clear();
    // A scalar, a variable that is not chunked and a failed inquiry all end with empty
    // chunk_lengths, cleared above so that nothing stale remains.
    if (!var.shape.empty() &&
        zvvarinqchunk(output, output_varids[i], &chunked, lengths.data()) != -1 && chunked)
      var.chunk_lengths = lengths;
  }
}

bool define_schema(int input, int output, const CopyPlan& plan,
                   const std::vector<StorageChoice>& storage, std::vector<int>& output_varids,
                   std::string& error) {
  std::map<int, int> dim_ids;  // input id -> output id
  for (const DimPlan& dim : plan.dims) {
    int id = zvdimdef(output, dim.name.c_str(), dim.size);
    if (id == -1) return failed("cannot define dimension '" + dim.name + "'", error);
    dim_ids[dim.input_id] = id;
  }
  output_varids.clear();
  for (const VarPlan& var : plan.vars) {
    std::vector<int> dims;
    // at() throws if a variable uses a dimension the plan leaves out, so plan.dims must hold every
    // dimension of the planned variables.
    for (int d : var.input_dims) dims.push_back(dim_ids.at(d));
    int id = zvvardef(output, var.name.c_str(), var.type, static_cast<int>(dims.size()),
                      dims.empty() ? nullptr : dims.data());
    if (id == -1)
      return refused("cannot define variable '" + var.name + "'", output, var.type, error);
    size_t index = output_varids.size();
    // index is the variable's position in the plan, so storage must be in plan order; a variable
    // past its end gets no chunk or codec call.
    if (index < storage.size() && !define_storage(output, id, var.name, storage[index], error))
      return false;
    output_varids.push_back(id);
  }
  if (!copy_attributes(input, -1, output, -1, "the file", error)) return false;
  for (size_t i = 0; i < plan.vars.size(); ++i) {
    if (!copy_attributes(input, plan.vars[i].input_id, output, output_varids[i],
                         "variable '" + plan.vars[i].name + "'", error))
      return false;
  }
  return true;
}

}  // namespace zvcopy
