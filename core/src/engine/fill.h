// fill.h - writing fill values over a byte range, and copying a range from
// one file to another through a bounded buffer.
//
// Thread safety: the fill patterns are built once and then only read.
#ifndef ZARVO_ENGINE_FILL_H
#define ZARVO_ENGINE_FILL_H

#include <cstddef>
#include <cstdint>

#include "engine/file_io.h"

namespace zarvo {
namespace internal {

// Fills [offset, offset + bytes) with the fill value of type; offset is
// aligned to the type's length.
int FillRange(FileIo* io, uint64_t offset, uint64_t bytes, int type);

// Copies bytes from one file to another through scratch.
int CopyRange(const FileIo& from, uint64_t source, FileIo* to, uint64_t target, uint64_t bytes,
              unsigned char* scratch, size_t scratch_size);

// A pattern of the fill value of type, kFillPatternBytes long.
constexpr size_t kFillPatternBytes = 16384;
const unsigned char* FillPattern(int type);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_FILL_H
