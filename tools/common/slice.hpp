// slice.hpp - hyperslab requests such as "temp[0:2, 1, :]".
//
// Concept.  A request names a variable and gives one range per leading
// dimension.  parse_slice reads the text alone; resolve_slice checks it
// against the variable's current shape and yields the corner and the edge
// lengths to read.  A range is an index I (one position), START:STOP with
// STOP excluded, or either bound left out (the dimension's start or end).
// Negative positions count from the end, as -1 for the last.
//
// Shared by the tools: zvdump's --slice and zvcopy's --records read the same
// notation.
//
// Thread safety: plain functions on caller-owned data.
#ifndef ZVTOOLS_SLICE_HPP
#define ZVTOOLS_SLICE_HPP

#include <string>
#include <vector>

namespace zvtools {

struct SliceRange {
  bool single = false;  // "I": one position, start only
  bool has_start = false;
  bool has_stop = false;
  long start = 0;
  long stop = 0;
};

// Reads one range ("I", "START:STOP", "START:", ":STOP" or ":"; blanks
// around the parts are ignored).
bool parse_range(const std::string& text, SliceRange& range, std::string& error);

// Splits "NAME[R,R,...]" into the name and its ranges.  A text without
// brackets selects the whole variable (no ranges).
bool parse_slice(const std::string& text, std::string& name, std::vector<SliceRange>& ranges,
                 std::string& error);

// Turns ranges into a corner and edges for a variable of this shape; the
// dimensions past the given ranges are taken whole.
bool resolve_slice(const std::vector<SliceRange>& ranges, const std::vector<long>& shape,
                   const std::vector<std::string>& dim_names, std::vector<long>& start,
                   std::vector<long>& count, std::string& error);

// "[0:2, 1:2, 0:4]": the notation zvdump prints for a hyperslab.
std::string slice_text(const std::vector<long>& start, const std::vector<long>& count);

}  // namespace zvtools

#endif  // ZVTOOLS_SLICE_HPP
