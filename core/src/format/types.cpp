/*
 * Tells which type codes a format may store, how long their elements are and how their fill values
 * look in memory. The fill values sit in one table of 8-byte rows indexed by type code, and
 * FillValue hands out pointers into it.
 */
#include "format/types.h"

#include <zarvo.h>

#include <cstdint>
#include <cstring>

#include "format/schema.h"

namespace zarvo {
namespace internal {
namespace {

struct FillTable {
  unsigned char bytes[kLastExtentType + 1][8];
};

template <typename T>
void Store(unsigned char* out, T value) {
  // T sets how many bytes are stored, so the casts below must agree with TypeLength: int16_t fills
  // 2 bytes for code 3.
  std::memcpy(out, &value, sizeof value);
}

FillTable MakeFillTable() {
  FillTable t{};
  Store(t.bytes[1], static_cast<uint8_t>(ZV_FILL_BYTE));
  Store(t.bytes[2], static_cast<char>(ZV_FILL_CHAR));
  Store(t.bytes[3], static_cast<int16_t>(ZV_FILL_SHORT));
  Store(t.bytes[4], static_cast<int32_t>(ZV_FILL_INT));
  Store(t.bytes[5], ZV_FILL_FLOAT);
  Store(t.bytes[6], ZV_FILL_DOUBLE);
  Store(t.bytes[7], static_cast<int8_t>(ZV_FILL_INT8));
  Store(t.bytes[8], static_cast<uint16_t>(ZV_FILL_UINT16));
  Store(t.bytes[9], static_cast<uint32_t>(ZV_FILL_UINT32));
  Store(t.bytes[10], static_cast<int64_t>(ZV_FILL_INT64));
  Store(t.bytes[11], static_cast<uint64_t>(ZV_FILL_UINT64));
  return t;
}

const FillTable& Fills() {
  // Built once on first use, even with several threads; the pointers stay valid afterwards.
  static const FillTable table = MakeFillTable();
  return table;
}

}  // namespace

bool IsTypeOfFormat(int type, int format) {
  return format == kFormatExtent ? IsValidType(type) : type >= 1 && type <= kLastClassicType;
}

int TypeLength(int type) {
  static const int kLengths[] = {-1, 1, 1, 2, 4, 4, 8, 1, 2, 4, 8, 8};
  return IsValidType(type) ? kLengths[type] : -1;
}

// Unchecked: type must be 1 to 11.
const unsigned char* FillValue(int type) { return Fills().bytes[type]; }

}  // namespace internal
}  // namespace zarvo
