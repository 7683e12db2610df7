// options.hpp - the command line of zvdump.
//
// Concept.  parse_options turns argv into DumpOptions: the file to inspect,
// the output form (text or JSON) and which variables' values to show, whole
// or as a hyperslab.  It reads nothing but argv; names and slice bounds are
// checked against the file later, once it is open.
//
// Thread safety: plain functions on caller-owned data.
#ifndef ZVDUMP_OPTIONS_HPP
#define ZVDUMP_OPTIONS_HPP

#include <iosfwd>
#include <string>
#include <vector>

#include "slice.hpp"

namespace zvdump {

using zvtools::parse_slice;
using zvtools::resolve_slice;
using zvtools::slice_text;
using zvtools::SliceRange;

// Values asked for one variable: all of them, or the hyperslab of `ranges`.
struct ValueRequest {
  std::string var;
  bool whole = true;
  std::vector<SliceRange> ranges;
};

struct DumpOptions {
  std::string path;
  bool json = false;
  bool check = false;    // --check: verify the headers instead of printing
  bool storage = false;  // --storage: each variable's storage in the outline
  bool all_values = false;
  bool help = false;
  bool version = false;
  // In command-line order; a later request for the same variable wins.
  std::vector<ValueRequest> requests;
};

// true when argv is well formed; otherwise `error` says what is wrong.
// --help and --version succeed without a file.
bool parse_options(int argc, char** argv, DumpOptions& options, std::string& error);

void print_usage(std::ostream& os);

}  // namespace zvdump

#endif  // ZVDUMP_OPTIONS_HPP
