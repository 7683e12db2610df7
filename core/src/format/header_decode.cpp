// Decoding trusts nothing: every count is weighed against the bytes that
// are left before anything is allocated for it, every name and id is
// checked, and the finished schema must describe a layout the format can
// hold.
#include <zarvo.h>

#include "format/crc32c.h"
#include "format/header_codec.h"
#include "format/layout.h"
#include "format/little_endian.h"
#include "format/names.h"
#include "format/types.h"

namespace zarvo {
namespace internal {
namespace {

class Decoder {
 public:
  Decoder(const unsigned char* bytes, size_t n, int format)
      : in_(bytes, n), format_(format), width_(format == kFormatCompact ? 4 : 8) {}

  // A classic header naming a code it cannot hold is damage, not a newer file.
  bool Type(int* type) {
    uint32_t code;
    if (!in_.Uint32(&code) || code > static_cast<uint32_t>(kLastExtentType) ||
        !IsTypeOfFormat(static_cast<int>(code), format_))
      return false;
    *type = static_cast<int>(code);
    return true;
  }

  bool Name(std::string* name) {
    uint32_t n;
    if (!in_.Uint32(&n) || n == 0 || n > kMaxNameBytes) return false;
    const unsigned char* p = in_.Take(n);
    if (!p || !IsValidName(reinterpret_cast<const char*>(p), n)) return false;
    name->assign(reinterpret_cast<const char*>(p), n);
    return true;
  }

  // A count of items that each take at least min_bytes, at most max.
  bool Count(size_t min_bytes, uint32_t max, uint32_t* count) {
    return in_.Uint32(count) && *count <= max && *count <= in_.left() / min_bytes;
  }

  bool Attributes(AttributeList* atts) {
    uint32_t n;
    if (!Count(4 + 1 + 4 + 4, ZV_MAX_ATTS, &n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      Attribute a;
      if (!Name(&a.name) || !Type(&a.type) || !in_.Uint32(&a.count) || atts->Find(a.name) >= 0)
        return false;
      const int len = TypeLength(a.type);
      if (a.count > in_.left() / static_cast<size_t>(len)) return false;
      const unsigned char* p = in_.Take(size_t{a.count} * static_cast<size_t>(len));
      a.values.assign(p, p + size_t{a.count} * static_cast<size_t>(len));
      if (!kHostIsLittleEndian) SwapElements(a.values.data(), a.count, len);
      atts->Put(std::move(a));
    }
    return true;
  }

  bool Dimensions(Schema* s) {
    uint32_t n;
    if (!Count(4 + 1 + static_cast<size_t>(width_), ZV_MAX_DIMS, &n)) return false;
    s->dims.reserve(n);
    s->dim_names.Reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      Dimension d;
      if (!Name(&d.name) || !in_.Uint(width_, &d.size) || s->dim_names.Find(d.name) >= 0)
        return false;
      if (d.size >= FormatLimit(s->format)) return false;
      if (d.size == 0) {
        if (s->recdim >= 0) return false;
        s->recdim = static_cast<int>(i);
      }
      s->dim_names.Add(d.name, static_cast<int>(i));
      s->dims.push_back(std::move(d));
    }
    return true;
  }

  bool Variables(Schema* s) {
    uint32_t n;
    if (!Count(4 + 1 + 4 + 4 + 4, ZV_MAX_VARS, &n)) return false;
    s->vars.reserve(n);
    s->var_names.Reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      Variable v;
      uint32_t ndims;
      if (!Name(&v.name) || !Type(&v.type) || !Count(4, ZV_MAX_VAR_DIMS, &ndims) ||
          s->var_names.Find(v.name) >= 0)
        return false;
      v.dims.reserve(ndims);
      for (uint32_t k = 0; k < ndims; ++k) {
        uint32_t dim;
        if (!in_.Uint32(&dim) || dim >= s->dims.size()) return false;
        if (static_cast<int>(dim) == s->recdim && k != 0) return false;
        v.dims.push_back(static_cast<int>(dim));
      }
      if (!Attributes(&v.atts)) return false;
      s->var_names.Add(v.name, static_cast<int>(i));
      s->vars.push_back(std::move(v));
    }
    return true;
  }

  ByteReader& in() { return in_; }
  int width() const { return width_; }

 private:
  ByteReader in_;
  int format_;
  int width_;
};

}  // namespace

int DecodeHeader(const unsigned char* bytes, size_t length, int format, Schema* schema,
                 uint64_t* generation) {
  uint64_t stated;
  if (length < kSlotPreambleSize || !ReadSlotPreamble(bytes, length, &stated) || stated != length)
    return ZV_ECORRUPT;
  if (GetLe(bytes + 4, 4) != Crc32c(bytes + 8, length - 8)) return ZV_ECORRUPT;
  Schema s;
  s.format = format;
  Decoder d(bytes + kSlotPreambleSize, length - kSlotPreambleSize, format);
  if (!d.in().Uint(d.width(), &s.numrecs) || !d.Dimensions(&s) || !d.Attributes(&s.gatts) ||
      !d.Variables(&s) || d.in().left() != 0)
    return ZV_ECORRUPT;
  // A generation this high cannot come from counting headers one by one;
  // taking it would make the next header's generation wrap round to 0 and
  // lose to this one.
  const uint64_t stated_generation = GetLe(bytes + 16, 8);
  if (stated_generation >= kGenerationLimit) return ZV_ECORRUPT;
  *generation = stated_generation;
  *schema = std::move(s);
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
