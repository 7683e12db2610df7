// Where a group's extents go.  Every process of a group must place every
// extent where the others do, though each writes only its own part: so no
// place ever depends on which process wrote what first.
// - Fixed variables get all their extents right after the zvendef that
//   defines them (after its commit), block by block, in variable order:
//   the places a serial program gets by writing each new fixed variable
//   once through, in that order, after zvendef.
// - Record variables get theirs through a record count: the blocks needed
//   to hold records [0, n) of every record variable, in the order of the
//   first record each block holds, then variable, then offset — the order
//   in which a serial program appending whole records (every record
//   variable in turn) maps them.  A list in one fixed order, cut at n: so a
//   process that went further only mapped more of the same list, and the
//   commit, which takes everyone to the largest count, brings all level.
// - Chunks of chunked variables get theirs at the commit, in variable and
//   chunk order (mpi_chunks.cpp), after the record blocks it maps.
// Nothing else allocates between commits, and commits allocate alike on
// every process.
#include <zarvo.h>

#include <algorithm>
#include <tuple>

#include "engine/collective.h"
#include "engine/extent_store.h"
#include "engine/file_io.h"
#include "engine/mpi_chunks.h"
#include "engine/mpi_marks.h"
#include "engine/open_file.h"

namespace zarvo {
namespace internal {

int OpenFile::AttachCollective(std::unique_ptr<Collective> group) {
  if (!extent_) return ZV_EINVAL;
  collective_ = std::move(group);
  marks_.reset(new WriteMarks());
  held_.reset(new HeldChunks());
  io_->set_load_gaps(false);
  // A file written before may have fixed variables never written whole.
  if (writable_ && !defining_) return MapFixedEagerly(0);
  return ZV_NOERR;
}

int OpenFile::MapFixedEagerly(int first_var) {
  for (size_t v = static_cast<size_t>(first_var); v < schema_.vars.size(); ++v) {
    const VarPlace& place = layout_.vars[v];
    const int id = static_cast<int>(v);
    // A chunked variable's chunks get places as they are stored.
    if (place.is_record || IsChunked(id)) continue;
    for (uint64_t offset = 0; offset < place.size;) {
      const Extent* e = extent_->Find(id, offset);
      if (e == nullptr) {
        e = extent_->MapBlock(id, false, place.size, offset);
        header_changed_ = true;
      }
      offset = e->logical + e->length;
    }
  }
  return ZV_NOERR;
}

int OpenFile::MapRecordsThrough(uint64_t records) {
  struct Need {
    uint64_t record;
    size_t var;
    uint64_t offset;
  };
  std::vector<Need> needs;
  // Variables defined since zvredef have no place yet: their records wait
  // for a later call, after zvendef.
  for (size_t v = 0; v < layout_.vars.size(); ++v) {
    const VarPlace& place = layout_.vars[v];
    const int id = static_cast<int>(v);
    if (!place.is_record || place.size == 0 || IsChunked(id)) continue;
    const uint64_t slice = place.size;
    if (records > layout_.max_records) return ZV_EEDGE;
    const uint64_t end = records * slice;
    for (uint64_t offset = 0; offset < end;) {
      if (const Extent* e = extent_->Find(id, offset)) {
        offset = e->logical + e->length;
        continue;
      }
      uint64_t begin = 0, length = 0;
      BlockOf(true, offset, &begin, &length);
      needs.push_back(Need{offset / slice, v, offset});
      const uint64_t gap = extent_->UnmappedFrom(id, offset);
      offset = std::min(begin + length, gap > end - offset ? end : offset + gap);
    }
  }
  std::sort(needs.begin(), needs.end(), [](const Need& a, const Need& b) {
    return std::tie(a.record, a.var, a.offset) < std::tie(b.record, b.var, b.offset);
  });
  for (const Need& n : needs) {
    extent_->MapBlock(static_cast<int>(n.var), true, layout_.vars[n.var].size, n.offset);
    header_changed_ = true;
  }
  return ZV_NOERR;
}

int OpenFile::WriteExtentBytesCollective(int varid, uint64_t logical, const unsigned char* data,
                                         uint64_t n) {
  const VarPlace& place = layout_.vars[static_cast<size_t>(varid)];
  while (n > 0) {
    Extent* e = extent_->FindMutable(varid, logical);
    if (e == nullptr && place.is_record && place.size > 0) {
      int status = MapRecordsThrough(logical / place.size + 1);
      if (status != ZV_NOERR) return status;
      e = extent_->FindMutable(varid, logical);
    }
    // Fixed variables were mapped whole at zvendef.
    if (e == nullptr) return ZV_EINVAL;
    const uint64_t within = logical - e->logical;
    const uint64_t k = std::min(n, e->length - within);
    int status = place.is_record ? extent_->pending().Write(io_.get(), varid, e->file + within,
                                                            data, static_cast<size_t>(k))
                                 : io_->Write(e->file + within, data, static_cast<size_t>(k));
    if (status != ZV_NOERR) return status;
    // The written front moves at the commit, once everyone's ranges are known.
    if (within + k > e->init) marks_->Note(varid, e->logical, within, within + k);
    logical += k;
    data += k;
    n -= k;
  }
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
