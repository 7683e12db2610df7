// Attributes of variables and of the file (variable id -1).
#include <zarvo.h>

#include <cstring>

#include "api/call.h"
#include "format/types.h"

using namespace zarvo::internal;

namespace {

// Common path of both attribute puts, which differ only in type and kind. kind tells PutAtt what
// the caller's array holds: kNative for values already in the attribute's type, kLongToInt for C
// longs to be stored as ZV_INT.
int PutAttribute(const char* routine, int id, int varid, const char* name, int type, int count,
                 const void* values, ValueKind kind) {
  return WithFile(routine, id,
                  [&](OpenFile& f) { return f.PutAtt(varid, name, type, count, values, kind); });
}

}  // namespace

extern "C" {

int zvattput(int id, int varid, const char* name, int type, int count, const void* values) {
  return PutAttribute("zvattput", id, varid, name, type, count, values, ValueKind::kNative);
}

int zvattputlong(int id, int varid, const char* name, int count, const long* values) {
  return PutAttribute("zvattputlong", id, varid, name, ZV_INT, count, values,
                      ValueKind::kLongToInt);
}

// On any failure, and when the attribute is missing, *type and *count keep what the caller had in
// them. Either pointer may be null when only the other answer is wanted.
int zvattinq(int id, int varid, const char* name, int* type, int* count) {
  bool missing = false;
  int r = WithFile("zvattinq", id, [&](OpenFile& f) {
    const AttributeList* atts = f.Attributes(varid);
    if (atts == nullptr) return ZV_ENOTVAR;
    std::string n;
    if (TakeQuery(name, &n) != ZV_NOERR) return ZV_EINVAL;
    int at = atts->Find(n);
    if (at < 0) {
      missing = true;  // asking is not an error: answered below, unreported
      return ZV_NOERR;
    }
    if (type) *type = atts->at(at).type;
    if (count) *count = static_cast<int>(atts->at(at).count);
    return ZV_NOERR;
  });
  // missing is set only after the id, the variable and the name have all passed, so this answer
  // cannot hide an earlier failure held in r.
  return missing ? Answer(ZV_ENOTATT) : r;
}

// No buffer size is passed: values must have room for the attribute's full stored bytes, so
// callers ask zvattinq for the type and count first.
int zvattget(int id, int varid, const char* name, void* values) {
  return WithFile("zvattget", id, [&](OpenFile& f) {
    const AttributeList* atts = f.Attributes(varid);
    if (atts == nullptr) return ZV_ENOTVAR;
    std::string n;
    if (TakeQuery(name, &n) != ZV_NOERR) return ZV_EINVAL;
    int at = atts->Find(n);
    if (at < 0) return ZV_ENOTATT;
    const Attribute& a = atts->at(at);
    // Tested before the null check, so an attribute without values can be read with a null buffer,
    // and memcpy is not reached with one.
    if (a.values.empty()) return ZV_NOERR;
    if (values == nullptr) return ZV_EINVAL;
    std::memcpy(values, a.values.data(), a.values.size());
    return ZV_NOERR;
  });
}

int zvattname(int id, int varid, int attnum, char* name) {
  return WithFile("zvattname", id, [&](OpenFile& f) {
    const AttributeList* atts = f.Attributes(varid);
    if (atts == nullptr) return ZV_ENOTVAR;
    // Numbers run from 0 to size() - 1: with three attributes, 2 is accepted and 3 gives
    // ZV_ENOTATT.
    if (attnum < 0 || attnum >= atts->size()) return ZV_ENOTATT;
    if (name == nullptr) return ZV_EINVAL;
    CopyName(atts->at(attnum).name, name);
    return ZV_NOERR;
  });
}

int zvattrename(int id, int varid, const char* name, const char* newname) {
  return WithFile("zvattrename", id,
                  [&](OpenFile& f) { return f.RenameAtt(varid, name, newname); });
}

int zvattdel(int id, int varid, const char* name) {
  return WithFile("zvattdel", id, [&](OpenFile& f) { return f.DeleteAtt(varid, name); });
}

}  // extern "C"
