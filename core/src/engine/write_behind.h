// write_behind.h - small per-variable write buffers of a format-3 writer.
// Record variables keep their data apart (each in its own extents), so
// records appended to several variables in turn would cost the file's one
// write window a flush per record.  Each of a few recent variables gets a
// buffer instead, taking the writes that continue it; anything else sends
// that variable's buffer on to the file's data path first.  What is still
// held here is newer than anything in the data path: reads overlay it.
//
// Thread safety: Overlaps and Overlay may run on several threads at once
// while no thread calls anything else.
#ifndef ZARVO_ENGINE_WRITE_BEHIND_H
#define ZARVO_ENGINE_WRITE_BEHIND_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file_io.h"

namespace zarvo {
namespace internal {

class WriteBehind {
 public:
  // Writes n bytes at file offset `offset` on behalf of variable `key`.
  int Write(FileIo* io, int key, uint64_t offset, const unsigned char* data, size_t n);
  // Sends every buffer on to io.
  int FlushAll(FileIo* io);
  bool empty() const { return streams_.empty(); }
  bool Overlaps(uint64_t offset, uint64_t n) const;
  // Copies the held bytes of [offset, offset + n) over out.
  void Overlay(uint64_t offset, uint64_t n, unsigned char* out) const;

 private:
  static constexpr size_t kStreams = 8;
  static constexpr size_t kCapacity = size_t{128} << 10;
  struct Stream {
    int key = 0;
    uint64_t offset = 0;
    std::vector<unsigned char> bytes;
    uint64_t used = 0;  // when last written, for choosing one to send on
  };
  int Flush(FileIo* io, Stream* s);
  std::vector<Stream> streams_;
  uint64_t clock_ = 0;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_WRITE_BEHIND_H
