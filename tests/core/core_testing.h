// core_testing.h - small helpers shared by the tests of the core library:
// whole-file reads and writes, fill values, a text dump of a file's schema
// and data (for "did anything change?" checks) and a way to run a check in a
// forked child process.
//
// Header-only, so that each test program carries its own copy.  None of it is
// thread-safe; the tests use it from one thread.
#ifndef ZARVO_TESTS_CORE_TESTING_H
#define ZARVO_TESTS_CORE_TESTING_H

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zarvo.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace zvtest {

using ::TempDir;

// Sets zvopts for the scope and puts the previous value back.
class ScopedOptions {
 public:
  explicit ScopedOptions(int opts) : saved_(zvopts) { zvopts = opts; }
  ~ScopedOptions() { zvopts = saved_; }
  ScopedOptions(const ScopedOptions&) = delete;
  ScopedOptions& operator=(const ScopedOptions&) = delete;

 private:
  int saved_;
};

inline std::vector<unsigned char> ReadFileBytes(const std::string& path) {
  std::vector<unsigned char> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

// Replaces the content of path.  The file is rewritten in place and then cut
// to size, rather than truncated first: some filesystems flush a file that
// was truncated to nothing at its close, which thousands of rewrites feel.
inline bool WriteFileBytes(const std::string& path, const unsigned char* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == size && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  return ::close(fd) == 0 && ok;
}

inline bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& data) {
  return WriteFileBytes(path, data.data(), data.size());
}

inline bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The bytes of one fill value of a type code, in host order.
inline std::vector<unsigned char> FillBytes(int type) {
  std::vector<unsigned char> out(static_cast<size_t>(zvtypelen(type)));
  auto put = [&out](const auto& v) { std::memcpy(out.data(), &v, sizeof v); };
  switch (type) {
    case ZV_BYTE:
      put(static_cast<unsigned char>(ZV_FILL_BYTE));
      break;
    case ZV_CHAR:
      put(static_cast<char>(ZV_FILL_CHAR));
      break;
    case ZV_SHORT:
      put(static_cast<int16_t>(ZV_FILL_SHORT));
      break;
    case ZV_INT:
      put(static_cast<int32_t>(ZV_FILL_INT));
      break;
    case ZV_FLOAT:
      put(ZV_FILL_FLOAT);
      break;
    case ZV_DOUBLE:
      put(ZV_FILL_DOUBLE);
      break;
    case ZV_INT8:
      put(static_cast<int8_t>(ZV_FILL_INT8));
      break;
    case ZV_UINT16:
      put(static_cast<uint16_t>(ZV_FILL_UINT16));
      break;
    case ZV_UINT32:
      put(static_cast<uint32_t>(ZV_FILL_UINT32));
      break;
    case ZV_INT64:
      put(static_cast<int64_t>(ZV_FILL_INT64));
      break;
    case ZV_UINT64:
      put(static_cast<uint64_t>(ZV_FILL_UINT64));
      break;
    default:
      break;
  }
  return out;
}

// A text rendering of everything the inquiries tell about an open file, and
// (when with_data and the file is in data mode) every value of every variable.
inline std::string DumpFile(int id, bool with_data) {
  std::string out;
  char line[600];
  int ndims = -9, nvars = -9, ngatts = -9, recdim = -9, format = -9;
  if (zvinquire(id, &ndims, &nvars, &ngatts, &recdim) == -1) return "<inquire failed>";
  zv_inq_format(id, &format);
  std::snprintf(line, sizeof line, "file dims=%d vars=%d gatts=%d rec=%d fmt=%d\n", ndims, nvars,
                ngatts, recdim, format);
  out += line;
  for (int d = 0; d < ndims; ++d) {
    char name[ZV_MAX_NAME + 1] = "";
    long size = -1;
    zvdiminq(id, d, name, &size);
    std::snprintf(line, sizeof line, "dim %d %s %ld\n", d, name, size);
    out += line;
  }
  auto dump_atts = [&](int var, int natts) {
    for (int a = 0; a < natts; ++a) {
      char name[ZV_MAX_NAME + 1] = "";
      int type = 0, count = 0;
      zvattname(id, var, a, name);
      zvattinq(id, var, name, &type, &count);
      std::snprintf(line, sizeof line, "  att %d %s type=%d count=%d:", a, name, type, count);
      out += line;
      int len = zvtypelen(type);
      if (len > 0 && count >= 0) {
        std::vector<unsigned char> v(static_cast<size_t>(len) * count + 1);
        zvattget(id, var, name, v.data());
        for (size_t i = 0; i + 1 < v.size(); ++i) {
          std::snprintf(line, sizeof line, " %02x", v[i]);
          out += line;
        }
      }
      out += "\n";
    }
  };
  dump_atts(-1, ngatts);
  for (int v = 0; v < nvars; ++v) {
    char name[ZV_MAX_NAME + 1] = "";
    int type = 0, nd = 0, natts = 0;
    std::vector<int> dimids(ZV_MAX_VAR_DIMS);
    zvvarinq(id, v, name, &type, &nd, dimids.data(), &natts);
    std::snprintf(line, sizeof line, "var %d %s type=%d dims=", v, name, type);
    out += line;
    std::vector<long> start(static_cast<size_t>(nd) + 1, 0), count(static_cast<size_t>(nd) + 1, 0);
    size_t total = 1;
    for (int i = 0; i < nd; ++i) {
      long size = 0;
      zvdiminq(id, dimids[i], nullptr, &size);
      count[i] = size;
      total *= static_cast<size_t>(size);
      out += std::to_string(dimids[i]) + ",";
    }
    out += "\n";
    dump_atts(v, natts);
    if (with_data) {
      std::vector<unsigned char> data(total * static_cast<size_t>(zvtypelen(type)) + 1);
      if (zvvarget(id, v, start.data(), count.data(), data.data()) == -1) {
        out += "  <read refused>\n";
        continue;
      }
      out += "  data:";
      for (size_t i = 0; i + 1 < data.size(); ++i) {
        std::snprintf(line, sizeof line, "%02x", data[i]);
        out += line;
      }
      out += "\n";
    }
  }
  return out;
}

// What fn writes to stderr, as one string.
inline std::string CaptureStderr(const std::function<void()>& fn) {
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  int saved = dup(2);
  dup2(fileno(capture), 2);
  fn();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string out;
  std::rewind(capture);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, capture)) > 0) out.append(buf, n);
  std::fclose(capture);
  return out;
}

// Runs fn in a forked child and returns its exit code (0..255), or 1000 + the
// signal number if it died of a signal.  The child leaves with _exit so that
// it neither runs the parent's atexit handlers nor flushes its buffers twice.
inline int RunInChild(const std::function<int()>& fn) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int code = fn();
    std::fflush(nullptr);
    _exit(code);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return -1;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_CORE_TESTING_H
