// header_body_check.hpp - whether a header's body is well formed, after
// docs/format.md section 3.2.
//
// Concept.  The body is walked field by field as the format lays it out:
// counts within their limits, names of 1 to 255 bytes of UTF-8 without
// control characters and unique in their namespace, known type codes, a
// single record dimension, dimension ids in range with the record dimension
// only first, and the last field ending exactly at the header's length.
// Where the data lies (section 4) is left to the library, which refuses a
// current header describing an impossible layout when the file is opened.
//
// Thread safety: plain functions on caller-owned data.
#ifndef ZVDUMP_HEADER_BODY_CHECK_HPP
#define ZVDUMP_HEADER_BODY_CHECK_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "file_reader.hpp"

namespace zvdump {

// What the extent format's storage map is checked against: the schema's
// record count, dimension sizes (0: the record dimension) and variables.
struct HeaderSummary {
  struct Var {
    std::string name;
    uint32_t type = 0;
    std::vector<uint32_t> dims;
  };
  uint64_t numrecs = 0;
  std::vector<uint64_t> dim_sizes;
  std::vector<Var> vars;
};

// `reader` stands at the body (slot offset 24) and ends at the header's end.
// width: 4 (compact) or 8 (large and extent).  last_type: the highest type
// code the format holds (kLastClassicType or kLastExtentType).  false with `problem` naming the
// first fault and the file offset where it lies.  When `summary` is given it receives the schema of
// a well-formed body.
inline constexpr uint32_t kLastClassicType = 6;
inline constexpr uint32_t kLastExtentType = 11;

bool check_header_body(FileReader& reader, int width, uint32_t last_type, std::string& problem,
                       HeaderSummary* summary = nullptr);

// The byte length of a value of a type code the body accepts.
uint64_t element_length(uint32_t type);

}  // namespace zvdump

#endif  // ZVDUMP_HEADER_BODY_CHECK_HPP
