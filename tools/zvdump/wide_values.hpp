// wide_values.hpp - values of the element types the object interface does
// not carry, read through the core's C interface on the same open file.
//
// Concept.  The extent format holds five element types beyond the object
// interface's six (int8, uint16, uint32, int64, uint64: core codes 7 to 11),
// which ZvVar and ZvAtt report as zvTypeNone.  zvdump keeps their core code
// in its ZvType fields (the six shared codes are equal in both interfaces)
// and reads their values with zvvarget and zvattget on the id of the file
// already open.  Each element's text is its exact decimal integer, which is
// also its JSON number: 64-bit values beyond 2^53 are written digit for
// digit, never rounded through a double.
//
// Thread safety: one file, one thread, as for the object interface.
#ifndef ZVDUMP_WIDE_VALUES_HPP
#define ZVDUMP_WIDE_VALUES_HPP

#include <memory>
#include <string>
#include <vector>

#include <zarvo.hpp>

namespace zvdump {

// True for the codes 7 to 11.
bool is_wide_type(ZvType type);

// The bytes of one element of a wide type.
size_t wide_type_size(ZvType type);

// The core's type code of variable `varid` when it is a wide type, else
// `reported` (what the object interface said).
ZvType var_type(int file_id, int varid, ZvType reported);

// count elements of a wide type, in host byte order, as the core fills them.
class WideValues {
 public:
  WideValues(ZvType type, long count);

  long num() const { return count_; }
  void* base() { return bytes_.data(); }
  // Element i (0 .. num() - 1, not checked) as a decimal integer.
  std::string text(long i) const;

 private:
  ZvType type_;
  long count_;
  std::vector<unsigned char> bytes_;
};

// The block at start with edges count (one entry per dimension; none for a
// scalar) of a wide-typed variable; null when the core refuses the read.
std::unique_ptr<WideValues> read_wide_slab(int file_id, int varid, ZvType type,
                                           std::vector<long> start, std::vector<long> count);

// The values of attribute `name` of variable `varid` (-1: global) when its
// type is a wide one, with that type in `type`; null otherwise.
std::unique_ptr<WideValues> read_wide_att(int file_id, int varid, const std::string& name,
                                          ZvType& type);

}  // namespace zvdump

#endif  // ZVDUMP_WIDE_VALUES_HPP
