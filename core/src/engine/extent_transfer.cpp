// Hyperslab puts and gets of a format-3 file.  The hyperslab yields runs of
// the variable's logical bytes; each run is cut where extents end.  A put
// maps a block on its first write and fills only the gap between what the
// extent holds and where the put begins; a get reads fill values, without
// touching the disk, wherever nothing was written.
#include <zarvo.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/collective.h"
#include "engine/extent_store.h"
#include "engine/fill.h"
#include "engine/hyperslab.h"
#include "engine/open_file.h"
#include "engine/read_gather.h"
#include "format/fill_value.h"
#include "format/little_endian.h"
#include "format/types.h"

namespace zarvo {
namespace internal {
namespace {

// Extent and block bounds are multiples of a page, so every run of fill
// here starts on an element.
void FillMemory(unsigned char* out, uint64_t n, const FillElement& fill) {
  RepeatElement(fill, 0, out, static_cast<size_t>(n));
}

}  // namespace

// Stores n logical bytes, one extent per pass. In an extent the bytes [0, init) hold data or fill,
// and each pass must keep that true, since GetContiguous reads below init from storage and makes
// up fill values above it. A failure returns at once, with the extents of earlier passes already
// advanced.
int OpenFile::WriteExtentBytes(int varid, uint64_t logical, const unsigned char* data, uint64_t n) {
  if (collective_) return WriteExtentBytesCollective(varid, logical, data, n);
  const VarPlace& place = layout_.vars[static_cast<size_t>(varid)];
  const FillElement fill = VariableFill(schema_.vars[static_cast<size_t>(varid)]);
  while (n > 0) {
    Extent* e = extent_->FindMutable(varid, logical);
    if (e == nullptr) {
      e = extent_->MapBlock(varid, place.is_record, place.size, logical);
      header_changed_ = true;
    }
    const uint64_t within = logical - e->logical;
    const uint64_t k = std::min(n, e->length - within);
    int status = ZV_NOERR;
    // With init 100, within 160 and k 40, bytes 100 to 159 get fill, the data goes to 160 to 199
    // and init becomes 200. A put that begins at or below init needs no fill.
    if (within > e->init) status = FillRange(io_.get(), e->file + e->init, within - e->init, fill);
    // Record data goes through the pending writes and may not have reached io_ when a get comes,
    // so GetContiguous has to lay it over what it reads.
    if (status == ZV_NOERR)
      status = place.is_record ? extent_->pending().Write(io_.get(), varid, e->file + within, data,
                                                          static_cast<size_t>(k))
                               : io_->Write(e->file + within, data, static_cast<size_t>(k));
    if (status != ZV_NOERR) return status;
    // init moves only once fill and data have both been accepted, so after a failed pass the bytes
    // past it still read as fill. Overwriting below init leaves the header unchanged.
    if (within + k > e->init) {
      e->init = within + k;
      header_changed_ = true;
    }
    logical += k;
    data += k;
    n -= k;
  }
  return ZV_NOERR;
}

int OpenFile::PutExtent(int varid, const long* start, const long* count, const void* values,
                        ValueKind kind) {
  // Collective variables leave before any of the checks below, so PutCollective gets the arguments
  // unchecked.
  if (collective_ && collective_->IsCollective(varid))
    return PutCollective(varid, start, count, values, kind);
  int status = CheckWritable();
  if (status != ZV_NOERR) return status;
  if (defining_) return ZV_EINDEFINE;
  if ((status = CheckTransferVariable(schema_, varid, kind)) != ZV_NOERR) return status;
  Hyperslab slab;
  if ((status = slab.Check(schema_, layout_, varid, start, count, true)) != ZV_NOERR) return status;
  if (slab.values() == 0) return ZV_NOERR;
  // Tested after the empty case, so a put of no values may pass null.
  if (values == nullptr) return ZV_EINVAL;
  const long* longs = static_cast<const long*>(values);
  // All values are checked before the first is written, so ZV_ERANGE leaves the file as it was.
  if (kind == ValueKind::kLongToInt)
    for (uint64_t i = 0; i < slab.values(); ++i)
      if (longs[i] < INT_MIN || longs[i] > INT_MAX) return ZV_ERANGE;
  const int length = TypeLength(schema_.vars[static_cast<size_t>(varid)].type);
  const auto* bytes = static_cast<const unsigned char*>(values);
  if (IsChunked(varid)) {
    status = PutChunked(varid, start, count, values, kind, slab.record_end());
  } else if (kind == ValueKind::kNative && (kHostIsLittleEndian || length == 1)) {
    status = slab.ForEachRun([&](uint64_t logical, uint64_t n, uint64_t memory) {
      return WriteExtentBytes(varid, logical, bytes + memory, n);
    });
  } else {
    unsigned char piece[kConvertBytes];
    status = slab.ForEachRun([&](uint64_t logical, uint64_t n, uint64_t memory) {
      for (uint64_t done = 0; done < n;) {
        size_t k = static_cast<size_t>(std::min<uint64_t>(n - done, kConvertBytes));
        if (kind == ValueKind::kLongToInt) {
          // Runs count 4 bytes a value, whatever the size of a long: with memory 16 and done 8, i
          // = 0 takes longs[6].
          for (size_t i = 0; i < k / 4; ++i) {
            int32_t v = static_cast<int32_t>(longs[(memory + done) / 4 + i]);
            std::memcpy(piece + 4 * i, &v, 4);
          }
        } else {
          std::memcpy(piece, bytes + memory + done, k);
        }
        // The swap is done in piece because the caller's values are const. Converted longs need it
        // too, being in host order.
        if (!kHostIsLittleEndian) SwapElements(piece, k / static_cast<size_t>(length), length);
        int s = WriteExtentBytes(varid, logical + done, piece, k);
        if (s != ZV_NOERR) return s;
        done += k;
      }
      return ZV_NOERR;
    });
  }
  if (status != ZV_NOERR) return status;
  // Reached only when the whole put succeeded, and numrecs never shrinks here: from 10, a
  // record_end of 13 gives 13 and one of 7 changes nothing.
  if (slab.record_end() > schema_.numrecs) {
    schema_.numrecs = slab.record_end();
    header_changed_ = true;
  }
  return ZV_NOERR;
}

int OpenFile::GetExtent(int varid, const long* start, const long* count, void* values,
                        ValueKind kind) const {
  if (defining_) return ZV_EINDEFINE;
  int status = CheckTransferVariable(schema_, varid, kind);
  if (status != ZV_NOERR) return status;
  Hyperslab slab;
  if ((status = slab.Check(schema_, layout_, varid, start, count, false)) != ZV_NOERR)
    return status;
  if (slab.values() == 0) return ZV_NOERR;
  if (values == nullptr) return ZV_EINVAL;
  const int type = schema_.vars[static_cast<size_t>(varid)].type;
  auto* out = static_cast<unsigned char*>(values);
  if (IsChunked(varid)) {
    status = GetChunked(varid, start, count, out);
    // Only a file not open for writing gets this second try; a writer gets ZV_ECORRUPT back.
    if (status == ZV_ECORRUPT && !writable_)
      status = GetChunkedFromNewest(varid, start, count, out);
  } else {
    status = GetContiguous(varid, slab, out);
  }
  if (status != ZV_NOERR) return status;
  DeliverValues(values, slab.values(), type, kind);
  return ZV_NOERR;
}

int OpenFile::GetContiguous(int varid, const Hyperslab& slab, unsigned char* out) const {
  // Built only where a run meets unwritten bytes: most reads meet none.
  FillElement fill_element;
  bool fill_built = false;
  auto fill_memory = [&](unsigned char* at, uint64_t n) {
    if (n == 0) return;
    if (!fill_built) fill_element = VariableFill(schema_.vars[static_cast<size_t>(varid)]);
    fill_built = true;
    FillMemory(at, n, fill_element);
  };
  ReadGather gather(*io_, out, io_->buffer_size());
  // The runs of a slab mostly lie in one extent: the last one found is
  // tried before the search.
  const Extent* last = nullptr;
  const WriteBehind& pending = extent_->pending();
  const bool any_pending = !pending.empty();
  int status = slab.ForEachRun([&](uint64_t logical, uint64_t n, uint64_t memory) {
    while (n > 0) {
      // The lower bound is tested first, so the unsigned subtraction cannot wrap.
      const Extent* e = last != nullptr && logical >= last->logical &&
                                logical - last->logical < last->length
                            ? last
                            : extent_->Find(varid, logical);
      if (e != nullptr) last = e;
      uint64_t k = n;
      if (e == nullptr) {
        k = std::min(n, extent_->UnmappedFrom(varid, logical));
        fill_memory(out + memory, k);
      } else {
        const uint64_t within = logical - e->logical;
        k = std::min(n, e->length - within);
        // With init 100, within 40 and k 200, 60 bytes are stored and the other 140 become fill.
        // When init is at or below within nothing is stored, and the test keeps the subtraction
        // from wrapping.
        const uint64_t stored = e->init > within ? std::min(k, e->init - within) : 0;
        if (stored > 0 && any_pending && pending.Overlaps(e->file + within, stored)) {
          // Read at once, so that the bytes still held here land on top.
          int s = io_->Read(e->file + within, out + memory, static_cast<size_t>(stored));
          if (s != ZV_NOERR) return s;
          pending.Overlay(e->file + within, stored, out + memory);
        } else if (stored > 0) {
          // The gather may hold this read back, so out is complete only after Finish. It takes the
          // offset into out, not a pointer.
          int s = gather.Add(e->file + within, stored, memory);
          if (s != ZV_NOERR) return s;
        }
        if (k > stored) fill_memory(out + memory + stored, k - stored);
      }
      logical += k;
      memory += k;
      n -= k;
    }
    return static_cast<int>(ZV_NOERR);
  });
  if (status == ZV_NOERR) status = gather.Finish();
  return status;
}

}  // namespace internal
}  // namespace zarvo
