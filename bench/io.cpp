// io.cpp - POSIX helpers and the zarvo call check.
#include "io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zarvo.h>

#include <cerrno>
#include <cstring>

#include "trial.hpp"

namespace bench {

// After a short count the pointer, the remainder and the offset all move by n: if 4 of 10 bytes go
// out, the next pwrite sends 6 at offset + 4. A call interrupted by a signal is repeated
// unchanged, and a return of 0 fails the trial instead of looping.
void write_fully(int fd, const void* data, size_t bytes, off_t offset) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    ssize_t n = pwrite(fd, p, bytes, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(std::string("pwrite: ") + std::strerror(errno));
    p += n;
    bytes -= static_cast<size_t>(n);
    offset += n;
  }
}

void read_fully(int fd, void* data, size_t bytes, off_t offset) {
  char* p = static_cast<char*>(data);
  while (bytes > 0) {
    ssize_t n = pread(fd, p, bytes, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(std::string("pread: ") + std::strerror(errno));
    // End of file is not an error to pread and leaves errno unset, so it gets its own message.
    if (n == 0) fail("pread: unexpected end of file");
    p += n;
    bytes -= static_cast<size_t>(n);
    offset += n;
  }
}

int open_or_fail(const std::string& path, int flags) {
  // The mode 0644 matters only when flags include O_CREAT.
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) fail("open " + path + ": " + std::strerror(errno));
  return fd;
}

void close_or_fail(int fd) {
  if (close(fd) != 0) fail(std::string("close: ") + std::strerror(errno));
}

off_t file_size(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) fail("stat " + path + ": " + std::strerror(errno));
  return st.st_size;
}

void remove_file(const std::string& path) {
  // A file that is already absent is fine, so a setup() may call this before the first create.
  if (unlink(path.c_str()) != 0 && errno != ENOENT)
    fail("unlink " + path + ": " + std::strerror(errno));
}

void zv_check(int rc, const char* what) {
  // These calls return only -1, so the reason is taken from the library's global zverr;
  // zv_status_check below has it in the status itself.
  if (rc < 0) fail(std::string(what) + ": " + zvstrerror(zverr));
}

void zv_status_check(int status, const char* what) {
  if (status != 0) fail(std::string(what) + ": " + zvstrerror(status));
}

namespace {
int g_create_flags = ZV_CLOBBER;
constexpr off_t kPage = 4096;
}  // namespace

off_t variable_offset(const std::string& path, off_t bytes, const void* head, size_t n) {
  const off_t size = file_size(path);
  if (size < bytes) fail("file shorter than its variable");
  if (g_create_flags != ZV_EXTENT) return size - bytes;
  int fd = open_or_fail(path, O_RDONLY);
  std::string page(n, '\0');
  // Only pages with room for the whole variable are tried: with 8192 bytes in a file of 12388,
  // those at 0 and 4096. This also keeps the read of n bytes inside the file as long as n is no
  // more than bytes.
  for (off_t at = 0; at + bytes <= size; at += kPage) {
    read_fully(fd, &page[0], n, at);
    if (std::memcmp(page.data(), head, n) == 0) {
      close_or_fail(fd);
      return at;
    }
  }
  close_or_fail(fd);
  fail("the variable's first values are on no page of the file");
  return 0;
}

int create_flags() { return g_create_flags; }
void set_create_flags(int flags) { g_create_flags = flags; }

}  // namespace bench
