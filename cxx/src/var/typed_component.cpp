// typed_component.cpp - the part of variables and attributes that does not
// depend on which of the two they are: single-element conversions through
// values(), and the factory of value buffers by type code.
//
// A component belongs to one thread at a time, like the file it lives in.
#include <memory>

#include <zarvo.hpp>

namespace {

// Reads all values, converts element n, and drops the buffer (also when the
// conversion throws).  With no buffer to read there is nothing to convert:
// the target's fill value stands in.
template <class R>
R convert_element(const ZvTypedComponent& component, R (ZvValues::*conversion)(long) const, long n,
                  R no_values) {
  std::unique_ptr<ZvValues> buffer(component.values());
  if (!buffer) return no_values;
  return (buffer.get()->*conversion)(n);
}

}  // namespace

ZvTypedComponent::ZvTypedComponent(ZvFile* owner) : owner(owner) {}

zvbyte ZvTypedComponent::as_zvbyte(long n) const {
  return convert_element(*this, &ZvValues::as_zvbyte, n, zvFillByte);
}

char ZvTypedComponent::as_char(long n) const {
  return convert_element(*this, &ZvValues::as_char, n, zvFillChar);
}

short ZvTypedComponent::as_short(long n) const {
  return convert_element(*this, &ZvValues::as_short, n, zvFillShort);
}

int ZvTypedComponent::as_int(long n) const {
  return convert_element(*this, &ZvValues::as_int, n, zvFillInt);
}

zvlong ZvTypedComponent::as_zvlong(long n) const {
  return convert_element(*this, &ZvValues::as_zvlong, n, zvFillInt);
}

long ZvTypedComponent::as_long(long n) const {
  return convert_element(*this, &ZvValues::as_long, n, long{zvFillInt});
}

float ZvTypedComponent::as_float(long n) const {
  return convert_element(*this, &ZvValues::as_float, n, zvFillFloat);
}

double ZvTypedComponent::as_double(long n) const {
  return convert_element(*this, &ZvValues::as_double, n, zvFillDouble);
}

// Never null, so that a caller who prints the text and deletes it is safe
// even when nothing could be read.
char* ZvTypedComponent::as_string(long n) const {
  std::unique_ptr<ZvValues> buffer(values());
  if (!buffer) return new char[1]();
  return buffer->as_string(n);
}

// Byte components are held as char: the 8 bits are kept, and conversions
// to wider types read them as signed.
ZvValues* ZvTypedComponent::make_buffer(long n) const {
  if (n < 1) n = num_vals();
  switch (type()) {
    case zvTypeByte:
    case zvTypeChar:
      return new ZvValues_char(n);
    case zvTypeShort:
      return new ZvValues_short(n);
    case zvTypeInt:
      return new ZvValues_int(n);
    case zvTypeFloat:
      return new ZvValues_float(n);
    case zvTypeDouble:
      return new ZvValues_double(n);
    default:
      return nullptr;
  }
}
