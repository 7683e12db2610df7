// Temporary entry points: every call of zarvo.h exists so that other parts
// can link while the engine is written.  Calls fail with ZV_EINVAL.
#include <zarvo.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Gives the C interface bodies that do no input or output on files. Most calls end in Refuse,
// which records ZV_EINVAL in zverr and returns -1, leaving arguments unread and output parameters
// unwritten. Only zvstrerror, zv_advise and zvtypelen compute something from their arguments.
// zvopts and zverr are plain globals shared by the whole process, with no locking; at 0, zvopts
// asks for neither messages nor an exit.
int zvopts = 0;
int zverr = 0;

namespace {
// Sets zverr directly and not through zv_advise, so a refused call prints nothing and does not end
// the process, whatever zvopts holds.
int Refuse() {
  zverr = ZV_EINVAL;
  return -1;
}
}  // namespace

extern "C" {

const char* zvstrerror(int status) {
  return status == ZV_NOERR ? "no error" : "unknown status";
}

void zv_advise(const char* routine, int status, const char* format, ...) {
  zverr = status;
  if (zvopts & ZV_VERBOSE) {
    std::fprintf(stderr, "zarvo: %s: ", routine ? routine : "?");
    va_list args;
    va_start(args, format);
    if (format) std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
  }
  // The exit comes last so that the message is written first. It depends on the option bit alone,
  // so any status ends the process, ZV_NOERR included.
  if (zvopts & ZV_FATAL) std::exit(1);
}

int zvtypelen(int type) {
  // Entry 0 only fills the place below the first code, so codes 1 to 6 index directly: code 6
  // gives 8, while code 7 fails the range test and gives -1.
  static const int kLengths[] = {-1, 1, 1, 2, 4, 4, 8};
  return type >= 1 && type <= 6 ? kLengths[type] : -1;
}

// This call and zv__create return the status itself, not the -1 of the other calls; Refuse runs
// only to set zverr.
int zv__open(const char*, int, unsigned int*, int*) { Refuse(); return ZV_EINVAL; }
int zv__create(const char*, int, size_t, unsigned int*, int*) { Refuse(); return ZV_EINVAL; }
int zv_inq_format(int, int*) { return Refuse(); }
int zvredef(int) { return Refuse(); }
int zvendef(int) { return Refuse(); }
int zvsync(int) { return Refuse(); }
int zvabort(int) { return Refuse(); }
int zvclose(int) { return Refuse(); }
int zvsetfill(int, int) { return Refuse(); }
int zvinquire(int, int*, int*, int*, int*) { return Refuse(); }
int zvdimdef(int, const char*, long) { return Refuse(); }
int zvdimid(int, const char*) { return Refuse(); }
int zvdiminq(int, int, char*, long*) { return Refuse(); }
int zvdimrename(int, int, const char*) { return Refuse(); }
int zvvardef(int, const char*, int, int, const int*) { return Refuse(); }
int zvvarid(int, const char*) { return Refuse(); }
// The -1 counts as a failure in var_type, which then keeps the type it was given.
int zvvarinq(int, int, char*, int*, int*, int*, int*) { return Refuse(); }
int zvvarrename(int, int, const char*) { return Refuse(); }
int zvvarput(int, int, const long*, const long*, const void*) { return Refuse(); }
int zvvarget(int, int, const long*, const long*, void*) { return Refuse(); }
int zvvarputlong(int, int, const long*, const long*, const long*) { return Refuse(); }
int zvvargetlong(int, int, const long*, const long*, long*) { return Refuse(); }
int zvattput(int, int, const char*, int, int, const void*) { return Refuse(); }
int zvattputlong(int, int, const char*, int, const long*) { return Refuse(); }
int zvattinq(int, int, const char*, int*, int*) { return Refuse(); }
int zvattget(int, int, const char*, void*) { return Refuse(); }
int zvattname(int, int, int, char*) { return Refuse(); }
int zvattrename(int, int, const char*, const char*) { return Refuse(); }
int zvattdel(int, int, const char*) { return Refuse(); }

}  // extern "C"
