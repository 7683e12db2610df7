// libFuzzer target: arbitrary bytes opened as a zarvo file.  An input of at
// least 4096 bytes is a whole file: it is written to a scratch file, opened
// read-only and everything it shows is read with bounded buffers
// (read_everything.h); then again with its check values recomputed, so that
// mutations get past the checksums to the header decoder.  A shorter input
// is a header body (its first byte picks the format) that the target wraps
// in a prologue and a slot with right check values: the fuzzer then spends
// its mutations on the header itself.  Each file that opens is then opened
// for writing and, when its data is small, redefined (a dimension and an
// attribute added) and closed; what that writer leaves must open and read
// sanely.  An insane answer aborts, as a crash would.
#include <fcntl.h>
#include <unistd.h>
#include <zarvo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "format_probe.h"
#include "read_everything.h"

namespace {

std::string ScratchPath() {
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/zarvo-fuzz-" + std::to_string(getpid()) + ".zv";
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

[[noreturn]] void Insane(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

// An upper bound of the bytes the open file's data takes (saturating).
uint64_t DataBytes(int id) {
  int ndims = 0, nvars = 0, ngatts = 0, recdim = -1;
  zvinquire(id, &ndims, &nvars, &ngatts, &recdim);
  std::vector<int> dims(ZV_MAX_VAR_DIMS);
  uint64_t total = 0;
  const uint64_t kCap = uint64_t{1} << 40;
  for (int v = 0; v < nvars; ++v) {
    int type = 0, nd = 0;
    zvvarinq(id, v, nullptr, &type, &nd, dims.data(), nullptr);
    uint64_t bytes = static_cast<uint64_t>(zvtypelen(type) > 0 ? zvtypelen(type) : 8);
    for (int i = 0; i < nd; ++i) {
      long size = 0;
      zvdiminq(id, dims[i], nullptr, &size);
      bytes = size <= 0 ? 0 : bytes > kCap / static_cast<uint64_t>(size) ? kCap : bytes * size;
    }
    total = std::min(kCap, total + bytes);
  }
  return total;
}

void OpenAndRead(const std::string& path, const std::vector<unsigned char>& bytes) {
  WriteAll(path, bytes);
  int id = -1;
  if (zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) != 0) return;
  std::string error = zvfuzz::ReadEverything(id, bytes.size());
  if (!error.empty()) Insane("insane answer from a hostile file", error);
  uint64_t data = DataBytes(id);
  zvclose(id);
  if (zv__open(path.c_str(), ZV_WRITE, nullptr, &id) != 0) return;
  // A file small enough to rewrite: redefine it (which may move it) and
  // close; what the writer leaves must open again and be sane.
  if (data <= (uint64_t{1} << 22) && zvredef(id) == 0) {
    zvdimdef(id, "fuzz_extra", 3);
    zvattput(id, -1, "fuzz_note", ZV_CHAR, 5, "fuzzy");
    zvendef(id);
  }
  if (zvclose(id) != 0) return;
  if (int st = zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id); st != 0)
    Insane("a writer left a file that does not open", zvstrerror(st));
  error = zvfuzz::ReadEverything(id, UINT64_MAX);
  if (!error.empty()) Insane("insane answer from a rewritten file", error);
  zvclose(id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchPath();
  if (size < zvtest::kPrologueBytes) {
    int format = size > 0 && (data[0] & 1) ? ZV_FORMAT_LARGE : ZV_FORMAT_COMPACT;
    OpenAndRead(path, zvtest::FileAroundHeader(format, size > 0 ? data + 1 : data,
                                               size > 0 ? size - 1 : 0));
  } else {
    std::vector<unsigned char> bytes(data, data + size);
    OpenAndRead(path, bytes);
    std::vector<unsigned char> resealed = bytes;
    zvtest::Reseal(resealed);
    if (resealed != bytes) OpenAndRead(path, resealed);
  }
  ::unlink(path.c_str());
  return 0;
}
