// io.hpp - what the workloads share: plain POSIX transfers that loop over
// short counts, file helpers, the value patterns, and the check of a zarvo
// call that turns a failure into a failed trial.  Stateless; any thread.
#ifndef ZARVO_BENCH_IO_HPP
#define ZARVO_BENCH_IO_HPP

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace bench {

// The whole count at the offset, or the trial fails.
void write_fully(int fd, const void* data, size_t bytes, off_t offset);
void read_fully(int fd, void* data, size_t bytes, off_t offset);

int open_or_fail(const std::string& path, int flags);
void close_or_fail(int fd);
off_t file_size(const std::string& path);
void remove_file(const std::string& path);

// The flags the workloads create their files with: ZV_CLOBBER (the compact
// format), or ZV_EXTENT under --format extent.  Set once by main, before any
// trial is forked.
int create_flags();
void set_create_flags(int flags);

// Where the `bytes` bytes of a file's only variable begin, its first n bytes
// being `head`: at the end of the file in the classic formats; in the extent
// format (whose header follows the data) on the first page that starts with
// them.  Fails the trial when there is none.
off_t variable_offset(const std::string& path, off_t bytes, const void* head, size_t n);

// A zarvo call returning -1 on failure; fails the trial with the status.
void zv_check(int rc, const char* what);
// zv__open and zv__create, which return a status.
void zv_status_check(int status, const char* what);

// The values that the workloads write and expect: distinct enough that a
// misplaced run shows, exact in float and double.
inline float bulk_value(long i) { return static_cast<float>(i % 1000003); }
inline float record_value(long rec, long j) {
  return static_cast<float>(rec % 100000) + 0.5f * static_cast<float>(j);
}
inline double grid_value(long row, long col) { return static_cast<double>(row * 2048 + col); }

// A small fixed-seed generator, the same in every trial.
struct Xorshift {
  unsigned long long state = 0x9E3779B97F4A7C15ull;
  unsigned long long next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

}  // namespace bench

#endif
