// Moving records into a new record layout (see relocate_records.h).
#include "engine/relocate_records.h"

#include <zarvo.h>

#include <algorithm>
#include <vector>

#include "engine/hole_writer.h"
#include "format/fill_value.h"
#include "format/types.h"

namespace zarvo {
namespace internal {
namespace {

// Gives the offset of a variable's slice within one record, the same for each record: with
// record_start 1000 and begin 1040 it is 40. The subtraction is unsigned, so v must be a record
// variable of that layout; the callers test is_record first.
uint64_t SliceAt(const Layout& layout, size_t v) {
  return layout.vars[v].begin - layout.record_start;
}

// Rebuilds records [first, first + n) of the new layout from the old ones
// held whole in old_bytes.
void BuildRecords(const RecordMove& m, const unsigned char* old_bytes, unsigned char* new_bytes,
                  uint64_t n) {
  // The buffer still holds the previous batch. Clearing it gives zeros to the bytes no slice
  // covers and to new variables when m.fill is false.
  std::fill(new_bytes, new_bytes + n * m.after.record_size, 0);
  for (size_t v = 0; v < m.schema.vars.size(); ++v) {
    const VarPlace& to = m.after.vars[v];
    if (!to.is_record || to.size == 0) continue;
    const uint64_t to_at = SliceAt(m.after, v);
    // Variables below old_vars have a slice in the old layout too. to.size bytes are taken from
    // it, so the slice must be as long there as in the new layout.
    if (static_cast<int>(v) < m.old_vars) {
      const uint64_t from_at = SliceAt(m.before, v);
      for (uint64_t k = 0; k < n; ++k)
        std::copy_n(old_bytes + k * m.before.record_size + from_at, to.size,
                    new_bytes + k * m.after.record_size + to_at);
    } else if (m.fill) {
      const FillElement fill = VariableFill(m.schema.vars[v]);
      for (uint64_t k = 0; k < n; ++k)
        RepeatElement(fill, 0, new_bytes + k * m.after.record_size + to_at,
                      static_cast<size_t>(to.size));
    }
  }
}

// Records read from holes are zeros, neither read nor written (only the
// fill values of new variables are): a sparse file stays sparse.
int MoveWholeRecords(const FileIo& from, HoleWriter* to, const RecordMove& m, uint64_t batch) {
  std::vector<unsigned char> old_bytes(batch * m.before.record_size);
  std::vector<unsigned char> new_bytes(batch * m.after.record_size);
  const uint64_t numrecs = m.schema.numrecs;
  // The last batch may be short: 10 records in batches of 4 go as 4, 4 and 2, and only the front
  // of each buffer is then used.
  for (uint64_t r = 0; r < numrecs; r += batch) {
    const uint64_t n = std::min(batch, numrecs - r);
    const uint64_t source = m.before.record_start + r * m.before.record_size;
    // The test covers the whole batch, so a single record with data makes all n records be read.
    const bool holes = AllHoles(from, source, n * m.before.record_size);
    int status = ZV_NOERR;
    if (holes)
      std::fill(old_bytes.begin(), old_bytes.end(), 0);
    else
      status = from.Read(source, old_bytes.data(), n * m.before.record_size);
    if (status != ZV_NOERR) return status;
    BuildRecords(m, old_bytes.data(), new_bytes.data(), n);
    status = to->Write(m.after.record_start + r * m.after.record_size, new_bytes.data(),
                       n * m.after.record_size, holes);
    if (status != ZV_NOERR) return status;
  }
  return ZV_NOERR;
}

// Bytes [at, at + n) of new record `record`, in out; *from_holes says
// whether every old byte in them came from a hole (and was not read).
int BuildPiece(const FileIo& from, const RecordMove& m, uint64_t record, uint64_t at, size_t n,
               unsigned char* out, bool* from_holes) {
  // The loop below skips holes and unfilled new variables without writing to out, so it relies on
  // these zeros.
  std::fill(out, out + n, 0);
  *from_holes = true;
  for (size_t v = 0; v < m.schema.vars.size(); ++v) {
    const VarPlace& to = m.after.vars[v];
    if (!to.is_record || to.size == 0) continue;
    const uint64_t to_at = SliceAt(m.after, v);
    // The part of the slice inside this piece, as offsets in the record. A slice at 100 of 50
    // bytes and a piece at 120 of 64 give lo 120 and hi 150: 30 bytes go to the front of out, from
    // 20 bytes into the slice, where a fill starts at phase 20 % 8 = 4.
    const uint64_t lo = std::max(to_at, at);
    const uint64_t hi = std::min(to_at + to.size, at + n);
    if (lo >= hi) continue;
    unsigned char* piece = out + (lo - at);
    const size_t length = static_cast<size_t>(hi - lo);
    if (static_cast<int>(v) < m.old_vars) {
      const uint64_t source =
          m.before.record_start + record * m.before.record_size + SliceAt(m.before, v);
      // Holes are looked for per variable, so one variable's data does not cause another's hole to
      // be read.
      if (AllHoles(from, source + (lo - to_at), length)) continue;
      *from_holes = false;
      int status = from.Read(source + (lo - to_at), piece, length);
      if (status != ZV_NOERR) return status;
    } else if (m.fill) {
      // The phase keeps the pattern aligned to the slice's first value.
      RepeatElement(VariableFill(m.schema.vars[v]), static_cast<size_t>((lo - to_at) % 8), piece,
                    length);
    }
  }
  return ZV_NOERR;
}

// Handles records too wide for the buffer by building each new record in slices of buffer_size,
// which must not be zero because the inner loop advances by it. A record of 10000 bytes with a
// 4096-byte buffer goes as 4096, 4096 and 1808.
int MoveRecordsInPieces(const FileIo& from, HoleWriter* to, const RecordMove& m,
                        size_t buffer_size) {
  std::vector<unsigned char> buffer(buffer_size);
  for (uint64_t r = 0; r < m.schema.numrecs; ++r) {
    for (uint64_t at = 0; at < m.after.record_size; at += buffer_size) {
      const size_t n =
          static_cast<size_t>(std::min<uint64_t>(buffer_size, m.after.record_size - at));
      bool holes = false;
      int status = BuildPiece(from, m, r, at, n, buffer.data(), &holes);
      if (status == ZV_NOERR)
        status =
            to->Write(m.after.record_start + r * m.after.record_size + at, buffer.data(), n, holes);
      if (status != ZV_NOERR) return status;
    }
  }
  return ZV_NOERR;
}

}  // namespace

int MoveRecords(const FileIo& from, FileIo* to, const RecordMove& move, size_t buffer_size) {
  // Past this test widest is at least 1, which the division below needs.
  if (move.schema.numrecs == 0 || move.after.record_size == 0) return ZV_NOERR;
  const uint64_t widest = std::max(move.before.record_size, move.after.record_size);
  HoleWriter writer(to);
  // A batch holds as many records as fit in either layout: widths of 300 and 400 with a buffer of
  // 1000 give 2. Each of the two batch buffers thus stays within buffer_size.
  int status = widest <= buffer_size ? MoveWholeRecords(from, &writer, move, buffer_size / widest)
                                     : MoveRecordsInPieces(from, &writer, move, buffer_size);
  if (status != ZV_NOERR) return status;
  return writer.Finish(move.after.record_start + move.schema.numrecs * move.after.record_size);
}

}  // namespace internal
}  // namespace zarvo
