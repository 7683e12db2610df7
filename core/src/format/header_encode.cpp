/*
 * Serialises a Schema into one contiguous header and checks the fixed start of a stored one.
 * EncodeHeader appends fields in exactly the order DecodeHeader reads them, leaving zeros for the
 * check value and length until the total size is known. ReadSlotPreamble looks at the magic and
 * length alone, so a true result does not vouch for the CRC or the body.
 */
#include "format/crc32c.h"
#include "format/header_codec.h"
#include "format/little_endian.h"
#include "format/types.h"

namespace zarvo {
namespace internal {
namespace {

const unsigned char kSlotMagic[4] = {0x5A, 0x56, 0x48, 0x53};

void PutName(ByteWriter& w, const std::string& name) {
  w.Uint(name.size(), 4);
  w.Bytes(name.data(), name.size());
}

void PutAttributes(ByteWriter& w, const AttributeList& atts) {
  w.Uint(static_cast<uint64_t>(atts.size()), 4);
  for (int i = 0; i < atts.size(); ++i) {
    const Attribute& a = atts.at(i);
    PutName(w, a.name);
    w.Uint(static_cast<uint64_t>(a.type), 4);
    w.Uint(a.count, 4);
    // Values are held in host order; Elements swaps the appended copy on a big-endian host and
    // leaves the attribute alone.
    w.Elements(a.values.data(), a.count, TypeLength(a.type));
  }
}

}  // namespace

std::vector<unsigned char> EncodeHeader(const Schema& schema, uint64_t generation) {
  const int width = schema.format == kFormatCompact ? 4 : 8;
  std::vector<unsigned char> out;
  ByteWriter w(&out);
  w.Bytes(kSlotMagic, 4);
  w.Uint(0, 4);  // check value, below
  w.Uint(0, 8);  // length, below
  w.Uint(generation, 8);
  w.Uint(schema.numrecs, width);
  w.Uint(schema.dims.size(), 4);
  for (const Dimension& d : schema.dims) {
    PutName(w, d.name);
    w.Uint(d.size, width);
  }
  PutAttributes(w, schema.gatts);
  w.Uint(schema.vars.size(), 4);
  for (const Variable& v : schema.vars) {
    PutName(w, v.name);
    w.Uint(static_cast<uint64_t>(v.type), 4);
    w.Uint(v.dims.size(), 4);
    for (int d : v.dims) w.Uint(static_cast<uint64_t>(d), 4);
    PutAttributes(w, v.atts);
  }
  // The length must be stored before the CRC is taken, because the CRC covers it.
  PutLe(out.data() + 8, out.size(), 8);
  PutLe(out.data() + 4, Crc32c(out.data() + 8, out.size() - 8), 4);
  return out;
}

bool ReadSlotPreamble(const unsigned char* bytes, uint64_t slot_size, uint64_t* length) {
  for (int i = 0; i < 4; ++i)
    if (bytes[i] != kSlotMagic[i]) return false;
  uint64_t n = GetLe(bytes + 8, 8);
  // The upper bound keeps a damaged length from sending a reader past the slot.
  if (n < kSlotPreambleSize || n > slot_size) return false;
  *length = n;
  return true;
}

}  // namespace internal
}  // namespace zarvo
