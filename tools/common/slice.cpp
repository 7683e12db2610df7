// slice.cpp - parsing and resolving hyperslab requests.
#include "slice.hpp"

#include <cerrno>
#include <cstdlib>

namespace zvtools {
namespace {

// An all-blank text returns early, since substr throws when its start is npos.
std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A whole decimal number (optionally signed) and nothing else.
bool parse_position(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtol reports overflow through errno but never clears it, so a stale value would reject a
  // good number. `end` catches trailing text: "12x" stops at the x. `value` changes only on
  // success.
  errno = 0;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || end == text.c_str()) return false;
  value = parsed;
  return true;
}

// Position p of a dimension of this length, negative ones from the end.
long absolute(long p, long length) { return p < 0 ? length + p : p; }

// The range as it was written, give or take blanks.
std::string range_text(const SliceRange& range) {
  if (range.single) return std::to_string(range.start);
  return (range.has_start ? std::to_string(range.start) : "") + ":" +
         (range.has_stop ? std::to_string(range.stop) : "");
}

}  // namespace

// `range` must come in freshly constructed: the colon branch never resets `single`. Text without a
// colon has to be a number, so an empty range is refused.
bool parse_range(const std::string& raw, SliceRange& range, std::string& error) {
  std::string text = trimmed(raw);
  size_t colon = text.find(':');
  if (colon == std::string::npos) {
    range.single = true;
    range.has_start = true;
    if (parse_position(text, range.start)) return true;
  } else {
    std::string from = trimmed(text.substr(0, colon));
    std::string to = trimmed(text.substr(colon + 1));
    range.has_start = !from.empty();
    range.has_stop = !to.empty();
    // A bound left out skips parsing and is known only by its has_ flag. In "1:2:3" the stop text
    // is "2:3", which parse_position refuses.
    if ((!range.has_start || parse_position(from, range.start)) &&
        (!range.has_stop || parse_position(to, range.stop)))
      return true;
  }
  error = "bad range '" + text + "' (use I, START:STOP, START:, :STOP or :)";
  return false;
}

bool parse_slice(const std::string& text, std::string& name, std::vector<SliceRange>& ranges,
                 std::string& error) {
  ranges.clear();
  // Searching from the end lets a name hold brackets itself: "a[b][0]" gives the name "a[b]" and
  // one range.
  size_t open = text.rfind('[');
  if (open == std::string::npos) {
    name = text;
  } else {
    if (text.back() != ']') {
      error = "slice '" + text + "' does not end with ']'";
      return false;
    }
    name = text.substr(0, open);
    // The closing bracket was checked above, so the length cannot wrap: "temp[0:2, 1]" has 12
    // characters with `open` at 4, leaving the 6 of "0:2, 1".
    std::string inside = text.substr(open + 1, text.size() - open - 2);
    // Empty brackets give no ranges, the same as no brackets at all.
    if (!trimmed(inside).empty()) {
      size_t begin = 0;
      while (true) {
        // The last piece has no comma after it and runs to the end. A trailing comma leaves an
        // empty last piece, which parse_range refuses.
        size_t comma = inside.find(',', begin);
        SliceRange range;
        if (!parse_range(inside.substr(
                             begin, comma == std::string::npos ? std::string::npos : comma - begin),
                         range, error))
          return false;
        ranges.push_back(range);
        if (comma == std::string::npos) break;
        begin = comma + 1;
      }
    }
  }
  if (name.empty()) {
    error = "slice '" + text + "' names no variable";
    return false;
  }
  return true;
}

// `dim_names` needs an entry for each dimension of `shape`, as errors index it. On failure `start`
// and `count` may be partly filled.
bool resolve_slice(const std::vector<SliceRange>& ranges, const std::vector<long>& shape,
                   const std::vector<std::string>& dim_names, std::vector<long>& start,
                   std::vector<long>& count, std::string& error) {
  if (ranges.size() > shape.size()) {
    error = std::to_string(ranges.size()) + " ranges for " + std::to_string(shape.size()) +
            " dimensions";
    return false;
  }
  start.assign(shape.size(), 0);
  count = shape;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const SliceRange& range = ranges[i];
    long length = shape[i];
    // With length 10, "-3:" gives from 7 and to 10, so 3 positions. Nothing is clamped: -12
    // becomes -2 and is refused below.
    long from = range.has_start ? absolute(range.start, length) : 0;
    long to = range.has_stop ? absolute(range.stop, length) : length;
    // An index must lie before the end, but a range may be empty even there: for length 4, "4:4"
    // passes with count 0 while "4" fails.
    bool inside =
        range.single ? (from >= 0 && from < length) : (from >= 0 && from <= to && to <= length);
    if (range.single && inside) to = from + 1;
    if (!inside) {
      error = "range " + std::to_string(i + 1) + " (" + range_text(range) +
              ") is outside dimension " + dim_names[i] + " of length " + std::to_string(length);
      return false;
    }
    start[i] = from;
    count[i] = to - from;
  }
  return true;
}

// Single positions come out as ranges too, start 1 and count 1 as "1:2"; a scalar's empty vectors
// give "[]".
std::string slice_text(const std::vector<long>& start, const std::vector<long>& count) {
  std::string text = "[";
  for (size_t i = 0; i < start.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(start[i]) + ":" + std::to_string(start[i] + count[i]);
  }
  return text + "]";
}

}  // namespace zvtools
