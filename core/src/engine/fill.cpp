#include "engine/fill.h"

#include <zarvo.h>

namespace zarvo {
namespace internal {
int FillRange(FileIo* io, uint64_t offset, uint64_t bytes, const FillElement& fill) {
  // No longer than the range: filling a small record slice costs what
  // writing it does.  Pieces hold whole elements, so each starts anew.
  static_assert(kFillPatternBytes % 8 == 0, "pieces of whole elements");
  unsigned char pattern[kFillPatternBytes];
  const size_t built = bytes < sizeof pattern ? static_cast<size_t>(bytes) : sizeof pattern;
  RepeatElement(fill, 0, pattern, built);
  while (bytes > 0) {
    size_t piece = bytes < built ? static_cast<size_t>(bytes) : built;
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
