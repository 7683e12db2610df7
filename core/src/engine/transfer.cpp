// Hyperslab puts and gets.  Checks come first and refuse the whole transfer;
// then the runs go through the file's data path.  Writing past the last
// record adds records, filled where fill mode is on (record_fill.cpp).
#include <zarvo.h>

#include <climits>
#include <cstring>

#include "engine/hyperslab.h"
#include "engine/open_file.h"
#include "engine/read_gather.h"
#include "format/fill_value.h"
#include "format/little_endian.h"
#include "format/types.h"

namespace zarvo {
namespace internal {
// Works in a fixed order: checks, fill, values, then the record count. numrecs grows only after
// the last run succeeded, so a failed write leaves the count as it was.
int OpenFile::Put(int varid, const long* start, const long* count, const void* values,
                  ValueKind kind) {
  if (extent_) return PutExtent(varid, start, count, values, kind);
  int status = CheckWritable();
  if (status != ZV_NOERR) return status;
  if (defining_) return ZV_EINDEFINE;
  if ((status = CheckTransferVariable(schema_, varid, kind)) != ZV_NOERR) return status;
  Hyperslab slab;
  if ((status = slab.Check(schema_, layout_, varid, start, count, true)) != ZV_NOERR) return status;
  if (slab.values() == 0) return ZV_NOERR;
  if (values == nullptr) return ZV_EINVAL;
  // Every long is tested before anything is written, so one value out of range refuses the whole
  // slab and WriteRuns can narrow without testing again.
  if (kind == ValueKind::kLongToInt) {
    const long* longs = static_cast<const long*>(values);
    for (uint64_t i = 0; i < slab.values(); ++i)
      if (longs[i] < INT_MIN || longs[i] > INT_MAX) return ZV_ERANGE;
  }
  const uint64_t end = slab.record_end();
  bool deferred = false;
  if ((status = PrepareRecordFill(varid, slab, &deferred)) != ZV_NOERR) return status;
  // Records from the old count up to end are filled before the values go in, so the values land on
  // top of the fill. With numrecs 3 and a put of records 5 and 6, end is 7 and the range is
  // records 3 to 6. A put of whole records passes its own variable as skip; otherwise skip is -1.
  if (!deferred && end > schema_.numrecs && fill_mode_ == ZV_FILL) {
    int skip = slab.CoversWholeRecords() ? varid : -1;
    status = FillRecords(schema_.numrecs, end, skip, static_cast<uint64_t>(start[0]));
    if (status != ZV_NOERR) return status;
  }
  if ((status = WriteRuns(varid, slab, values, kind)) != ZV_NOERR) return status;
  // The deferred fill hears of these records only once their values are written.
  if (deferred) pending_fill_.Wrote(layout_.vars[static_cast<size_t>(varid)].record_index, end);
  if (end > schema_.numrecs) {
    schema_.numrecs = end;
    header_changed_ = true;
  }
  return ZV_NOERR;
}

int OpenFile::WriteRuns(int varid, const Hyperslab& slab, const void* values, ValueKind kind) {
  const int length = TypeLength(schema_.vars[static_cast<size_t>(varid)].type);
  const auto* bytes = static_cast<const unsigned char*>(values);
  // Bytes already in file order go straight from the caller's memory; the rest pass through piece,
  // so the caller's values are never changed.
  if (kind == ValueKind::kNative && (kHostIsLittleEndian || length == 1))
    return slab.ForEachRun([&](uint64_t offset, uint64_t n, uint64_t memory) {
      return io_->Write(offset, bytes + memory, static_cast<size_t>(n));
    });
  // Converted in pieces: memory offsets count bytes of the file's elements.
  unsigned char piece[kConvertBytes];
  const long* longs = static_cast<const long*>(values);
  return slab.ForEachRun([&](uint64_t offset, uint64_t n, uint64_t memory) {
    for (uint64_t done = 0; done < n;) {
      // Each chunk must hold whole elements, so kConvertBytes has to be a multiple of the element
      // length.
      size_t chunk = n - done < kConvertBytes ? static_cast<size_t>(n - done) : kConvertBytes;
      if (kind == ValueKind::kLongToInt) {
        for (size_t i = 0; i < chunk / 4; ++i) {
          // Memory offsets count 4-byte ints while the source holds longs: byte 40 of the slab is
          // longs[10].
          int32_t v = static_cast<int32_t>(longs[(memory + done) / 4 + i]);
          std::memcpy(piece + 4 * i, &v, 4);
        }
      } else {
        std::memcpy(piece, bytes + memory + done, chunk);
      }
      if (!kHostIsLittleEndian) SwapElements(piece, chunk / static_cast<size_t>(length), length);
      int status = io_->Write(offset + done, piece, chunk);
      if (status != ZV_NOERR) return status;
      done += chunk;
    }
    return ZV_NOERR;
  });
}

int OpenFile::Get(int varid, const long* start, const long* count, void* values,
                  ValueKind kind) const {
  if (extent_) return GetExtent(varid, start, count, values, kind);
  if (defining_) return ZV_EINDEFINE;
  int status = CheckTransferVariable(schema_, varid, kind);
  if (status != ZV_NOERR) return status;
  Hyperslab slab;
  if ((status = slab.Check(schema_, layout_, varid, start, count, false)) != ZV_NOERR)
    return status;
  if (slab.values() == 0) return ZV_NOERR;
  if (values == nullptr) return ZV_EINVAL;
  auto* out = static_cast<unsigned char*>(values);
  ReadGather gather(*io_, out, io_->buffer_size());
  status = slab.ForEachRun(
      [&](uint64_t offset, uint64_t n, uint64_t memory) { return gather.Add(offset, n, memory); });
  if (status == ZV_NOERR) status = gather.Finish();
  if (status != ZV_NOERR) return status;
  const Variable& var = schema_.vars[static_cast<size_t>(varid)];
  const int type = var.type;
  // Patching comes before DeliverValues because out still holds packed elements as the file has
  // them; widening would move them.
  if (pending_fill_.active()) pending_fill_.PatchRead(slab, layout_, varid, VariableFill(var), out);
  DeliverValues(values, slab.values(), type, kind);
  return ZV_NOERR;
}

void DeliverValues(void* values, uint64_t count, int type, ValueKind kind) {
  auto* out = static_cast<unsigned char*>(values);
  if (!kHostIsLittleEndian) SwapElements(out, static_cast<size_t>(count), TypeLength(type));
  if (kind != ValueKind::kLongToInt) return;
  // The ints fill the front of the long array; widen from the back so that
  // no int is overwritten before it is read.
  long* longs = static_cast<long*>(values);
  // With 8-byte longs and count 3, the ints lie in bytes 0 to 11. Writing longs[2] touches bytes
  // 16 to 23, then longs[1] covers bytes 8 to 15, where int 2 was already read. Going forward,
  // longs[0] would destroy int 1 first.
  for (uint64_t i = count; i-- > 0;) {
    int32_t v;
    std::memcpy(&v, out + 4 * i, 4);
    longs[i] = v;
  }
}

}  // namespace internal
}  // namespace zarvo
