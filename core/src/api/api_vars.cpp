// Variables: definition and inquiry.
#include <zarvo.h>

#include "api/call.h"

using namespace zarvo::internal;

extern "C" {

int zvvardef(int id, const char* name, int type, int ndims, const int* dimids) {
  int varid = -1;
  int r = WithFile("zvvardef", id,
                   [&](OpenFile& f) { return f.DefineVar(name, type, ndims, dimids, &varid); });
  return r == -1 ? -1 : varid;
}

int zvvarid(int id, const char* name) {
  OpenFile* f = Registry::Instance().Find(id);
  if (f == nullptr) return Fail("zvvarid", ZV_EBADID, nullptr);
  std::string n;
  if (TakeQuery(name, &n) != ZV_NOERR) return Fail("zvvarid", ZV_EINVAL, f->path().c_str());
  int varid = f->schema().var_names.Find(n);
  return varid >= 0 ? varid : Answer(ZV_ENONAME);
}

int zvvarinq(int id, int varid, char* name, int* type, int* ndims, int* dimids, int* natts) {
  return WithFile("zvvarinq", id, [&](OpenFile& f) {
    const Schema& s = f.schema();
    if (!s.HasVar(varid)) return ZV_ENOTVAR;
    const Variable& v = s.vars[static_cast<size_t>(varid)];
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
