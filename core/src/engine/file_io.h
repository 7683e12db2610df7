// file_io.h - one open file's data path: reads that see the bytes still
// waiting in the write buffer, and writes that gather small pieces.
//
// The write buffer is a window [offset, offset + length) of the file whose
// bytes in memory are the newest.  Small writes inside it, appended to it or
// a short gap after it land there (a gap is first loaded from the file, with
// read-ahead); anything else flushes it.  Large writes go straight from the
// caller's memory to the file.  So appending records one at a time costs one
// system call per buffer, and a strided slab of small pieces one read and one
// write per buffer.  Bytes past the end of the file read as zero.
//
// The process that made a FileIo is the only one whose bytes reach the file:
// in any other (a forked child, seen by a fork handler or not) every write
// to the file fails with ZV_EFORKED, while writes into the buffer, which is
// the child's own copy, still succeed.
//
// Thread safety: Read may run on several threads at once while no thread
// calls Write, Flush or Sync; everything else is one thread at a time.
#ifndef ZARVO_ENGINE_FILE_IO_H
#define ZARVO_ENGINE_FILE_IO_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/process.h"
#include "env/env.h"

namespace zarvo {
namespace internal {

class FileIo {
 public:
  // size: the file's size on disk now; buffer_size: the write buffer's.
  // writes: whether bytes are ever written through it.  One that is read
  // only has no owner to ask the kernel for (an open for reading then makes
  // no getpid), and refuses every write to the file with ZV_EPERM.
  FileIo(std::unique_ptr<EnvFile> file, uint64_t size, size_t buffer_size, bool writes = true);

  EnvFile* file() const { return file_.get(); }
  size_t buffer_size() const { return capacity_; }
  // Whether written bytes wait in memory (reads may then be served from it).
  bool buffering() const { return window_length_ > 0; }

  // Statuses (ZV_NOERR, ZV_EIO...); the OS cause is kept by IoFailure.
  int Read(uint64_t offset, void* data, size_t n) const;
  // Several independent reads at once (see EnvFile::ReadPieces).
  int ReadPieces(const ReadPiece* pieces, int count) const;
  // Sets *within to whether the n bytes at offset are the file's: below
  // the end of what this FileIo has seen or written (buffered bytes
  // included) or, past it, below the file's size now, since another
  // process may have grown the file since.  Bytes past the end read as
  // zeros, so this is what tells damage from data.  ZV_NOERR; ZV_EIO.
  int Holds(uint64_t offset, uint64_t n, bool* within) const;
  int Write(uint64_t offset, const void* data, size_t n);
  int Flush();
  // Flush, then make every byte written durable.
  int Sync();

  // Whether a short gap before a buffered write is loaded from the file and
  // written back with it.  Off where other processes write the same file:
  // the gap may be theirs.
  void set_load_gaps(bool load) { load_gaps_ = load; }

  // Forgets the window without writing it (the file is being abandoned).
  void Discard() { window_length_ = 0; }

 private:
  bool InWindow(uint64_t offset, size_t n) const;
  int StartWindow(uint64_t offset, const void* data, size_t n);
  int ExtendWindow(uint64_t offset, const void* data, size_t n);
  int ReadFile(uint64_t offset, void* data, size_t n) const;
  // Every write system call goes through here.
  int WriteFile(uint64_t offset, const void* data, size_t n);

  const pid_t owner_;  // 0 when read only: no process has that id
  std::unique_ptr<EnvFile> file_;
  uint64_t file_size_;
  size_t capacity_;
  std::vector<unsigned char> window_;  // allocated at the first buffered write
  uint64_t window_offset_ = 0;
  size_t window_length_ = 0;
  bool load_gaps_ = true;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_FILE_IO_H
