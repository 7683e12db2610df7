// hole_writer.h - writing a new file's region that copies a sparse one:
// runs of zero bytes that came from holes are left unwritten, so that holes
// stay holes (a new file reads zero there, as the format says unwritten
// bytes read), and the region still ends where it should.
//
// Thread safety: one thread, like the rewrite that uses it.
#ifndef ZARVO_ENGINE_HOLE_WRITER_H
#define ZARVO_ENGINE_HOLE_WRITER_H

#include <cstddef>
#include <cstdint>

#include "engine/file_io.h"

namespace zarvo {
namespace internal {

// Whether [offset, offset + n) of `from` is all holes (false when the env
// cannot tell, or on a failure to ask: then the bytes are read and written).
bool AllHoles(const FileIo& from, uint64_t offset, uint64_t n);

class HoleWriter {
 public:
  // to: a new file, written in increasing offsets and nowhere twice.
  explicit HoleWriter(FileIo* to) : to_(to) {}

  // Writes data at offset; with from_holes, runs of zeros of at least
  // kMinHole bytes are left out.  A status.
  int Write(uint64_t offset, const unsigned char* data, size_t n, bool from_holes);
  // Makes the file reach end when its last bytes were left out.
  int Finish(uint64_t end);

 private:
  // Shorter runs cost more system calls than the disk they would save.
  static constexpr size_t kMinHole = 64 * 1024;
  int WriteRun(uint64_t offset, const unsigned char* data, size_t n);

  FileIo* to_;
  uint64_t written_end_ = 0;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_HOLE_WRITER_H
