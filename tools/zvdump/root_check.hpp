// root_check.hpp - one root slot of an extent-format file, checked after
// docs/format.md section 7.2, with the header blob it names (7.3).
//
// Concept.  A root slot is the first 64 bytes of page 1 or 2; all zero, it
// holds no root yet (a new file's slot 1) and is not damage.  Otherwise its
// magic, check value and fields are checked, then the blob it names: its
// check value over blob_length bytes, its header part as a format-2 header
// of the root's generation, and its storage map.  The tool reads the file
// itself for this; the library is not asked.
//
// Thread safety: plain functions; reads the file with pread.
#ifndef ZVDUMP_ROOT_CHECK_HPP
#define ZVDUMP_ROOT_CHECK_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "header_body_check.hpp"
#include "slot_check.hpp"
#include "storage_map.hpp"

namespace zvdump {

constexpr uint64_t kRootSlotBytes = 64;

struct RootResult {
  SlotState state = SlotState::empty;
  uint64_t generation = 0;
  std::string problem;   // for a damaged slot: what and which bytes
  HeaderSummary schema;  // of a sound root's blob
  std::vector<VarStorage> storage;
};

// The file offset where root slot `index` (0 or 1) begins.
uint64_t root_slot_offset(int index);

RootResult check_root_slot(int fd, uint64_t file_size, int index);

}  // namespace zvdump

#endif  // ZVDUMP_ROOT_CHECK_HPP
