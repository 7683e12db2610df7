// text_escape.hpp - making file texts safe to print.
//
// Concept.  Names and char data come from the file, which is outside input:
// they may hold control characters (terminal escapes among them) or bytes
// that are not UTF-8.  Valid UTF-8 passes through unchanged, except the C1
// controls U+0080 to U+009F, which terminals may act on like ESC; those, the
// C0 controls, DEL and every byte that is not UTF-8 are written as escapes,
// in C style for the text output and in JSON style for --json, so the
// output is always printable and, for JSON, always valid.
//
// Thread safety: pure functions.
#ifndef ZVDUMP_TEXT_ESCAPE_HPP
#define ZVDUMP_TEXT_ESCAPE_HPP

#include <cstddef>
#include <string>

namespace zvdump {

// The bytes with \" \\ \n \t \r and \xNN escapes, without quotes; a C1
// control shows as its two bytes, \xc2\xNN.
std::string escaped(const char* bytes, size_t n);
inline std::string escaped(const std::string& text) { return escaped(text.data(), text.size()); }

// The bytes up to the last one that is not NUL, escaped, in double quotes:
// the text as a char buffer renders it, made printable.
std::string quoted_text(const char* bytes, size_t n);

// The bytes as a JSON string literal, quotes included; a byte that is not
// part of valid UTF-8 becomes the code point of the same number, and a C1
// control is written as its own code point, \u0080 to \u009f.
std::string json_string(const char* bytes, size_t n);
inline std::string json_string(const std::string& text) {
  return json_string(text.data(), text.size());
}

// Length of the bytes up to the last one that is not NUL.
size_t text_length(const char* bytes, size_t n);

// Columns that a printable UTF-8 text takes: one per code point.
size_t display_width(const std::string& text);

}  // namespace zvdump

#endif  // ZVDUMP_TEXT_ESCAPE_HPP
