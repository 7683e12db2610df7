#include "engine/fill.h"

#include <zarvo.h>

#include <vector>

#include "format/types.h"

namespace zarvo {
namespace internal {
namespace {

struct Patterns {
  std::vector<unsigned char> bytes[7];
};

const Patterns& AllPatterns() {
  static const Patterns* patterns = [] {
    auto* p = new Patterns();
    for (int type = 1; type <= 6; ++type) {
      p->bytes[type].resize(kFillPatternBytes);
      RepeatFill(type, 0, p->bytes[type].data(), kFillPatternBytes);
    }
    return p;
  }();
  return *patterns;
}

}  // namespace

const unsigned char* FillPattern(int type) { return AllPatterns().bytes[type].data(); }

int FillRange(FileIo* io, uint64_t offset, uint64_t bytes, int type) {
  const unsigned char* pattern = FillPattern(type);
  while (bytes > 0) {
    size_t piece = bytes < kFillPatternBytes ? static_cast<size_t>(bytes) : kFillPatternBytes;
    int status = io->Write(offset, pattern, piece);
    if (status != ZV_NOERR) return status;
    offset += piece;
    bytes -= piece;
  }
  return ZV_NOERR;
}

int CopyRange(const FileIo& from, uint64_t source, FileIo* to, uint64_t target, uint64_t bytes,
              unsigned char* scratch, size_t scratch_size) {
  while (bytes > 0) {
    size_t piece = bytes < scratch_size ? static_cast<size_t>(bytes) : scratch_size;
    int status = from.Read(source, scratch, piece);
    if (status == ZV_NOERR) status = to->Write(target, scratch, piece);
    if (status != ZV_NOERR) return status;
    source += piece;
    target += piece;
    bytes -= piece;
  }
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
