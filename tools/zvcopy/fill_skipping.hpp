// fill_skipping.hpp - writing a piece of values into an extent-format file
// without storing the runs that equal the variable's fill value.
//
// Concept.  In the extent format a value never written reads as the
// variable's fill value and takes no space, so a copy that wrote every fill
// value would turn a sparse input into a dense output.  FillPattern holds
// the bytes of one fill value of an output variable (its _FillValue when
// that is exactly one value of its type, else the type's default);
// write_skipping_fill writes a piece line by line (a line: the piece's last
// dimension), each line as the runs that differ from the fill value, byte
// for byte, joined across gaps shorter than a page (which would not save a
// page anyway).  A piece without any fill value goes out in one write.
//
// Thread safety: plain functions on caller-owned data; one thread at a time
// on the output file.
#ifndef ZVCOPY_FILL_SKIPPING_HPP
#define ZVCOPY_FILL_SKIPPING_HPP

#include <cstddef>
#include <string>
#include <vector>

namespace zvcopy {

struct FillPattern {
  std::vector<unsigned char> bytes;  // empty: unknown type, nothing skipped
};

// The fill value of variable `varid` of the open file `id`, of `type`.
FillPattern read_fill_pattern(int id, int varid, int type);

// Writes the values of the piece [start, start + count) held in `values`
// (row-major) to variable `varid` of `output`.  `skipped_all` tells whether
// nothing was written (every value was the fill value).  false with `error`
// naming the variable when a write fails.
bool write_skipping_fill(int output, int varid, const std::string& name,
                         const std::vector<long>& start, const std::vector<long>& count,
                         const unsigned char* values, size_t element_size, const FillPattern& fill,
                         bool& skipped_all, std::string& error);

}  // namespace zvcopy

#endif  // ZVCOPY_FILL_SKIPPING_HPP
