// json_dump.hpp - the whole output of zvdump as one JSON object.
//
// Concept.  The same content as the text output, keyed for scripts:
//   {"file", "format", "dimensions": {NAME: {"length", "record"}},
//    "attributes": {NAME: ATT}, "variables": {NAME: {"type", "dimensions",
//    "shape", "attributes", ["slice": {"start", "count"}], ["values"]}}}
// where ATT is {"type", "value"}: a string for char, else an array of
// numbers.  Values nest one array level per dimension (char: the last
// dimension makes the strings; a scalar is a bare value).  Numbers are the
// shortest text that reads back to the same value; NaN and infinities,
// which JSON lacks, are the strings "NaN", "Infinity" and "-Infinity".
//
// Thread safety: writes to the caller's stream only.
#ifndef ZVDUMP_JSON_DUMP_HPP
#define ZVDUMP_JSON_DUMP_HPP

#include <iosfwd>
#include <vector>

#include "catalogue.hpp"

namespace zvdump {

void write_json(std::ostream& os, const FileOutline& outline,
                const std::vector<ValueBlock>& blocks);

}  // namespace zvdump

#endif  // ZVDUMP_JSON_DUMP_HPP
