#include "format/types.h"

#include <zarvo.h>

#include <cstdint>
#include <cstring>

namespace zarvo {
namespace internal {
namespace {

struct FillTable {
  unsigned char bytes[7][8];
};

template <typename T>
void Store(unsigned char* out, T value) {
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
  return t;
}

const FillTable& Fills() {
  static const FillTable table = MakeFillTable();
  return table;
}

}  // namespace

int TypeLength(int type) {
  static const int kLengths[] = {-1, 1, 1, 2, 4, 4, 8};
  return IsValidType(type) ? kLengths[type] : -1;
}

const unsigned char* FillValue(int type) { return Fills().bytes[type]; }

}  // namespace internal
}  // namespace zarvo
