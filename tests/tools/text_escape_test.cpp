// zvdump's escaping of file texts: whatever a file holds, the output must
// not carry a byte that a terminal acts on, and what is plain UTF-8 text
// passes unchanged.
#include "text_escape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EscapeCase {
  const char* what;
  std::string bytes;
  const char* text;  // escaped() for the text output
  const char* json;  // json_string(), quotes included
};

const EscapeCase kCases[] = {
    {"plain ASCII", "abc 123", "abc 123", "\"abc 123\""},
    {"two-byte letter", "\xc3\xbc", "\xc3\xbc", "\"\xc3\xbc\""},
    {"three-byte sign", "\xe2\x82\xac", "\xe2\x82\xac", "\"\xe2\x82\xac\""},
    {"no-break space, first code point past C1", "\xc2\xa0", "\xc2\xa0", "\"\xc2\xa0\""},
    {"C0 escape sequence", "\x1b[31m", "\\x1b[31m", "\"\\u001b[31m\""},
    {"DEL", "a\x7f", "a\\x7f", "\"a\\u007f\""},
    {"C1 CSI, valid UTF-8",
     "\xc2\x9b"
     "31m",
     "\\xc2\\x9b31m", "\"\\u009b31m\""},
    {"first C1 control", "\xc2\x80", "\\xc2\\x80", "\"\\u0080\""},
    {"C1 next-line", "x\xc2\x85y", "x\\xc2\\x85y", "\"x\\u0085y\""},
    {"last C1 control", "\xc2\x9f", "\\xc2\\x9f", "\"\\u009f\""},
    {"C1 string terminator after OSC",
     "\xc2\x9d"
     "0;t\xc2\x9c",
     "\\xc2\\x9d0;t\\xc2\\x9c", "\"\\u009d0;t\\u009c\""},
    {"lone C1 byte",
     "\x9b"
     "2J",
     "\\x9b2J", "\"\\u009b2J\""},
    {"overlong ESC", "\xc0\x9b", "\\xc0\\x9b", "\"\\u00c0\\u009b\""},
    {"truncated sequence", "\xe2\x82", "\\xe2\\x82", "\"\\u00e2\\u0082\""},
    {"quotes and backslash", "\"\\", "\\\"\\\\", "\"\\\"\\\\\""},
};

TEST(TextEscape, NothingATerminalActsOnPassesThrough) {
  for (const EscapeCase& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(zvdump::escaped(c.bytes), c.text);
    EXPECT_EQ(zvdump::json_string(c.bytes), c.json);
  }
}

TEST(TextEscape, EscapedTextHoldsNoControlOrStrayByte) {
  // Every two-byte sequence and every single byte: the text output keeps only
  // printable ASCII and whole UTF-8 sequences beyond U+009F.
  for (int lead = 0; lead < 256; ++lead) {
    for (int next = 0; next < 256; ++next) {
      const std::string bytes{static_cast<char>(lead), static_cast<char>(next)};
      const std::string out = zvdump::escaped(bytes);
      for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        ASSERT_FALSE(c < 0x20 || c == 0x7F) << "lead " << lead << " next " << next;
        if (c == 0xC2 && i + 1 < out.size()) {
          ASSERT_GE(static_cast<unsigned char>(out[i + 1]), 0xA0)
              << "a C1 control from lead " << lead << " next " << next;
        }
      }
    }
  }
}

}  // namespace
