// values_printer.hpp - the values section of the text output.
//
// Concept.  A block of one or no dimensions prints on one line after its
// name ("lat = 10, 20, 30"), wrapped when long.  A block of more dimensions
// prints one row per position of its leading dimensions, labelled with the
// row's indices in the file and "*" for the last dimension, which runs along
// the row ("[1, 0, *]  4, 5, 6").  Char blocks print each row as one text.
// A hyperslab shows its ranges after the name.
//
// Thread safety: writes to the caller's stream only.
#ifndef ZVDUMP_VALUES_PRINTER_HPP
#define ZVDUMP_VALUES_PRINTER_HPP

#include <iosfwd>
#include <vector>

#include "catalogue.hpp"

namespace zvdump {

void print_values(std::ostream& os, const std::vector<ValueBlock>& blocks);

}  // namespace zvdump

#endif  // ZVDUMP_VALUES_PRINTER_HPP
