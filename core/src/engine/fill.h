// fill.h - writing a variable's fill value over a byte range, and copying a
// range from one file to another through a bounded buffer.
//
// Thread safety: plain functions; one thread per FileIo.
#ifndef ZARVO_ENGINE_FILL_H
#define ZARVO_ENGINE_FILL_H

#include <cstddef>
#include <cstdint>

#include "engine/file_io.h"
#include "format/fill_value.h"

namespace zarvo {
namespace internal {

// Fills [offset, offset + bytes) with repeats of fill (from VariableFill);
// the range starts on an element.
int FillRange(FileIo* io, uint64_t offset, uint64_t bytes, const FillElement& fill);

// Copies bytes from one file to another through scratch.
int CopyRange(const FileIo& from, uint64_t source, FileIo* to, uint64_t target, uint64_t bytes,
              unsigned char* scratch, size_t scratch_size);

// The most bytes of fill pattern built at once: ranges longer than this are
// written in pieces of it.
constexpr size_t kFillPatternBytes = 16384;

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_FILL_H
