// main.cpp - zarvo_bench: measures zarvo against plain POSIX I/O of the same
// bytes, in one run, and prints the table.
//
//   zarvo_bench [--dir DIR] [--rounds N] [--only W1,W3,...] [--timeout S]
//               [--format compact|extent] [--verbose]
//
// --format extent makes the workloads' files in the extent format (W8, W9,
// W14 and W16 choose their formats themselves).
//
// --verbose also prints every sample of every variant, in round order.
// DIR holds the data files (default ./bench-data); it must lie on the
// filesystem under test.  Exit status: 0 when every row met its target.
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <zarvo.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "io.hpp"
#include "workloads.hpp"

namespace {

// Returns the text after the colon with leading blanks removed, so "MemTotal:   16384 kB" gives
// "16384 kB". A matching line without a colon comes back whole, one with nothing after the colon
// gives an empty string, and "?" means that no line matched or the file could not be read.
std::string first_line_with(const char* file, const char* prefix) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) {
      size_t colon = line.find(':');
      if (colon == std::string::npos) return line;
      size_t value = line.find_first_not_of(" \t", colon + 1);
      return value == std::string::npos ? "" : line.substr(value);
    }
  return "?";
}

// Tells the file system by the type number that statfs reports. ext2 and ext3 share their number
// with ext4, so they print as ext4 too.
const char* filesystem_name(const std::string& dir) {
  struct statfs fs {};
  if (statfs(dir.c_str(), &fs) != 0) return "?";
  // Compared as unsigned long because a value such as 0x9123683E does not fit a signed 32-bit
  // integer.
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:
      return "ext4";
    case 0x58465342:
      return "xfs";
    case 0x9123683E:
      return "btrfs";
    case 0x01021994:
      return "tmpfs";
    case 0x794C7630:
      return "overlayfs";
    default:
      return "other";
  }
}

// Call it after the options are parsed and the data directory exists: it prints the format held by
// create_flags(), and statfs on a missing directory would give "?".
void print_machine(const std::string& dir, int rounds) {
  struct utsname u {};
  uname(&u);
  std::printf("machine: %s, %ld CPUs online, %s memory, Linux %s\n",
              first_line_with("/proc/cpuinfo", "model name").c_str(), sysconf(_SC_NPROCESSORS_ONLN),
              first_line_with("/proc/meminfo", "MemTotal").c_str(), u.release);
  std::printf("data: %s (%s), no fsync in any variant but W16's zvsync; compiler %s\n", dir.c_str(),
              filesystem_name(dir), __VERSION__);
  std::printf("files: %s format (W8, W9, W14, W16: their own)\n",
              bench::create_flags() == ZV_EXTENT ? "extent" : "compact");
  std::printf(
      "method: %d rounds (W1, W2: twice as many) after a warm-up, "
      "variants interleaved (A B, B A, ...), one child process per "
      "trial; medians; ratio = "
      "median of per-round zarvo/baseline; peak+mem = peak resident "
      "memory above the caller's own buffers\n\n",
      rounds);
}

int usage() {
  std::fprintf(stderr,
               "usage: zarvo_bench [--dir DIR] [--rounds N] "
               "[--only W1,W2,...] [--timeout SECONDS] [--format compact|extent] [--verbose]\n");
  return 2;
}

}  // namespace

// Exit status 2 means that the run never started, through bad arguments or a directory that could
// not be made; 1 means that rows missed their target or failed.
int main(int argc, char** argv) {
  bench::Options options;
  options.dir = "bench-data";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The only option without a value, so it is handled before the code below takes the next
    // argument as one.
    if (arg == "--verbose") {
      options.verbose = true;
      continue;
    }
    // A last argument with nothing after it ends here, whether or not its name is known.
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (arg == "--dir") {
      options.dir = value;
    } else if (arg == "--rounds") {
      // atoi gives 0 for text that is not a number, so the test below rejects "abc" along with 0
      // and negative counts.
      options.rounds = std::atoi(value.c_str());
      if (options.rounds < 1) return usage();
    } else if (arg == "--timeout") {
      options.timeout_seconds = std::atoi(value.c_str());
      if (options.timeout_seconds < 1) return usage();
    } else if (arg == "--format") {
      if (value != "compact" && value != "extent") return usage();
      // Has to happen before run_suite, since the groups and their trials read the flags through
      // create_flags().
      bench::set_create_flags(value == "extent" ? ZV_EXTENT : ZV_CLOBBER);
    } else if (arg == "--only") {
      // Splits at commas, so "W1,W3" adds two names; a second --only adds to the list instead of
      // replacing it.
      std::stringstream list(value);
      std::string name;
      while (std::getline(list, name, ',')) options.only.push_back(name);
    } else {
      return usage();
    }
  }
  // A directory left by an earlier run is reused. mkdir makes only the last part of the path, so
  // its parent must already exist.
  if (mkdir(options.dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "zarvo_bench: cannot make %s: %s\n", options.dir.c_str(),
                 std::strerror(errno));
    return 2;
  }
  print_machine(options.dir, options.rounds);
  const std::string& d = options.dir;
  int missed = bench::run_suite(
      {bench::bulk_write_group(d), bench::bulk_read_group(d), bench::record_append_group(d),
       bench::time_series_group(d), bench::metadata_group(d), bench::small_slab_group(d),
       bench::interface_group(d), bench::extent_redefine_group(d), bench::extent_lazy_fill_group(d),
       bench::chunk_field_group(d), bench::fill_append_group(d), bench::column_group(d),
       bench::open_read_group(d), bench::commit_cost_group(d)},
      options);
  // The temporary string behind c_str() lives until printf has returned, so the pointer stays
  // valid for the call.
  std::printf("\n%s\n",
              missed == 0
                  ? "every target met"
                  : (std::to_string(missed) + " row(s) missed their target or failed").c_str());
  // The count itself is not returned, because an exit status keeps only its low 8 bits and 256
  // missed rows would read as success.
  return missed == 0 ? 0 : 1;
}
