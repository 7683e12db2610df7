// values.cpp - the abstract base of the buffer family and its stream
// insertion.  The base holds only the type tag and the element count.
//
// Buffers share nothing with one another and the family keeps no static
// data: each buffer may be used from any thread, one thread at a time.
#include <ostream>

#include <zarvo.hpp>

ZvValues::ZvValues() : value_type(zvTypeNone), count(0) {}

ZvValues::ZvValues(ZvType type, long count) : value_type(type), count(count) {}

ZvValues::~ZvValues() = default;

long ZvValues::num() { return count; }

// render leaves the buffer as it is; it is declared non-const only for the
// sake of its long-standing signature.
std::ostream& operator<<(std::ostream& os, const ZvValues& values) {
  return const_cast<ZvValues&>(values).render(os);
}
