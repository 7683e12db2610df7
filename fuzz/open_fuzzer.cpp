// libFuzzer target: arbitrary bytes opened as a zarvo file.  An input of at
// least 4096 bytes is a whole file: it is written to a scratch file, opened
// read-only and everything it shows is read with bounded buffers
// (read_everything.h); then again with its check values recomputed, so that
// mutations get past the checksums to the header decoder.  A shorter input
// is a header body (its first byte picks the format) that the target wraps
// in a prologue and a slot with right check values: the fuzzer then spends
// its mutations on the header itself.  Each file that opens is also opened
// for writing and closed.  An insane answer aborts, as a crash would.
#include <zarvo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

void OpenAndRead(const std::string& path, const std::vector<unsigned char>& bytes) {
  WriteAll(path, bytes);
  int id = -1;
  if (zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) != 0) return;
  std::string error = zvfuzz::ReadEverything(id, bytes.size());
  if (!error.empty()) {
    std::fprintf(stderr, "insane answer from a hostile file: %s\n", error.c_str());
    std::abort();
  }
  zvclose(id);
  if (zv__open(path.c_str(), ZV_WRITE, nullptr, &id) == 0) zvclose(id);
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
