// The option word, each thread's error word, status texts and the reporter.
#include "api/report.h"

#include <zarvo.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/os_error.h"
#include "format/types.h"

// A set of bits: ZV_VERBOSE prints the line, ZV_FATAL exits. At zero a failure shows only in zverr
// and the return value.
int zvopts = 0;

namespace zarvo {
namespace internal {
namespace {

// Trivially initialised: no thread pays for a constructor, and the word
// exists from the thread's first call.
thread_local int t_last_status = 0;

void Emit(const char* routine, const char* message) {
  // The line goes out in a single call so that lines from different threads do not mix piece by
  // piece. The flush matters if the program has given stderr a buffer.
  std::fprintf(stderr, "zarvo: %s: %s\n", routine ? routine : "(unknown)", message);
  std::fflush(stderr);
}

// Independent of ZV_VERBOSE: with ZV_FATAL alone the process ends without printing a line.
void ExitIfFatal() {
  if (zvopts & ZV_FATAL) std::exit(1);
}

}  // namespace

// Builds the line by appending at offset n: status text, operating-system cause, path, hint. For
// ZV_EPERM on "a.zv" the status text leaves n at 26, and the path part adds 13 to make 39.
int Fail(const char* routine, int status, const char* path, const char* hint) {
  zverr = status;
  if (zvopts & ZV_VERBOSE) {
    char message[1024];
    int n = std::snprintf(message, sizeof message, "%s", zvstrerror(status));
    const OsFailure& os = LastOsFailure();
    // The recorded cause is added only for the two statuses it can explain. For any other status
    // it could be left over from an earlier failure, which is also why StatusOf clears it when it
    // turns an exception into one of these.
    if ((status == ZV_EIO || status == ZV_ENOMEM) && os.err != 0 && n >= 0 &&
        static_cast<size_t>(n) < sizeof message)
      n += std::snprintf(message + n, sizeof message - static_cast<size_t>(n), ": %s: %s",
                         os.action ? os.action : "failed", std::strerror(os.err));
    // snprintf returns the length it wanted, not what it wrote, so n can pass 1024 after a cut.
    // Without this test the next write would start beyond the array and the size subtraction would
    // wrap to a huge value. A line cut short simply loses its later parts.
    if (path && n >= 0 && static_cast<size_t>(n) < sizeof message)
      n += std::snprintf(message + n, sizeof message - static_cast<size_t>(n), ", file \"%s\"",
                         path);
    if (hint && n >= 0 && static_cast<size_t>(n) < sizeof message)
      std::snprintf(message + n, sizeof message - static_cast<size_t>(n), "; %s", hint);
    Emit(routine, message);
  }
  // Comes after the line is written, since exit does not return. It runs whether or not anything
  // was printed.
  ExitIfFatal();
  return -1;
}

int Answer(int status) {
  zverr = status;
  return -1;
}

}  // namespace internal
}  // namespace zarvo

extern "C" {

// Each thread gets a different address, good only while that thread lives, so a pointer kept by
// one thread does not show another's status.
int* zv__zverr_location(void) { return &zarvo::internal::t_last_status; }

// Returns string literals, so the caller frees nothing and the text stays valid. An unlisted
// status gets the default text and never null, which lets Fail and zv_advise print the result
// directly.
const char* zvstrerror(int status) {
  switch (status) {
    case ZV_NOERR:
      return "no error";
    case ZV_EBADID:
      return "not the id of an open file";
    case ZV_EBADDIM:
      return "no dimension with that id";
    case ZV_ENOTVAR:
      return "no variable with that id";
    case ZV_EBADNAME:
      return "name empty, longer than 255 bytes, not valid UTF-8, or holding a control character";
    case ZV_ENAMEINUSE:
      return "name already in use";
    case ZV_ENONAME:
      return "no dimension or variable of that name";
    case ZV_ENOTATT:
      return "no such attribute";
    case ZV_EBADTYPE:
      return "not a type code (or the wrong type for this call)";
    case ZV_EBADSIZE:
      return "dimension size negative or too large";
    case ZV_EUNLIMIT:
      return "the file already has an unlimited dimension";
    case ZV_EUNLIMPOS:
      return "the unlimited dimension may only come first";
    case ZV_EMAXDIMS:
      return "too many dimensions in the file";
    case ZV_EMAXVARS:
      return "too many variables in the file";
    case ZV_EMAXATTS:
      return "too many attributes";
    case ZV_EMAXVARDIMS:
      return "too many dimensions for one variable";
    case ZV_EEDGE:
      return "corner or edge out of range, negative or overflowing";
    case ZV_EPERM:
      return "the file is open read-only";
    case ZV_EINDEFINE:
      return "not allowed in define mode";
    case ZV_ENOTINDEFINE:
      return "allowed only in define mode";
    case ZV_ENOTZV:
      return "not a zarvo file";
    case ZV_ECORRUPT:
      return "damaged file: a check value does not match or the header contradicts itself";
    case ZV_EVERSION:
      return "file written by a newer format version";
    case ZV_ERANGE:
      return "value out of range for its type";
    case ZV_ETOOBIG:
      return "variable or record too large for the file's format";
    case ZV_ELOCKED:
      return "another writer holds the file open";
    case ZV_EIO:
      return "operating-system failure";
    case ZV_EINVAL:
      return "invalid argument";
    case ZV_EEXIST:
      return "the path exists and NOCLOBBER was given";
    case ZV_ENOMEM:
      return "out of memory";
    case ZV_EMAXFILES:
      return "no more file ids";
    case ZV_EFORKED:
      return "the file was opened by another process (a fork's parent); reopen it in this one";
    case ZV_EBUSY:
      return "the file changed too fast to follow; try again";
    case ZV_ELINKS:
      return "the file has several hard links: a redefinition that moves its data would split "
             "them";
    case ZV_EFILLVALUE:
      return "the variable's _FillValue cannot change once it has storage";
    case ZV_EMPIDIFF:
      return "the processes that opened the file together disagree, or another of them failed";
    case ZV_ESTORAGE:
      return "the variable already has storage: its layout and codec are fixed";
    case ZV_ENOTEXTENT:
      return "only files of the extent format (ZV_EXTENT) hold chunked or compressed variables";
    default:
      return "unknown status";
  }
}

// Like Fail, but with a printf-style message in place of the path, cause and hint, and without a
// return value. The format is expanded only under ZV_VERBOSE, while zverr is set in either case.
void zv_advise(const char* routine, int status, const char* format, ...) {
  zverr = status;
  if (zvopts & ZV_VERBOSE) {
    // Starts empty so that a null format still yields a valid string, and the line then ends after
    // the status text and colon.
    char message[1024] = "";
    if (format) {
      va_list args;
      va_start(args, format);
      std::vsnprintf(message, sizeof message, format, args);
      va_end(args);
    }
    // A full message takes 1023 bytes, the separator 2 and the final zero 1, which leaves 174 for
    // the status text, more than the longest one above needs.
    char line[1200];
    std::snprintf(line, sizeof line, "%s: %s", zvstrerror(status), message);
    zarvo::internal::Emit(routine, line);
  }
  zarvo::internal::ExitIfFatal();
}

int zvtypelen(int type) {
  const int length = zarvo::internal::TypeLength(type);
  // A code without a positive length gives -1 and sets ZV_EBADTYPE, so callers must test the
  // result before using it as a size.
  if (length > 0) return length;
  // A question about a code, like one about a name: answered, not reported.
  return zarvo::internal::Answer(ZV_EBADTYPE);
}

}  // extern "C"
