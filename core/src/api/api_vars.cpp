// Variables: definition and inquiry.
#include <zarvo.h>

#include "api/call.h"
#include "api/too_big_hint.h"

using namespace zarvo::internal;

extern "C" {

int zvvardef(int id, const char* name, int type, int ndims, const int* dimids) {
  int varid = -1;
  // WithFile calls this only when a failure's line will be printed. The refused variable is handed
  // over separately because TooBigHint adds it to its own copies of the schema to see which format
  // would hold it.
  auto hint = [&](const OpenFile& f, int status) -> const char* {
    if (status != ZV_ETOOBIG) return nullptr;
    // The engine refuses a size only after it has checked the type and
    // every dimension id.
    Variable refused;
    refused.type = type;
    refused.dims.assign(dimids, dimids + ndims);
    return TooBigHint(f.schema(), &refused);
  };
  int r = WithFile(
      "zvvardef", id, [&](OpenFile& f) { return f.DefineVar(name, type, ndims, dimids, &varid); },
      hint);
  return r == -1 ? -1 : varid;
}

int zvvarid(int id, const char* name) {
  int varid = -1;
  int r = WithFile("zvvarid", id, [&](OpenFile& f) {
    std::string n;
    if (TakeQuery(name, &n) != ZV_NOERR) return ZV_EINVAL;
    varid = f.schema().var_names.Find(n);
    return ZV_NOERR;
  });
  // A failed call has already set its own status; going on to Answer would overwrite it with
  // ZV_ENONAME. An unknown name counts as success up to here, so it is neither printed nor fatal.
  if (r == -1) return -1;
  return varid >= 0 ? varid : Answer(ZV_ENONAME);
}

int zvvarinq(int id, int varid, char* name, int* type, int* ndims, int* dimids, int* natts) {
  return WithFile("zvvarinq", id, [&](OpenFile& f) {
    const Schema& s = f.schema();
    if (!s.HasVar(varid)) return ZV_ENOTVAR;
    const Variable& v = s.vars[static_cast<size_t>(varid)];
    // The caller's buffer needs room for the name plus a terminating zero, and dimids below needs
    // one int per dimension. A null pointer skips that result.
    CopyName(v.name, name);
    if (type) *type = v.type;
    if (ndims) *ndims = static_cast<int>(v.dims.size());
    if (dimids)
      for (size_t i = 0; i < v.dims.size(); ++i) dimids[i] = v.dims[i];
    if (natts) *natts = v.atts.size();
    return ZV_NOERR;
  });
}

int zvvarrename(int id, int varid, const char* name) {
  return WithFile("zvvarrename", id, [&](OpenFile& f) { return f.RenameVar(varid, name); });
}

}  // extern "C"
