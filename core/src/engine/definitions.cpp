// Dimensions, variables and renames.  Each checks everything before it
// changes anything; a rename in data mode is a commit point, undone in
// memory when its commit fails.
#include <zarvo.h>

#include "engine/collective.h"
#include "engine/open_file.h"
#include "format/names.h"
#include "format/types.h"

namespace zarvo {
namespace internal {

int OpenFile::CheckWritable() const {
  if (!writable_) return ZV_EPERM;
  return InOpeningProcess() ? ZV_NOERR : ZV_EFORKED;
}

// Adds the stricter process test to CheckWritable, so a read-only handle gets ZV_EPERM before any
// fork is considered.
int OpenFile::CheckOwnedForCertain() const {
  if (int status = CheckWritable()) return status;
  return SurelyInOpeningProcess() ? ZV_NOERR : ZV_EFORKED;
}

int OpenFile::CheckDefinable() const {
  if (int status = CheckOwnedForCertain()) return status;
  return defining_ ? ZV_NOERR : ZV_ENOTINDEFINE;
}

// In data mode the new name may not be longer than the old: "depth" may become "level" or "z", but
// "height" gives ZV_ENOTINDEFINE.
int OpenFile::CheckRename(size_t old_length, size_t new_length) const {
  if (int status = CheckOwnedForCertain()) return status;
  return defining_ || new_length <= old_length ? ZV_NOERR : ZV_ENOTINDEFINE;
}

// In a group's data mode a rename is a collective commit: a process whose
// rename fails its own checks, or changes nothing, still takes part, or the
// others would wait for it.
int OpenFile::RefuseRename(int status) {
  // A forked child stays out of the agreement and returns its own ZV_EFORKED; in define mode a
  // refusal is local.
  const bool joins = collective_ && !defining_ && status != ZV_EFORKED;
  return joins ? AgreeCall(kCallRename, status) : status;
}

// Nothing changed, so there is nothing to undo, but the process must still match both the
// AgreeCall and the Commit of the others.
int OpenFile::KeepName() {
  return collective_ && !defining_ ? CommitRename([] {}) : ZV_NOERR;
}

// Expects the new name to be in schema_ already; undo takes it out again when the agreement or the
// commit fails.
int OpenFile::CommitRename(const std::function<void()>& undo) {
  if (defining_) return ZV_NOERR;
  if (collective_) {
    int agreed = AgreeCall(kCallRename, ZV_NOERR);
    if (agreed != ZV_NOERR) {
      undo();
      return agreed;
    }
  }
  // Without an extent_, Commit writes no header while header_changed_ is false. The earlier value
  // comes back on failure, so a change that was already owed stays owed.
  const bool was_changed = header_changed_;
  header_changed_ = true;
  int status = Commit(false);
  if (status != ZV_NOERR) {
    undo();
    header_changed_ = was_changed;
  }
  return status;
}

int OpenFile::DefineDim(const char* given_name, long size, int* id) {
  std::string name;
  int status = CheckDefinable();
  if (status == ZV_NOERR) status = TakeName(given_name, &name);
  if (status != ZV_NOERR) return status;
  if (schema_.dim_names.Find(name) >= 0) return ZV_ENAMEINUSE;
  // The limit itself is refused too, so the largest size is one below it.
  if (size < 0 || static_cast<uint64_t>(size) >= FormatLimit(schema_.format)) return ZV_EBADSIZE;
  // Size 0 asks for the record dimension, and a file has at most one: recdim is negative until it
  // is defined.
  if (size == 0 && schema_.recdim >= 0) return ZV_EUNLIMIT;
  if (schema_.dims.size() >= ZV_MAX_DIMS) return ZV_EMAXDIMS;
  const int dimid = static_cast<int>(schema_.dims.size());
  schema_.dims.push_back(Dimension{name, static_cast<uint64_t>(size)});
  schema_.dim_names.Add(name, dimid);
  if (size == 0) schema_.recdim = dimid;
  *id = dimid;
  return ZV_NOERR;
}

int OpenFile::DefineVar(const char* given_name, int type, int ndims, const int* dimids, int* id) {
  std::string name;
  int status = CheckDefinable();
  if (status == ZV_NOERR) status = TakeName(given_name, &name);
  if (status != ZV_NOERR) return status;
  if (!IsTypeOfFormat(type, schema_.format)) return ZV_EBADTYPE;
  if (ndims < 0) return ZV_EINVAL;
  if (ndims > ZV_MAX_VAR_DIMS) return ZV_EMAXVARDIMS;
  if (ndims > 0 && dimids == nullptr) return ZV_EINVAL;
  // Built aside, so a bad dimension halfway through the list leaves schema_ untouched.
  Variable var;
  var.name = name;
  var.type = type;
  for (int i = 0; i < ndims; ++i) {
    if (!schema_.HasDim(dimids[i])) return ZV_EBADDIM;
    // The record dimension may only come first: with recdim 2, {2, 0} passes, while {0, 2} and {2,
    // 2} give ZV_EUNLIMPOS.
    if (dimids[i] == schema_.recdim && i != 0) return ZV_EUNLIMPOS;
    var.dims.push_back(dimids[i]);
  }
  if (schema_.var_names.Find(name) >= 0) return ZV_ENAMEINUSE;
  if (schema_.vars.size() >= ZV_MAX_VARS) return ZV_EMAXVARS;
  uint64_t bytes;
  if (!VariableBytes(schema_, var, &bytes)) return ZV_ETOOBIG;
  const int varid = static_cast<int>(schema_.vars.size());
  schema_.vars.push_back(std::move(var));
  // Uses the local name, since var was moved from; the id is the variable's index in vars.
  schema_.var_names.Add(name, varid);
  ApplyDefaultLayout(varid);
  *id = varid;
  return ZV_NOERR;
}

int OpenFile::RenameDim(int dimid, const char* given_name) {
  std::string name;
  int status = CheckWritable();
  if (status == ZV_NOERR) status = TakeName(given_name, &name);
  if (status != ZV_NOERR) return RefuseRename(status);
  if (!schema_.HasDim(dimid)) return RefuseRename(ZV_EBADDIM);
  Dimension& dim = schema_.dims[static_cast<size_t>(dimid)];
  // Tested before the lookup, which would find the dimension's own name and answer ZV_ENAMEINUSE.
  if (name == dim.name) return KeepName();
  if (schema_.dim_names.Find(name) >= 0) return RefuseRename(ZV_ENAMEINUSE);
  if ((status = CheckRename(dim.name.size(), name.size())) != ZV_NOERR) return RefuseRename(status);
  // Copied before dim.name is overwritten; the undo below needs it. The lambda may capture locals
  // by reference because CommitRename runs it before returning.
  std::string old = dim.name;
  schema_.dim_names.Rename(old, name);
  dim.name = name;
  return CommitRename([&] {
    schema_.dim_names.Rename(name, old);
    schema_.dims[static_cast<size_t>(dimid)].name = old;
  });
}

int OpenFile::RenameVar(int varid, const char* given_name) {
  std::string name;
  int status = CheckWritable();
  if (status == ZV_NOERR) status = TakeName(given_name, &name);
  if (status != ZV_NOERR) return RefuseRename(status);
  if (!schema_.HasVar(varid)) return RefuseRename(ZV_ENOTVAR);
  Variable& var = schema_.vars[static_cast<size_t>(varid)];
  if (name == var.name) return KeepName();
  if (schema_.var_names.Find(name) >= 0) return RefuseRename(ZV_ENAMEINUSE);
  // Last of the checks, since it needs the old name's length; from here on only CommitRename can
  // fail, and it restores both the index and the variable.
  if ((status = CheckRename(var.name.size(), name.size())) != ZV_NOERR) return RefuseRename(status);
  std::string old = var.name;
  schema_.var_names.Rename(old, name);
  var.name = name;
  return CommitRename([&] {
    schema_.var_names.Rename(name, old);
    schema_.vars[static_cast<size_t>(varid)].name = old;
  });
}

}  // namespace internal
}  // namespace zarvo
