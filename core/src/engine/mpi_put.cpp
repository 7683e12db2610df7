// Collective puts (zvmpicollective): every process of the group calls the
// put once, each with its own slab (a zero count where it has nothing), and
// all the slabs of a contiguous variable go to the file in one collective
// transfer; a chunked variable's go into each process's chunks, placed and
// written collectively at the commit.  The checks come
// first and are agreed, so that a process whose arguments are refused never
// leaves the others waiting in the transfer: it gets its own status, the
// others ZV_EMPIDIFF.  Records that any slab adds are mapped by every
// process before anyone writes.
#include <zarvo.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/collective.h"
#include "engine/extent_store.h"
#include "engine/hyperslab.h"
#include "engine/mpi_marks.h"
#include "engine/open_file.h"
#include "format/little_endian.h"
#include "format/types.h"

namespace zarvo {
namespace internal {

int OpenFile::PutCollective(int varid, const long* start, const long* count, const void* values,
                            ValueKind kind) {
  int status = CheckWritable();
  if (status == ZV_NOERR && defining_) status = ZV_EINDEFINE;
  if (status == ZV_NOERR && !schema_.HasVar(varid)) status = ZV_ENOTVAR;
  if (status == ZV_NOERR && kind == ValueKind::kLongToInt &&
      schema_.vars[static_cast<size_t>(varid)].type != ZV_INT)
    status = ZV_EBADTYPE;
  Hyperslab slab;
  if (status == ZV_NOERR) status = slab.Check(schema_, layout_, varid, start, count, true);
  if (status == ZV_NOERR && slab.values() > 0 && values == nullptr) status = ZV_EINVAL;
  const long* longs = static_cast<const long*>(values);
  if (status == ZV_NOERR && kind == ValueKind::kLongToInt)
    for (uint64_t i = 0; i < slab.values(); ++i)
      if (longs[i] < INT_MIN || longs[i] > INT_MAX) status = ZV_ERANGE;
  if ((status = AgreeCall(kCallPut + static_cast<uint64_t>(varid), status)) != ZV_NOERR)
    return status;

  if (IsChunked(varid)) {
    // Merged into this process's chunks as by an independent put: their
    // places come with everyone's at the commit.
    status = slab.values() > 0 ? PutChunked(varid, start, count, values, kind, slab.record_end())
                               : ZV_NOERR;
    if ((status = collective_->AgreeStatus(status)) != ZV_NOERR) return status;
    if (slab.values() > 0 && slab.record_end() > schema_.numrecs) {
      schema_.numrecs = slab.record_end();
      header_changed_ = true;
    }
    return ZV_NOERR;
  }
  const VarPlace& place = layout_.vars[static_cast<size_t>(varid)];
  uint64_t records = slab.values() > 0 ? slab.record_end() : 0;
  if ((status = collective_->AgreeMax(&records, 1)) != ZV_NOERR) return status;
  if (place.is_record) status = MapRecordsThrough(records);
  // Bytes in the file's order: the caller's own where they already are.
  const int length = TypeLength(schema_.vars[static_cast<size_t>(varid)].type);
  const auto* bytes = static_cast<const unsigned char*>(values);
  std::vector<unsigned char> converted;
  if (status == ZV_NOERR && slab.values() > 0 &&
      (kind == ValueKind::kLongToInt || (!kHostIsLittleEndian && length > 1))) {
    converted.resize(static_cast<size_t>(slab.values()) * static_cast<size_t>(length));
    for (uint64_t i = 0; kind == ValueKind::kLongToInt && i < slab.values(); ++i) {
      int32_t v = static_cast<int32_t>(longs[i]);
      std::memcpy(converted.data() + 4 * i, &v, 4);
    }
    if (kind != ValueKind::kLongToInt) std::memcpy(converted.data(), bytes, converted.size());
    if (!kHostIsLittleEndian)
      SwapElements(converted.data(), static_cast<size_t>(slab.values()), length);
    bytes = converted.data();
  }
  // Earlier independent writes of this process land before these.
  if (status == ZV_NOERR) status = extent_->pending().FlushAll(io_.get());
  if (status == ZV_NOERR) status = io_->Flush();
  std::vector<WritePiece> pieces;
  std::vector<WriteMark> written;  // noted once the transfer succeeded
  if (status == ZV_NOERR && slab.values() > 0)
    status = slab.ForEachRun([&](uint64_t logical, uint64_t n, uint64_t memory) {
      while (n > 0) {
        Extent* e = extent_->FindMutable(varid, logical);
        if (e == nullptr) return static_cast<int>(ZV_EINVAL);
        const uint64_t within = logical - e->logical;
        const uint64_t k = std::min(n, e->length - within);
        pieces.push_back(WritePiece{e->file + within, bytes + memory, static_cast<size_t>(k)});
        if (within + k > e->init) written.push_back(WriteMark{0, e->logical, within, within + k});
        logical += k;
        memory += k;
        n -= k;
      }
      return static_cast<int>(ZV_NOERR);
    });
  if ((status = collective_->AgreeStatus(status)) != ZV_NOERR) return status;
  if ((status = collective_->WriteAll(std::move(pieces))) != ZV_NOERR) return status;
  for (const WriteMark& m : written) marks_->Note(varid, m.extent, m.begin, m.end);
  if (slab.values() > 0 && slab.record_end() > schema_.numrecs) {
    schema_.numrecs = slab.record_end();
    header_changed_ = true;
  }
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
