// report.h - how a failed call ends: the status goes into zverr and, under
// the option word zvopts, one line goes to standard error
// ("zarvo: ROUTINE: MESSAGE") and the process may exit(1).  Never called
// with a lock held, so that an exit cannot deadlock.
//
// Thread safety: zverr is the calling thread's own word and zvopts one plain
// int, as zarvo.h says; the lines are written with one stdio call each.
#ifndef ZARVO_API_REPORT_H
#define ZARVO_API_REPORT_H

namespace zarvo {
namespace internal {

// Records and reports a failure; path may be null, and so may hint, a
// sentence on what the caller can do instead that ends the report's line.
// Returns -1.
int Fail(const char* routine, int status, const char* path, const char* hint = nullptr);

// Records a negative answer to a question that may be asked (no such name):
// never reported, never fatal.  Returns -1.
int Answer(int status);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_API_REPORT_H
