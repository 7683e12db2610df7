// json_writer.hpp - a small streaming writer of indented JSON.
//
// Concept.  Objects and arrays are opened and closed in order; keys and
// values are written in between.  A container opened as `inline` puts its
// members on one line, as do all containers inside it; others put each
// member on a line of its own, indented by two blanks per level.  The
// writer adds commas and line breaks; callers hand it complete literals
// (strings already quoted and escaped, numbers as text).
//
// Thread safety: one writer, one thread.
#ifndef ZVDUMP_JSON_WRITER_HPP
#define ZVDUMP_JSON_WRITER_HPP

#include <iosfwd>
#include <string>
#include <vector>

namespace zvdump {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& os) : os_(os) {}

  void begin_object(bool inline_members = false);
  void end_object();
  void begin_array(bool inline_members = false);
  void end_array();
  // The key of the next member of the current object, as raw bytes.
  void key(const std::string& name);
  // A literal: a number, true, false, null, or a quoted string.
  void literal(const std::string& text);
  void string(const std::string& bytes);
  // Ends the document with a line break.
  void finish();

 private:
  struct Frame {
    bool inline_members;
    bool empty;
  };
  void before_value();
  void open(char bracket, bool inline_members);
  void close(char bracket);
  void new_line();

  std::ostream& os_;
  std::vector<Frame> stack_;
  bool after_key_ = false;
};

}  // namespace zvdump

#endif  // ZVDUMP_JSON_WRITER_HPP
