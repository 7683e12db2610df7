// core_spy_calls.cpp - stand-ins for every function of zarvo.h: each
// records its call and forwards it to the core (see core_spy.h).
#include <zarvo.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "core_spy_internal.h"

namespace {

using core_spy_internal::enter;
using core_spy_internal::real;

long P(const void* p) { return static_cast<long>(reinterpret_cast<std::intptr_t>(p)); }
std::string T(const char* s) { return s ? std::string(s) : std::string("(null)"); }

#define CALLER __builtin_return_address(0)
#define NEXT(fn) static const auto next = real<decltype(&::fn)>(#fn)

}  // namespace

void core_spy_internal::link_calls() {}

// ---------------------------------------------------------------- files

extern "C" {

int zv__open(const char* path, int mode, unsigned int* hint, int* id) {
  NEXT(zv__open);
  // Stays -1 unless enter reports a failure and overwrites it: after fail("zv__open", 1, 5) the
  // next recorded call returns 5.
  int status = -1;
  if (enter("zv__open", CALLER, {mode, P(hint), P(id)}, {T(path)}, &status)) return status;
  return next(path, mode, hint, id);
}

int zv__create(const char* path, int mode, size_t initial_size, unsigned int* hint, int* id) {
  NEXT(zv__create);
  int status = -1;
  // The cast is required, since a size_t variable inside a braced list of longs is a narrowing
  // conversion.
  if (enter("zv__create", CALLER, {mode, static_cast<long>(initial_size), P(hint), P(id)},
            {T(path)}, &status))
    return status;
  return next(path, mode, initial_size, hint, id);
}

int zv_inq_format(int id, int* format) {
  NEXT(zv_inq_format);
  if (enter("zv_inq_format", CALLER, {id, P(format)}, {})) return -1;
  return next(id, format);
}

int zvredef(int id) {
  NEXT(zvredef);
  // No status pointer is passed, so a status given to fail has no effect here. The failure also
  // leaves zverr as it was, because the core is not entered.
  if (enter("zvredef", CALLER, {id}, {})) return -1;
  return next(id);
}

int zvendef(int id) {
  NEXT(zvendef);
  if (enter("zvendef", CALLER, {id}, {})) return -1;
  return next(id);
}

int zvsync(int id) {
  NEXT(zvsync);
  if (enter("zvsync", CALLER, {id}, {})) return -1;
  return next(id);
}

int zvabort(int id) {
  NEXT(zvabort);
  if (enter("zvabort", CALLER, {id}, {})) return -1;
  return next(id);
}

int zvclose(int id) {
  NEXT(zvclose);
  if (enter("zvclose", CALLER, {id}, {})) return -1;
  return next(id);
}

int zvsetfill(int id, int fillmode) {
  NEXT(zvsetfill);
  if (enter("zvsetfill", CALLER, {id, fillmode}, {})) return -1;
  return next(id, fillmode);
}

int zvinquire(int id, int* ndims, int* nvars, int* ngatts, int* recdim) {
  NEXT(zvinquire);
  if (enter("zvinquire", CALLER, {id, P(ndims), P(nvars), P(ngatts), P(recdim)}, {})) return -1;
  return next(id, ndims, nvars, ngatts, recdim);
}

void zv_advise(const char* routine, int status, const char* format, ...) {
  NEXT(zv_advise);
  // Holds at most 1023 characters and the terminator; longer text is cut, both in the record and
  // in what the core receives. A null format leaves it empty.
  char message[1024] = "";
  if (format) {
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
  }
  // The result is dropped, so the message goes on to the core even if a failure was pending.
  enter("zv_advise", CALLER, {status}, {T(routine), T(format), message});
  // Variadic arguments cannot be handed on to another variadic function, so the finished text is
  // sent through "%s". This also keeps a percent sign in the text from being read as a conversion.
  next(routine, status, "%s", message);
}

// ---------------------------------------------------------------- dimensions

int zvdimdef(int id, const char* name, long size) {
  NEXT(zvdimdef);
  if (enter("zvdimdef", CALLER, {id, size}, {T(name)})) return -1;
  return next(id, name, size);
}

int zvdimid(int id, const char* name) {
  NEXT(zvdimid);
  if (enter("zvdimid", CALLER, {id}, {T(name)})) return -1;
  return next(id, name);
}

int zvdiminq(int id, int dimid, char* name, long* size) {
  NEXT(zvdiminq);
  // The name is an output buffer here, not yet filled, so its address is recorded and its contents
  // are not read.
  if (enter("zvdiminq", CALLER, {id, dimid, P(name), P(size)}, {})) return -1;
  return next(id, dimid, name, size);
}

int zvdimrename(int id, int dimid, const char* name) {
  NEXT(zvdimrename);
  if (enter("zvdimrename", CALLER, {id, dimid}, {T(name)})) return -1;
  return next(id, dimid, name);
}

// ---------------------------------------------------------------- variables

int zvvardef(int id, const char* name, int type, int ndims, const int* dimids) {
  NEXT(zvvardef);
  std::vector<long> args{id, type, ndims, P(dimids)};
  // The dimension ids follow the four fixed arguments: two dimensions with ids 0 and 1 give id,
  // type, 2, address, 0, 1. A null array or a count of zero or less adds nothing, and the upper
  // limit bounds the read when a test passes an excessive count.
  for (int i = 0; dimids && i < ndims && i < ZV_MAX_VAR_DIMS; ++i) args.push_back(dimids[i]);
  if (enter("zvvardef", CALLER, std::move(args), {T(name)})) return -1;
  return next(id, name, type, ndims, dimids);
}

int zvvarid(int id, const char* name) {
  NEXT(zvvarid);
  if (enter("zvvarid", CALLER, {id}, {T(name)})) return -1;
  return next(id, name);
}

int zvvarinq(int id, int varid, char* name, int* type, int* ndims, int* dimids, int* natts) {
  NEXT(zvvarinq);
  if (enter("zvvarinq", CALLER, {id, varid, P(name), P(type), P(ndims), P(dimids), P(natts)}, {}))
    return -1;
  return next(id, varid, name, type, ndims, dimids, natts);
}

int zvvarrename(int id, int varid, const char* name) {
  NEXT(zvvarrename);
  if (enter("zvvarrename", CALLER, {id, varid}, {T(name)})) return -1;
  return next(id, varid, name);
}

int zvvarput(int id, int varid, const long* start, const long* count, const void* values) {
  NEXT(zvvarput);
  // Only the addresses of start, count and values are kept. The caller's arrays may be gone when a
  // test reads the record, so compare these entries but do not follow them.
  if (enter("zvvarput", CALLER, {id, varid, P(start), P(count), P(values)}, {})) return -1;
  return next(id, varid, start, count, values);
}

int zvvarget(int id, int varid, const long* start, const long* count, void* values) {
  NEXT(zvvarget);
  if (enter("zvvarget", CALLER, {id, varid, P(start), P(count), P(values)}, {})) return -1;
  return next(id, varid, start, count, values);
}

int zvvarputlong(int id, int varid, const long* start, const long* count, const long* values) {
  NEXT(zvvarputlong);
  if (enter("zvvarputlong", CALLER, {id, varid, P(start), P(count), P(values)}, {})) return -1;
  return next(id, varid, start, count, values);
}

int zvvargetlong(int id, int varid, const long* start, const long* count, long* values) {
  NEXT(zvvargetlong);
  if (enter("zvvargetlong", CALLER, {id, varid, P(start), P(count), P(values)}, {})) return -1;
  return next(id, varid, start, count, values);
}

// ---------------------------------------------------------------- attributes

int zvattput(int id, int varid, const char* name, int type, int count, const void* values) {
  NEXT(zvattput);
  // The name goes to texts, which shifts the later arguments: args[2] is the type and args[3] the
  // count.
  if (enter("zvattput", CALLER, {id, varid, type, count, P(values)}, {T(name)})) return -1;
  return next(id, varid, name, type, count, values);
}

int zvattputlong(int id, int varid, const char* name, int count, const long* values) {
  NEXT(zvattputlong);
  if (enter("zvattputlong", CALLER, {id, varid, count, P(values)}, {T(name)})) return -1;
  return next(id, varid, name, count, values);
}

int zvattinq(int id, int varid, const char* name, int* type, int* count) {
  NEXT(zvattinq);
  if (enter("zvattinq", CALLER, {id, varid, P(type), P(count)}, {T(name)})) return -1;
  return next(id, varid, name, type, count);
}

int zvattget(int id, int varid, const char* name, void* values) {
  NEXT(zvattget);
  if (enter("zvattget", CALLER, {id, varid, P(values)}, {T(name)})) return -1;
  return next(id, varid, name, values);
}

int zvattname(int id, int varid, int attnum, char* name) {
  NEXT(zvattname);
  if (enter("zvattname", CALLER, {id, varid, attnum, P(name)}, {})) return -1;
  return next(id, varid, attnum, name);
}

int zvattrename(int id, int varid, const char* name, const char* newname) {
  NEXT(zvattrename);
  // texts[0] is the old name and texts[1] the new one.
  if (enter("zvattrename", CALLER, {id, varid}, {T(name), T(newname)})) return -1;
  return next(id, varid, name, newname);
}

int zvattdel(int id, int varid, const char* name) {
  NEXT(zvattdel);
  if (enter("zvattdel", CALLER, {id, varid}, {T(name)})) return -1;
  return next(id, varid, name);
}

int zvtypelen(int type) {
  NEXT(zvtypelen);
  if (enter("zvtypelen", CALLER, {type}, {})) return -1;
  return next(type);
}

const char* zvstrerror(int status) {
  NEXT(zvstrerror);
  enter("zvstrerror", CALLER, {status}, {});
  return next(status);
}

}  // extern "C"
