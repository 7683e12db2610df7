// value_text.cpp - element texts and wrapping.
#include "value_text.hpp"

#include <ostream>
#include <sstream>

#include "text_escape.hpp"

namespace zvdump {

// Turns a value buffer into one text per element and lays those texts out in lines. Both
// element_texts overloads feed write_value_list, which hands the list through write_number_list to
// write_wrapped; a char buffer leaves that path and goes to quoted_text as a whole. The caller
// passes the column where the cursor already stands, since the stream is never asked for it.
std::vector<std::string> element_texts(ZvValues& values, ZvType type) {
  std::vector<std::string> texts;
  long n = values.num();
  // The splitting loop below pushes a text before it tests for the end, so an empty rendering
  // would come out as one empty text instead of none.
  if (n <= 0) return texts;
  texts.reserve(static_cast<size_t>(n));
  if (type == zvTypeByte) {
    for (long i = 0; i < n; ++i)
      texts.push_back(std::to_string(static_cast<unsigned>(values.as_zvbyte(i))));
    return texts;
  }
  // render() separates elements with ", ", which no number contains.
  std::ostringstream rendered;
  values.render(rendered);
  const std::string all = rendered.str();
  size_t begin = 0;
  while (true) {
    size_t separator = all.find(", ", begin);
    texts.push_back(
        all.substr(begin, separator == std::string::npos ? std::string::npos : separator - begin));
    if (separator == std::string::npos) break;
    begin = separator + 2;
  }
  return texts;
}

std::vector<std::string> element_texts(const WideValues& values) {
  std::vector<std::string> texts;
  texts.reserve(static_cast<size_t>(values.num()));
  for (long i = 0; i < values.num(); ++i) texts.push_back(values.text(i));
  return texts;
}

void write_wrapped(std::ostream& os, const std::vector<std::string>& items, size_t first,
                   size_t last, size_t column, size_t width) {
  size_t at = column;
  for (size_t i = first; i < last; ++i) {
    const std::string& item = items[i];
    bool more = i + 1 < last;
    size_t needed = item.size() + (more ? 1 : 0);  // the item and its comma
    if (i > first) {
      // The 1 is the space before the item. With width 80 and the cursor at 76, "123" and its
      // comma need 76 + 1 + 4 = 81 and wrap, while as the last item it ends at exactly 80 and
      // stays.
      if (at + 1 + needed > width) {
        os << '\n' << std::string(column, ' ');
        at = column;
      } else {
        os << ' ';
        ++at;
      }
    }
    os << item << (more ? "," : "");
    at += needed;
  }
}

namespace {

void write_number_list(std::ostream& os, const std::vector<std::string>& texts, size_t column) {
  if (texts.empty()) {
    os << "(none)";
    return;
  }
  write_wrapped(os, texts, 0, texts.size(), column);
}

}  // namespace

void write_value_list(std::ostream& os, ZvValues& values, ZvType type, size_t column) {
  if (type == zvTypeChar) {
    os << quoted_text(static_cast<const char*>(values.base()), static_cast<size_t>(values.num()));
    return;
  }
  write_number_list(os, element_texts(values, type), column);
}

void write_value_list(std::ostream& os, const WideValues& values, size_t column) {
  write_number_list(os, element_texts(values), column);
}

}  // namespace zvdump
