// file_reader.hpp - little-endian reads from a file at offsets, for the
// header check.
//
// Concept.  A FileReader reads a byte range of an open file through a small
// buffer, so that a header of any stated length is walked without holding it
// whole (a damaged file may state gigabytes).  Bytes past the end of the file
// read as zero, as the format says; reading past the reader's limit fails.
//
// Thread safety: one reader per thread.
#ifndef ZVDUMP_FILE_READER_HPP
#define ZVDUMP_FILE_READER_HPP

#include <cstdint>
#include <string>
#include <vector>

namespace zvdump {

class FileReader {
 public:
  // Reads of [position, limit) of the file open as `fd`.
  FileReader(int fd, uint64_t position, uint64_t limit);

  uint64_t position() const { return position_; }
  uint64_t limit() const { return limit_; }
  bool failed() const { return failed_; }  // an operating-system read failure

  bool read(void* out, uint64_t size);
  bool skip(uint64_t size);
  bool u32(uint32_t& value);
  bool u64(uint64_t& value);
  // A width-W (4 or 8) unsigned integer.
  bool word(int width, uint64_t& value);

 private:
  bool fill();

  int fd_;
  uint64_t position_;
  uint64_t limit_;
  std::vector<unsigned char> buffer_;
  uint64_t buffer_start_ = 0;
  bool failed_ = false;
};

// Reads [offset, offset + size) whole, zeros past the end of the file.
bool read_at(int fd, uint64_t offset, void* out, uint64_t size);

}  // namespace zvdump

#endif  // ZVDUMP_FILE_READER_HPP
