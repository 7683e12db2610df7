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

#include "file_reader.hpp"

namespace zvdump {

// `reader` stands at the body (slot offset 24) and ends at the header's end.
// width: 4 (compact) or 8 (large).  false with `problem` naming the first
// fault and the file offset where it lies.
bool check_header_body(FileReader& reader, int width, std::string& problem);

}  // namespace zvdump

#endif  // ZVDUMP_HEADER_BODY_CHECK_HPP
