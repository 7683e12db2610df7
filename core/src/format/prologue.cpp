/*
 * Turns a Prologue into the fixed bytes at the head of a file and back. EncodePrologue puts
 * little-endian fields at fixed offsets and seals them with a checksum. DecodePrologue checks in
 * stages (magic, version, checksum, field values), and the first stage to fail picks the error;
 * the caller's struct is assigned only after the last.
 */
#include "format/prologue.h"

#include <zarvo.h>

#include <cstring>

#include "format/crc32c.h"
#include "format/layout.h"
#include "format/little_endian.h"
#include "format/schema.h"

namespace zarvo {
namespace internal {
namespace {
const unsigned char kMagic[8] = {0x89, 0x5A, 0x52, 0x56, 0x0D, 0x0A, 0x1A, 0x0A};
}  // namespace

std::vector<unsigned char> EncodePrologue(const Prologue& prologue) {
  std::vector<unsigned char> out(kPrologueSize, 0);
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  PutLe(out.data() + 8, prologue.version, 4);
  PutLe(out.data() + 12, static_cast<uint64_t>(prologue.format), 4);
  PutLe(out.data() + 16, prologue.slot_size, 8);
  // Must follow the other fields, since it sums bytes 0 to 23 as they now stand.
  PutLe(out.data() + 24, Crc32c(out.data(), 24), 4);
  return out;
}

int DecodePrologue(const unsigned char* bytes, size_t n, Prologue* prologue) {
  // A short input is compared over what it has: 5 matching bytes pass here and end as ZV_ECORRUPT
  // below.
  size_t magic_seen = n < sizeof kMagic ? n : sizeof kMagic;
  if (n == 0 || std::memcmp(bytes, kMagic, magic_seen) != 0) return ZV_ENOTZV;
  if (n < 12) return ZV_ECORRUPT;
  uint32_t version = static_cast<uint32_t>(GetLe(bytes + 8, 4));
  // A newer version may arrange everything after it differently: decide on
  // the version before trusting anything else.
  if (version > kNewestFormatVersion) return ZV_EVERSION;
  if (version == 0 || n < kPrologueUsed) return ZV_ECORRUPT;
  if (GetLe(bytes + 24, 4) != Crc32c(bytes, 24)) return ZV_ECORRUPT;
  Prologue p;
  p.version = version;
  uint64_t format = GetLe(bytes + 12, 4);
  p.slot_size = GetLe(bytes + 16, 8);
  const bool classic = version == 1 && (format == kFormatCompact || format == kFormatLarge);
  const bool extent = version == 2 && format == kFormatExtent;
  if (!classic && !extent) return ZV_ECORRUPT;
  if (extent && p.slot_size != 4096) return ZV_ECORRUPT;
  p.format = static_cast<int>(format);
  // 8192 passes, 6000 fails the remainder test, and 0 fails only through the lower bound.
  if (p.slot_size < 4096 || p.slot_size % 4096 != 0 || p.slot_size > kMaxSlotSize)
    return ZV_ECORRUPT;
  *prologue = p;
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
