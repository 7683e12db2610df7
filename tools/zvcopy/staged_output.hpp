// staged_output.hpp - writing OUT under a temporary name and putting it in
// place only when it is whole.
//
// Concept.  create() makes a new file beside OUT (same folder, so the final
// rename is atomic), named ".OUT.zvcopy-PID-N" with OUT's name cut short
// enough that the core's own temporary names beside it still fit NAME_MAX;
// it is created exclusively, never over an existing file.  commit() makes
// the file durable (zvsync, zvclose), renames it over OUT and syncs the
// folder.  Until then OUT is untouched; discard() and SIGINT or SIGTERM
// remove the temporary file (the signals then end the process with status
// 1).  A kill that cannot be caught leaves the temporary file behind as
// litter, and OUT still untouched.
//
// Thread safety: one staged output per process (the signal handler knows
// one temporary name).
#ifndef ZVCOPY_STAGED_OUTPUT_HPP
#define ZVCOPY_STAGED_OUTPUT_HPP

#include <string>

namespace zvcopy {

class StagedOutput {
 public:
  StagedOutput() = default;
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;
  ~StagedOutput();  // discards what was not committed

  // Creates the temporary file in define mode, in `format`
  // (ZV_FORMAT_COMPACT, ZV_FORMAT_LARGE or ZV_FORMAT_EXTENT), fill mode off.
  // false with `error` on failure.
  bool create(const std::string& out_path, int format, std::string& error);

  int id() const { return id_; }
  const std::string& temp_path() const { return temp_path_; }

  bool commit(std::string& error);
  void discard();

 private:
  std::string out_path_;
  std::string temp_path_;
  int id_ = -1;
};

}  // namespace zvcopy

#endif  // ZVCOPY_STAGED_OUTPUT_HPP
