// format_probe.h - the little the tests need to know of the byte format
// (docs/format.md) to damage a file on purpose: where the header slots lie
// and where the format version is kept.
#ifndef ZARVO_TESTS_FORMAT_PROBE_H
#define ZARVO_TESTS_FORMAT_PROBE_H

#include <cstddef>
#include <vector>

namespace zvtest {

// Flips one byte inside each header slot's checksummed area.
inline void DamageBothHeaderSlots(std::vector<unsigned char>& bytes) {
  for (size_t at : {size_t{100}, size_t{2148}})
    if (at < bytes.size()) bytes[at] ^= 0x5a;
}

// Raises the format version past the newest this library reads.
inline void MakeVersionNewer(std::vector<unsigned char>& bytes) {
  if (bytes.size() > 8) bytes[8] = 0x7f;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_FORMAT_PROBE_H
