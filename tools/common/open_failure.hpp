// open_failure.hpp - why a file could not be opened, in words.
//
// Thread safety: reads errno and the file system; call from one thread.
#ifndef ZVTOOLS_OPEN_FAILURE_HPP
#define ZVTOOLS_OPEN_FAILURE_HPP

#include <string>

namespace zvtools {

// The core's message for a failed open of `path` with this status.  An
// operating-system failure gets the system's own reason where the path shows
// it, so that a mistyped name reads "No such file or directory".
std::string open_failure(const std::string& path, int status);

}  // namespace zvtools

#endif  // ZVTOOLS_OPEN_FAILURE_HPP
