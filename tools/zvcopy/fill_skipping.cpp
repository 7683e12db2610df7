// fill_skipping.cpp - the fill value of a variable, and writes around it.
#include "fill_skipping.hpp"

#include <cstdint>
#include <cstring>

#include <zarvo.h>

namespace zvcopy {
namespace {

// Finds the byte pattern of a variable's fill value and writes a piece of values around it.
// read_fill_pattern starts from the type's default and replaces it with a fitting _FillValue
// attribute. write_skipping_fill counts the fill values first: a piece made only of them is not
// written, one without them goes out in a single put, and a mixed one is cut into runs line by
// line. A failed put ends the work, and runs written before it stay in the output.
constexpr size_t kPageBytes = 4096;

template <class T>
std::vector<unsigned char> bytes_of(T value) {
  // The size of T sets the length of the pattern, so the casts in default_fill decide how many
  // bytes are compared.
  std::vector<unsigned char> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

std::vector<unsigned char> default_fill(int type) {
  switch (type) {
    case ZV_BYTE:
      return bytes_of(static_cast<unsigned char>(ZV_FILL_BYTE));
    case ZV_CHAR:
      return bytes_of(static_cast<char>(ZV_FILL_CHAR));
    case ZV_SHORT:
      return bytes_of(static_cast<short>(ZV_FILL_SHORT));
    case ZV_INT:
      return bytes_of(static_cast<int>(ZV_FILL_INT));
    case ZV_FLOAT:
      return bytes_of(ZV_FILL_FLOAT);
    case ZV_DOUBLE:
      return bytes_of(ZV_FILL_DOUBLE);
    case ZV_INT8:
      return bytes_of(static_cast<int8_t>(ZV_FILL_INT8));
    case ZV_UINT16:
      return bytes_of(static_cast<uint16_t>(ZV_FILL_UINT16));
    case ZV_UINT32:
      return bytes_of(static_cast<uint32_t>(ZV_FILL_UINT32));
    case ZV_INT64:
      return bytes_of(static_cast<int64_t>(ZV_FILL_INT64));
    case ZV_UINT64:
      return bytes_of(static_cast<uint64_t>(ZV_FILL_UINT64));
    default:
      return {};
  }
}

bool is_fill(const unsigned char* value, const FillPattern& fill) {
  // Comparing bytes lets a NaN fill value match itself and keeps -0.0 apart from 0.0. An empty
  // pattern would match everything, so the caller compares the sizes first.
  return std::memcmp(value, fill.bytes.data(), fill.bytes.size()) == 0;
}

bool put(int output, int varid, const std::string& name, const std::vector<long>& start,
         const std::vector<long>& count, const unsigned char* values, std::string& error) {
  if (zvvarput(output, varid, start.empty() ? nullptr : start.data(),
               count.empty() ? nullptr : count.data(), values) != -1)
    return true;
  error = "cannot write variable '" + name + "': " + zvstrerror(zverr);
  return false;
}

}  // namespace

FillPattern read_fill_pattern(int id, int varid, int type) {
  FillPattern fill;
  fill.bytes = default_fill(type);
  int att_type = 0, att_count = 0;
  if (fill.bytes.empty() || zvattinq(id, varid, "_FillValue", &att_type, &att_count) == -1 ||
      att_type != type || att_count != 1)
    return fill;
  // Read into a separate buffer so that a failed read leaves the default in place. The type and
  // count checks above ensure that one value fits.
  std::vector<unsigned char> own(fill.bytes.size());
  if (zvattget(id, varid, "_FillValue", own.data()) != -1) fill.bytes = own;
  return fill;
}

bool write_skipping_fill(int output, int varid, const std::string& name,
                         const std::vector<long>& start, const std::vector<long>& count,
                         const unsigned char* values, size_t element_size, const FillPattern& fill,
                         bool& skipped_all, std::string& error) {
  skipped_all = true;
  size_t total = 1;
  for (long c : count) total *= static_cast<size_t>(c);
  if (total == 0) return true;
  if (fill.bytes.size() != element_size) {
    skipped_all = false;
    return put(output, varid, name, start, count, values, error);
  }
  size_t fills = 0;
  for (size_t k = 0; k < total; ++k) fills += is_fill(values + k * element_size, fill);
  if (fills == total) return true;
  skipped_all = false;
  // A scalar has an empty `count` and a total of 1. It must leave here, as `last` below would wrap
  // around.
  if (fills == 0 || count.empty()) return put(output, varid, name, start, count, values, error);

  // Line by line: every dimension but the last one position at a time.
  size_t last = count.size() - 1;
  size_t line_length = static_cast<size_t>(count[last]);
  // For 8-byte values this is 513, so a gap is skipped only when it is longer than 4096 bytes.
  size_t shortest_gap = kPageBytes / element_size + 1;
  std::vector<long> position(start), one_line(count.size(), 1);
  for (size_t line = 0; line < total / line_length; ++line) {
    size_t rest = line;
    for (size_t d = last; d-- > 0;) {
      position[d] = start[d] + static_cast<long>(rest % static_cast<size_t>(count[d]));
      rest /= static_cast<size_t>(count[d]);
    }
    const unsigned char* row = values + line * line_length * element_size;
    size_t k = 0;
    while (k < line_length) {
      while (k < line_length && is_fill(row + k * element_size, fill)) ++k;
      if (k == line_length) break;
      // run_end stays just past the last value that differs from the fill. With 8-byte values,
      // data at 0 to 9, fill up to 299, data at 300 and fill to the end, the gap of 290 is joined
      // and one run of 301 values is written.
      size_t run_begin = k, run_end = k;
      // Extend the run over values and over gaps of fill too short to skip.
      while (k < line_length) {
        if (!is_fill(row + k * element_size, fill)) {
          run_end = ++k;
          continue;
        }
        size_t gap = k;
        while (k < line_length && is_fill(row + k * element_size, fill)) ++k;
        // After a long gap `k` already stands on the next value to write, where the outer loop
        // starts a new run.
        if (k == line_length || k - gap >= shortest_gap) break;
      }
      position[last] = start[last] + static_cast<long>(run_begin);
      one_line[last] = static_cast<long>(run_end - run_begin);
      if (!put(output, varid, name, position, one_line, row + run_begin * element_size, error))
        return false;
    }
  }
  return true;
}

}  // namespace zvcopy
