// wide_values.cpp - reading and writing the wider integer types.
#include "wide_values.hpp"

#include <zarvo.h>

#include <cstdint>
#include <cstring>

namespace zvdump {
namespace {

// Fetches integer values as raw bytes through the C interface and turns single elements into
// decimal text on request. read_wide_slab and read_wide_att size a WideValues, let the core fill
// it and return null if that fails; text() then picks the integer type for element_text, which
// copies the element out of the byte buffer. The type given at construction fixes both the buffer
// size and this later reading, so it must match what the core writes.
template <class T>
std::string element_text(const unsigned char* bytes, long i) {
  T value;
  std::memcpy(&value, bytes + static_cast<size_t>(i) * sizeof value, sizeof value);
  return std::to_string(value);
}

}  // namespace

bool is_wide_type(ZvType type) {
  int code = static_cast<int>(type);
  return code >= ZV_INT8 && code <= ZV_UINT64;
}

size_t wide_type_size(ZvType type) {
  int length = is_wide_type(type) ? zvtypelen(static_cast<int>(type)) : -1;
  return length > 0 ? static_cast<size_t>(length) : 1;
}

ZvType var_type(int file_id, int varid, ZvType reported) {
  int code = 0;
  // The core is asked only when the reported type is zvTypeNone; if the inquiry fails, that same
  // value goes back to the caller.
  if (reported != zvTypeNone ||
      zvvarinq(file_id, varid, nullptr, &code, nullptr, nullptr, nullptr) != 0)
    return reported;
  ZvType core = static_cast<ZvType>(code);
  return is_wide_type(core) ? core : reported;
}

// The count must not be negative, since the cast would make it a huge size; read_wide_att rejects
// such a count before it gets here.
WideValues::WideValues(ZvType type, long count)
    : type_(type), count_(count), bytes_(static_cast<size_t>(count) * wide_type_size(type)) {}

std::string WideValues::text(long i) const {
  const unsigned char* bytes = bytes_.data();
  switch (static_cast<int>(type_)) {
    case ZV_INT8:
      return element_text<int8_t>(bytes, i);
    case ZV_UINT16:
      return element_text<uint16_t>(bytes, i);
    case ZV_UINT32:
      return element_text<uint32_t>(bytes, i);
    case ZV_INT64:
      return element_text<int64_t>(bytes, i);
    default:
      return element_text<uint64_t>(bytes, i);
  }
}

std::unique_ptr<WideValues> read_wide_slab(int file_id, int varid, ZvType type,
                                           std::vector<long> start, std::vector<long> count) {
  // An empty count leaves n at 1, the one element of a scalar, while a single zero edge makes n 0.
  long n = 1;
  for (long c : count) n *= c;
  auto values = std::make_unique<WideValues>(type, n);
  // An empty block is a valid, empty result without a core call; null is kept for a failed read.
  if (n == 0) return values;
  if (count.empty()) {  // a scalar: hand the core real arrays all the same
    start.push_back(0);
    count.push_back(1);
  }
  if (zvvarget(file_id, varid, start.data(), count.data(), values->base()) != 0) return nullptr;
  return values;
}

std::unique_ptr<WideValues> read_wide_att(int file_id, int varid, const std::string& name,
                                          ZvType& type) {
  int code = 0, count = 0;
  if (zvattinq(file_id, varid, name.c_str(), &code, &count) != 0 || count < 0) return nullptr;
  ZvType core = static_cast<ZvType>(code);
  if (!is_wide_type(core)) return nullptr;
  // Set before the values are read, so the caller's type has changed even when zvattget then fails
  // and null is returned.
  type = core;
  auto values = std::make_unique<WideValues>(core, count);
  if (count > 0 && zvattget(file_id, varid, name.c_str(), values->base()) != 0) return nullptr;
  return values;
}

}  // namespace zvdump
