// text_escape.cpp - escaping file texts for the text and the JSON output.
#include "text_escape.hpp"

#include <cstdio>

namespace zvdump {
namespace {

// Length of the valid UTF-8 sequence of two or more bytes at p, or 0 when
// the bytes there are no such sequence (overlong forms, surrogates and code
// points above U+10FFFF included).
size_t multibyte_length(const unsigned char* p, size_t avail) {
  unsigned char lead = p[0];
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || length > avail) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  if (lead == 0xE0 && p[1] < 0xA0) return 0;   // overlong
  if (lead == 0xED && p[1] >= 0xA0) return 0;  // surrogate
  if (lead == 0xF0 && p[1] < 0x90) return 0;   // overlong
  if (lead == 0xF4 && p[1] >= 0x90) return 0;  // beyond U+10FFFF
  return length;
}

std::string hex_escape(const char* format, unsigned char byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, byte);
  return buffer;
}

// U+0080 to U+009F, the C1 controls (CSI among them): valid UTF-8, yet a
// terminal may act on them as it does on ESC.
bool is_c1_control(const unsigned char* p, size_t length) {
  return length == 2 && p[0] == 0xC2 && p[1] < 0xA0;
}

// Walks the bytes, handing each ASCII byte or invalid byte to `single` and
// each C1 control to `control` (its two bytes), and
// copying the other valid multi-byte sequences unchanged.
template <class Single, class Control>
std::string transcode(const char* bytes, size_t n, Single single, Control control) {
  std::string out;
  out.reserve(n + 2);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < n;) {
    if (p[i] >= 0x80) {
      if (size_t length = multibyte_length(p + i, n - i)) {
        if (is_c1_control(p + i, length))
          out += control(p + i);
        else
          out.append(bytes + i, length);
        i += length;
        continue;
      }
    }
    out += single(p[i]);
    ++i;
  }
  return out;
}

std::string c_escape(unsigned char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    default:
      if (c < 0x20 || c >= 0x7F) return hex_escape("\\x%02x", c);
      return std::string(1, static_cast<char>(c));
  }
}

std::string json_escape(unsigned char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    default:
      if (c < 0x20 || c >= 0x7F) return hex_escape("\\u%04x", c);
      return std::string(1, static_cast<char>(c));
  }
}

// The text output shows a C1 control as the two bytes it is made of, JSON
// as the code point itself.
std::string c_control(const unsigned char* sequence) {
  return c_escape(sequence[0]) + c_escape(sequence[1]);
}

std::string json_control(const unsigned char* sequence) {
  return json_escape(
      static_cast<unsigned char>(((sequence[0] & 0x1F) << 6) | (sequence[1] & 0x3F)));
}

}  // namespace

std::string escaped(const char* bytes, size_t n) {
  return transcode(bytes, n, c_escape, c_control);
}

size_t text_length(const char* bytes, size_t n) {
  while (n > 0 && bytes[n - 1] == '\0') --n;
  return n;
}

std::string quoted_text(const char* bytes, size_t n) {
  return '"' + escaped(bytes, text_length(bytes, n)) + '"';
}

std::string json_string(const char* bytes, size_t n) {
  return '"' + transcode(bytes, n, json_escape, json_control) + '"';
}

size_t display_width(const std::string& text) {
  size_t width = 0;
  for (unsigned char c : text) width += (c & 0xC0) != 0x80;
  return width;
}

}  // namespace zvdump
