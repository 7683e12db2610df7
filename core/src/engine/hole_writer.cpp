// Leaving the holes of a copied region unwritten (see hole_writer.h).
#include "engine/hole_writer.h"

#include <zarvo.h>

#include <algorithm>
#include <cstring>

#include "engine/os_error.h"

namespace zarvo {
namespace internal {
namespace {

// Write splits a buffer into data and long stretches of zeros, testing kBlock bytes at a time from
// the buffer's start. WriteRun writes the data and keeps written_end_ at the highest end reached.
// Finish compares that mark with the wanted end and lengthens the file if it is still shorter.
constexpr size_t kBlock = 4096;

// Equality with itself shifted by one byte makes neighbouring bytes equal, so a zero first byte
// settles the rest.
bool AllZero(const unsigned char* data, size_t n) {
  return n == 0 || (data[0] == 0 && std::memcmp(data, data + 1, n - 1) == 0);
}

}  // namespace

bool AllHoles(const FileIo& from, uint64_t offset, uint64_t n) {
  uint64_t data = n;
  return from.file()->DataBytes(offset, n, &data) == 0 && data == 0;
}

int HoleWriter::WriteRun(uint64_t offset, const unsigned char* data, size_t n) {
  if (n == 0) return ZV_NOERR;
  int status = to_->Write(offset, data, n);
  if (status == ZV_NOERR) written_end_ = std::max(written_end_, offset + n);
  return status;
}

int HoleWriter::Write(uint64_t offset, const unsigned char* data, size_t n, bool from_holes) {
  if (!from_holes || n < kMinHole) return WriteRun(offset, data, n);
  size_t pending = 0;  // bytes [pending, at) are still to be written
  size_t at = 0;
  while (at < n) {
    size_t run = at;
    while (run < n && AllZero(data + run, std::min(kBlock, n - run)))
      run += std::min(kBlock, n - run);
    // A shorter zero run stays pending and is written together with the data around it.
    if (run - at >= kMinHole) {
      int status = WriteRun(offset + pending, data + pending, at - pending);
      if (status != ZV_NOERR) return status;
      pending = run;
    }
    at = run == at ? at + std::min(kBlock, n - at) : run;
  }
  return WriteRun(offset + pending, data + pending, n - pending);
}

int HoleWriter::Finish(uint64_t end) {
  if (written_end_ >= end) return ZV_NOERR;
  int status = to_->Flush();
  if (status != ZV_NOERR) return status;
  uint64_t size = 0;
  int err = to_->file()->Size(&size);
  // Truncate would cut a file that already reaches past end.
  if (err == 0 && size < end) err = to_->file()->Truncate(end);
  return err != 0 ? IoFailure(err, "cannot extend the rewritten file") : ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
