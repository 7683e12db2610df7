// value_text.hpp - the texts of values, and long lists wrapped to a width.
//
// Concept.  Numbers are written exactly as a value buffer's render() writes
// them (floats with 7 significant digits, doubles with 15); byte values are
// written as numbers 0 to 255, since render() would write them as raw
// characters.  Lists are joined with ", " and wrapped so that no line
// passes the width, continuation lines starting under the first value.
//
// Thread safety: pure functions on caller-owned data.
#ifndef ZVDUMP_VALUE_TEXT_HPP
#define ZVDUMP_VALUE_TEXT_HPP

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include <zarvo.hpp>

#include "wide_values.hpp"

namespace zvdump {

inline constexpr size_t kLineWidth = 80;

// One text per element of a buffer of a numeric type (byte included).
std::vector<std::string> element_texts(ZvValues& values, ZvType type);
std::vector<std::string> element_texts(const WideValues& values);

// Writes items[first, last) separated by ", ", the cursor standing at
// `column`; a line that would pass `width` continues on the next line,
// indented to `column`.  Every line holds at least one item.
void write_wrapped(std::ostream& os, const std::vector<std::string>& items, size_t first,
                   size_t last, size_t column, size_t width = kLineWidth);

// The values of an attribute or a 1-D block as one wrapped text: a quoted
// text for char, the numbers otherwise, "(none)" for an empty number list.
void write_value_list(std::ostream& os, ZvValues& values, ZvType type, size_t column);
void write_value_list(std::ostream& os, const WideValues& values, size_t column);

}  // namespace zvdump

#endif  // ZVDUMP_VALUE_TEXT_HPP
