// options.hpp - the command line of zvcopy.
//
// Concept.  parse_options turns argv into CopyOptions: the input and output
// paths, the output's format and storage, and which variables and records
// to copy.  It reads nothing but argv; names and the record range are
// checked against the input once it is open, and so is the storage asked
// for, which only the extent format holds (unavailable_storage).
//
// Thread safety: plain functions on caller-owned data.
#ifndef ZVCOPY_OPTIONS_HPP
#define ZVCOPY_OPTIONS_HPP

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "slice.hpp"
#include "storage_request.hpp"

namespace zvcopy {

enum class OutputFormat { same_as_input, compact, large, extent };

struct CopyOptions {
  std::string input;
  std::string output;
  OutputFormat format = OutputFormat::same_as_input;
  std::vector<std::string> variables;  // empty: every variable
  bool records_given = false;
  zvtools::SliceRange records;
  ChunkRequest chunks;
  CompressRequest compress;
  bool shuffle = false;
  size_t slab_bytes = size_t(64) << 20;
  bool quiet = false;
  bool help = false;
  bool version = false;
};

// true when argv is well formed; otherwise `error` says what is wrong.
// --help and --version succeed without files.
bool parse_options(int argc, char** argv, CopyOptions& options, std::string& error);

// Empty when an output of the extent format (`extent_output`) or another
// can be stored as the options ask; otherwise the reason it cannot.
std::string unavailable_storage(const CopyOptions& options, bool extent_output);

void print_usage(std::ostream& os);

}  // namespace zvcopy

#endif  // ZVCOPY_OPTIONS_HPP
