// A reader of a live format-3 file holds the header that was newest when it
// opened or last synced.  Its writer frees a chunk that it replaces and may
// reuse the pages two commits later: the reader's header then names bytes
// that are no longer that chunk, which the index entry's check value tells.
// Such a get is answered from the newest header instead (without taking it
// up: other threads may be reading through the one held).  A writer that
// commits fast may reuse that header's chunks too before the get reads
// them, but only after committing twice more: so the get tries again while
// the newest header keeps moving on (ZV_EBUSY once it has tried enough), and
// a chunk that fails through a header no newer than the last one tried is
// damage.
#include <zarvo.h>

#include <memory>

#include "engine/extent_reader.h"
#include "engine/extent_store.h"
#include "engine/header_read_ahead.h"
#include "engine/open_file.h"
#include "engine/os_error.h"

namespace zarvo {
namespace internal {
namespace {

// Newer headers a get tries before it gives up on a writer that outruns it.
constexpr int kNewestTries = 8;

// Whether the newer schema still holds the variable as the get saw it: its
// type, dimensions and chunk lengths never change once it has storage, and
// records are only ever added.
bool StillHolds(const Schema& held, const ExtentStore& held_store, const Schema& newer,
                const ExtentStore& newer_store, int varid, uint64_t records_read) {
  if (!newer.HasVar(varid)) return false;
  const Variable& was = held.vars[static_cast<size_t>(varid)];
  const Variable& now = newer.vars[static_cast<size_t>(varid)];
  const ChunkedStorage* was_storage = held_store.ChunkingOf(varid);
  const ChunkedStorage* now_storage = newer_store.ChunkingOf(varid);
  if (now.type != was.type || now.dims != was.dims || now_storage == nullptr ||
      now_storage->lengths != was_storage->lengths || newer.dims.size() < held.dims.size())
    return false;
  for (size_t d = 0; d < held.dims.size(); ++d)
    if (newer.dims[d].size != held.dims[d].size) return false;
  return newer.numrecs >= records_read;
}

}  // namespace

int OpenFile::GetChunkedFromNewest(int varid, const long* start, const long* count,
                                   unsigned char* out) const {
  EnvFile* file = io_->file();
  const Variable& var = schema_.vars[static_cast<size_t>(varid)];
  const bool is_record = schema_.dims[static_cast<size_t>(var.dims[0])].size == 0;
  const uint64_t records_read = is_record ? static_cast<uint64_t>(start[0] + count[0]) : 0;
  uint64_t tried = generation_;
  for (int attempt = 0; attempt < kNewestTries; ++attempt) {
    uint64_t size = 0;
    int err = file->Size(&size);
    if (err != 0) return IoFailure(err, "cannot stat");
    CurrentHeader header;
    std::unique_ptr<ExtentStore> store;
    HeaderReadAhead nothing_read;  // the roots are read afresh
    int status = ReadExtentHeader(file, size, nothing_read, extent_.get(), &header, &store);
    if (status != ZV_NOERR) return status;
    // No commit since the header tried: nothing was reused, the chunk is bad.
    if (header.generation <= tried) return ZV_ECORRUPT;
    if (!StillHolds(schema_, *extent_, header.schema, *store, varid, records_read))
      return ZV_ECORRUPT;
    status = GetChunkedFrom(header.schema, *store, varid, start, count, out);
    if (status != ZV_ECORRUPT) return status;
    tried = header.generation;
  }
  return ZV_EBUSY;
}

}  // namespace internal
}  // namespace zarvo
