// outline_printer.hpp - the text outline of a file.
//
// Concept.  Three header lines (file, format, content) and then one aligned
// section each for dimensions, global attributes and variables; every
// variable's attributes follow it, indented.  The record dimension is marked
// and shows its current number of records.
//
// Thread safety: writes to the caller's stream only.
#ifndef ZVDUMP_OUTLINE_PRINTER_HPP
#define ZVDUMP_OUTLINE_PRINTER_HPP

#include <iosfwd>
#include <string>

#include "catalogue.hpp"

namespace zvdump {

void print_outline(std::ostream& os, const FileOutline& outline);

// "compact (32-bit)", "large (64-bit)", "extent (64-bit)" or "unknown".
std::string format_text(ZvFile::FileFormat format);

// Pads text with blanks to `width` columns (nothing when it is wider).
std::string padded(const std::string& text, size_t width);

}  // namespace zvdump

#endif  // ZVDUMP_OUTLINE_PRINTER_HPP
