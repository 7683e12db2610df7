// open_failure.cpp - the reason behind a failed open.
#include "open_failure.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <zarvo.h>

namespace zvtools {

// An operating-system failure gets the system's own reason where the path
// shows it, so that a mistyped name reads "No such file or directory"; a
// path that is no file says what it is.
std::string open_failure(const std::string& path, int status) {
  std::string message = zvstrerror(status);
  if (status != ZV_EIO && status != ZV_ENOTZV) return message;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return message + " (" + std::strerror(errno) + ")";
  if (S_ISDIR(info.st_mode)) return message + " (is a directory)";
  if (!S_ISREG(info.st_mode)) return message + " (not a regular file)";
  if (access(path.c_str(), R_OK) != 0) return message + " (" + std::strerror(errno) + ")";
  return message;
}

}  // namespace zvtools
