// layout.h - where everything lies in a file, computed from the schema and
// the header slot size alone (nothing of it is stored):
//
//   [0, 4096)                 prologue
//   [4096, 4096 + S)          header slot 0
//   [4096 + S, 4096 + 2S)     header slot 1
//   [data_start, fixed_end)   fixed variables, in id order, each 8-aligned
//   [record_start, ...)       records; each record holds every record
//                             variable's slice, in id order, each 8-aligned,
//                             and is record_size bytes (a multiple of 8)
//
// data_start = 4096 + 2S (4096-aligned) and record_start = fixed_end rounded
// up to 4096, so small fixed variables added later often fit before it.
//
// Thread safety: plain values.
#ifndef ZARVO_FORMAT_LAYOUT_H
#define ZARVO_FORMAT_LAYOUT_H

#include <cstdint>
#include <vector>

#include "format/schema.h"

namespace zarvo {
namespace internal {

constexpr uint64_t kPrologueSize = 4096;
constexpr uint64_t kDataAlignment = 4096;
constexpr uint64_t kVariableAlignment = 8;
constexpr uint64_t kCompactLimit = uint64_t{1} << 32;  // offsets and sizes stay below
constexpr uint64_t kLargeLimit = uint64_t{1} << 62;

struct VarPlace {
  uint64_t begin = 0;  // offset of the first value (of record 0 for record variables)
  uint64_t size = 0;   // bytes: all values, or one record's slice
  bool is_record = false;
  int record_index = -1;       // position in Layout::record_vars, -1 for a fixed variable
  uint64_t record_stride = 0;  // bytes from one record to the next; 0: record_size
};

struct Layout {
  uint64_t slot_size = 0;
  uint64_t data_start = 0;
  uint64_t fixed_end = 0;
  uint64_t record_start = 0;
  uint64_t record_size = 0;
  uint64_t max_records = 0;  // how many records the format can address
  std::vector<VarPlace> vars;
  // The ids of the record variables in id order, so that work per record
  // costs nothing for the fixed variables beside them.
  std::vector<int> record_vars;
};

uint64_t FormatLimit(int format);

inline uint64_t RoundUp(uint64_t value, uint64_t to) { return (value + to - 1) / to * to; }

// Bytes of one variable's values (one record's slice for a record
// variable); false when they reach the format's limit.
bool VariableBytes(const Schema& schema, const Variable& var, uint64_t* bytes);

// ZV_NOERR, or ZV_ETOOBIG when an offset or size does not fit the format.
int ComputeLayout(const Schema& schema, uint64_t slot_size, Layout* layout);

// True when every variable of `before` (the first before_vars of them) keeps
// its place in `after`, given records already written.
bool KeepsExistingData(const Layout& before, const Layout& after, uint64_t numrecs);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_LAYOUT_H
