// header_body_check.cpp - walking a header body.
#include "header_body_check.hpp"

#include <set>
#include <vector>

namespace zvdump {
namespace {

// Walks a header body once from front to back, stopping at the first fault and filling the summary
// as it goes. BodyWalker::walk takes the record count, dimensions, global attributes and variables
// in that order, because a variable's dimension ids can only be checked once the dimensions are
// known. Its small helpers read one field each, and return false after writing the fault text, so
// a caller just passes the false on. After a failure the summary may hold part of a schema.
constexpr uint32_t kMaxDims = 1024;
constexpr uint32_t kMaxVars = 8192;
constexpr uint32_t kMaxAtts = 8192;
constexpr uint32_t kMaxVarDims = 1024;
// Codes 1..6 in every format; 7..11 (int8, uint16, uint32, int64, uint64)
// only in the extent format.
constexpr uint64_t kTypeLength[] = {0, 1, 1, 2, 4, 4, 8, 1, 2, 4, 8, 8};

// Shortest-form UTF-8, no surrogates, nothing above U+10FFFF, and no control
// character (U+0000..U+001F, U+007F..U+009F).
bool valid_name_text(const std::string& name) {
  // Each pass decodes one character: the lead byte gives the count of following bytes and the
  // lowest code that needs that many. C3 A9 starts with code 3, then (3 << 6) | 0x29 = 0xE9, which
  // is at least 0x80 and accepted; C0 80 decodes to 0, below 0x80, and is refused as overlong.
  size_t i = 0;
  while (i < name.size()) {
    unsigned char lead = static_cast<unsigned char>(name[i]);
    uint32_t code = 0;
    size_t extra = 0;
    uint32_t lowest = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F, extra = 1, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F, extra = 2, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07, extra = 3, lowest = 0x10000;
    } else {
      return false;
    }
    // The last following byte sits at i + extra, so that index must lie inside the name.
    if (extra && i + extra >= name.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(name[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return false;
    i += extra + 1;
  }
  return true;
}

class BodyWalker {
 public:
  BodyWalker(FileReader& reader, int width, uint32_t last_type, std::string& problem,
             HeaderSummary& summary)
      : in_(reader), width_(width), last_type_(last_type), problem_(problem), summary_(summary) {}

  bool walk() {
    uint64_t numrecs = 0;
    uint32_t ndims = 0;
    if (!word(numrecs, "record count") || !count(ndims, kMaxDims, "dimension count")) return false;
    summary_.numrecs = numrecs;
    std::set<std::string> names;
    int64_t record_dim = -1;
    // At width 4 any value read is already below 2^32, so the bound only bites at width 8.
    uint64_t limit = width_ == 4 ? (uint64_t(1) << 32) : (uint64_t(1) << 62);
    for (uint32_t d = 0; d < ndims; ++d) {
      uint64_t at = in_.position();
      uint64_t size = 0;
      if (!name(names, "dimension") || !word(size, "dimension size")) return false;
      if (size >= limit) return fault(at, "dimension size too large for the format");
      // A size of 0 marks the record dimension; its index is kept to check where variables use it.
      if (size == 0 && record_dim != -1) return fault(at, "a second record dimension");
      if (size == 0) record_dim = d;
      summary_.dim_sizes.push_back(size);
    }
    if (!attributes()) return false;
    uint32_t nvars = 0;
    if (!count(nvars, kMaxVars, "variable count")) return false;
    // Dimensions and variables are separate namespaces, so a variable may share a dimension's
    // name.
    names.clear();
    for (uint32_t v = 0; v < nvars; ++v) {
      uint32_t type = 0, var_ndims = 0;
      if (!name(names, "variable") || !type_code(type) ||
          !count(var_ndims, kMaxVarDims, "variable's dimension count"))
        return false;
      // Has to come before attributes(), which overwrites last_name_ with the attributes' names.
      summary_.vars.push_back({last_name_, type, {}});
      for (uint32_t k = 0; k < var_ndims; ++k) {
        uint64_t at = in_.position();
        uint32_t dimid = 0;
        if (!in_.u32(dimid)) return truncated("dimension id");
        if (dimid >= ndims) return fault(at, "dimension id out of range");
        if (static_cast<int64_t>(dimid) == record_dim && k > 0)
          return fault(at, "the record dimension after the first place");
        summary_.vars.back().dims.push_back(dimid);
      }
      if (!attributes()) return false;
    }
    // Skipping one byte succeeds only if something is left before the reader's limit; the position
    // then stands one past the first surplus byte, hence the - 1.
    if (in_.skip(1)) return fault(in_.position() - 1, "bytes after the last field");
    return true;
  }

 private:
  bool fault(uint64_t at, const std::string& what) {
    problem_ = what + " (byte " + std::to_string(at) + ")";
    return false;
  }
  bool truncated(const char* field) {
    // The reader returns false both for an operating-system failure and for running into its
    // limit; failed() tells them apart, so that a disk error is not reported as a short header.
    if (in_.failed()) return fault(in_.position(), "read failure");
    problem_ = std::string("header ends inside a ") + field + " (byte " +
               std::to_string(in_.position()) + ")";
    return false;
  }
  bool word(uint64_t& value, const char* field) {
    return in_.word(width_, value) || truncated(field);
  }
  // Counts are 4 bytes at either width. The position is taken before the read so that the fault
  // names the field's first byte, as the other checks here do.
  bool count(uint32_t& value, uint32_t most, const char* field) {
    uint64_t at = in_.position();
    if (!in_.u32(value)) return truncated(field);
    return value <= most || fault(at, std::string(field) + " " + std::to_string(value) + " above " +
                                          std::to_string(most));
  }
  bool type_code(uint32_t& type) {
    uint64_t at = in_.position();
    if (!in_.u32(type)) return truncated("type code");
    return (type >= 1 && type <= last_type_) ||
           fault(at, "unknown type code " + std::to_string(type));
  }
  bool name(std::set<std::string>& seen, const char* what) {
    uint64_t at = in_.position();
    uint32_t length = 0;
    if (!in_.u32(length)) return truncated("name");
    // Checked before the string is allocated, so a damaged length cannot ask for gigabytes.
    if (length < 1 || length > 255)
      return fault(at, std::string(what) + " name of " + std::to_string(length) + " bytes");
    std::string text(length, '\0');
    if (!in_.read(&text[0], length)) return truncated("name");
    if (!valid_name_text(text)) return fault(at, std::string(what) + " name is not valid text");
    if (!seen.insert(text).second)
      return fault(at, std::string(what) + " name '" + text + "' used twice");
    last_name_ = text;
    return true;
  }
  bool attributes() {
    uint32_t natts = 0;
    if (!count(natts, kMaxAtts, "attribute count")) return false;
    // A fresh set per list, so different variables may use the same attribute names.
    std::set<std::string> names;
    for (uint32_t a = 0; a < natts; ++a) {
      uint32_t type = 0, values = 0;
      if (!name(names, "attribute") || !type_code(type)) return false;
      if (!in_.u32(values)) return truncated("attribute's value count");
      // The values are passed over without being looked at. The product is formed in 64 bits: a
      // 32-bit count times at most 8 bytes cannot overflow, and a length past the header's end
      // fails in skip().
      if (!in_.skip(uint64_t(values) * element_length(type)))
        return truncated("attribute's values");
    }
    return true;
  }

  FileReader& in_;
  int width_;
  uint32_t last_type_;
  std::string& problem_;
  HeaderSummary& summary_;
  std::string last_name_;
};

}  // namespace

bool check_header_body(FileReader& reader, int width, uint32_t last_type, std::string& problem,
                       HeaderSummary* summary) {
  // Gives the walker something to fill when the caller wants only the verdict.
  HeaderSummary unused;
  return BodyWalker(reader, width, last_type, problem, summary ? *summary : unused).walk();
}

uint64_t element_length(uint32_t type) {
  // Codes outside the table, like code 0 in it, give length 0.
  return type < sizeof kTypeLength / sizeof kTypeLength[0] ? kTypeLength[type] : 0;
}

}  // namespace zvdump
