// json_writer.cpp - commas, line breaks and indentation of JSON output.
#include "json_writer.hpp"

#include <ostream>

#include "text_escape.hpp"

namespace zvdump {

// Indents by the number of open containers, so callers must push or pop a frame before or after
// this call with care.
void JsonWriter::new_line() { os_ << '\n' << std::string(2 * stack_.size(), ' '); }

// Puts the separator before a key or value. In an inline array 1, 2 the first element gets nothing
// and the second gets ", "; outside inline containers each member starts a new line.
void JsonWriter::before_value() {
  if (after_key_) {  // the value of a member follows its key on the line
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;
  Frame& frame = stack_.back();
  if (!frame.empty) os_ << ',';
  if (frame.inline_members) {
    if (!frame.empty) os_ << ' ';
  } else {
    new_line();
  }
  frame.empty = false;
}

// before_value must run before the push, since the comma belongs to the enclosing container.
void JsonWriter::open(char bracket, bool inline_members) {
  before_value();
  os_ << bracket;
  bool inside_inline = !stack_.empty() && stack_.back().inline_members;
  stack_.push_back({inline_members || inside_inline, true});
}

// Needs an open container. The frame is popped first so that the bracket lines up with the
// parent's members; an empty container closes on the same line, as [].
void JsonWriter::close(char bracket) {
  Frame frame = stack_.back();
  stack_.pop_back();
  if (!frame.inline_members && !frame.empty) new_line();
  os_ << bracket;
}

void JsonWriter::begin_object(bool inline_members) { open('{', inline_members); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array(bool inline_members) { open('[', inline_members); }
void JsonWriter::end_array() { close(']'); }

// The flag makes the next value skip its comma and line break, so each key must be followed by
// exactly one value or container.
void JsonWriter::key(const std::string& name) {
  before_value();
  os_ << json_string(name) << ": ";
  after_key_ = true;
}

void JsonWriter::literal(const std::string& text) {
  before_value();
  os_ << text;
}

void JsonWriter::string(const std::string& bytes) { literal(json_string(bytes)); }

void JsonWriter::finish() { os_ << '\n'; }

}  // namespace zvdump
