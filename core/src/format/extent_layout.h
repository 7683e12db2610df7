// extent_layout.h - the logical side of the extent format: every
// variable's values form a byte space of their own (row-major, records one
// after another), cut into blocks that extents map when first written.
//
// Thread safety: pure functions.
#ifndef ZARVO_FORMAT_EXTENT_LAYOUT_H
#define ZARVO_FORMAT_EXTENT_LAYOUT_H

#include <cstdint>

#include "format/layout.h"
#include "format/schema.h"

namespace zarvo {
namespace internal {

constexpr uint64_t kExtentPage = 4096;
constexpr uint64_t kExtentDataStart = 12288;  // after the prologue and two root slots

// Extents of a fixed variable cover aligned blocks of this many logical
// bytes; record variables grow from kFirstRecordBlock, doubling up to it.
constexpr uint64_t kMaxBlock = uint64_t{64} << 20;
constexpr uint64_t kFirstRecordBlock = kExtentPage;

// The logical layout: each variable's bytes start at 0, a record variable's
// record r at r * slice.  Hyperslab runs are logical offsets then.
int ComputeExtentLayout(const Schema& schema, Layout* layout);

// The logical block holding `offset`: [*begin, *begin + *length).
void BlockOf(bool is_record, uint64_t offset, uint64_t* begin, uint64_t* length);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_EXTENT_LAYOUT_H
