// Dimensions.
#include <zarvo.h>

#include "api/call.h"

using namespace zarvo::internal;

extern "C" {

int zvdimdef(int id, const char* name, long size) {
  int dimid = -1;
  int r = WithFile("zvdimdef", id, [&](OpenFile& f) { return f.DefineDim(name, size, &dimid); });
  // r decides, not dimid: a failed definition returns -1 even if dimid had already been filled in.
  return r == -1 ? -1 : dimid;
}

int zvdimid(int id, const char* name) {
  int dimid = -1;
  int r = WithFile("zvdimid", id, [&](OpenFile& f) {
    std::string n;
    if (TakeQuery(name, &n) != ZV_NOERR) return ZV_EINVAL;
    // A name that is not found is no failure inside the callback; the negative result is turned
    // into ZV_ENONAME after WithFile has returned.
    dimid = f.schema().dim_names.Find(n);
    return ZV_NOERR;
  });
  if (r == -1) return -1;
  return dimid >= 0 ? dimid : Answer(ZV_ENONAME);
}

int zvdiminq(int id, int dimid, char* name, long* size) {
  return WithFile("zvdiminq", id, [&](OpenFile& f) {
    const Schema& s = f.schema();
    if (!s.HasDim(dimid)) return ZV_EBADDIM;
    const Dimension& d = s.dims[static_cast<size_t>(dimid)];
    CopyName(d.name, name);
    // The record dimension's length is the current record count, not d.size: with 12 records it
    // reports 12.
    if (size) *size = static_cast<long>(dimid == s.recdim ? s.numrecs : d.size);
    return ZV_NOERR;
  });
}

int zvdimrename(int id, int dimid, const char* name) {
  return WithFile("zvdimrename", id, [&](OpenFile& f) { return f.RenameDim(dimid, name); });
}

}  // extern "C"
