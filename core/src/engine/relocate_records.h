// relocate_records.h - the records of a file being rewritten with a new
// record layout: each old variable's slice copied to its new place, new
// variables filled (or left zero), the padding zero.  Memory stays within a
// few I/O buffers whatever the size of a record: records that fit go a
// buffer's worth at a time, larger ones a buffer's worth of one record at a
// time.  Old values read from holes of `from` stay holes in `to`.
//
// Thread safety: one thread, like the rewrite that calls it.
#ifndef ZARVO_ENGINE_RELOCATE_RECORDS_H
#define ZARVO_ENGINE_RELOCATE_RECORDS_H

#include <cstddef>
#include <cstdint>

#include "engine/file_io.h"
#include "format/layout.h"
#include "format/schema.h"

namespace zarvo {
namespace internal {

struct RecordMove {
  const Schema& schema;  // the new schema; numrecs records are moved
  const Layout& before;  // where the records are in `from`
  const Layout& after;   // where they go in `to`
  int old_vars;          // variables [0, old_vars) have values in `from`
  bool fill;             // the others get their fill value, else zero bytes
};

// Writes records [0, numrecs) of `after` into `to`, reading `from` through
// buffers of at most buffer_size bytes each: ZV_NOERR or the first failing
// read's or write's status.
int MoveRecords(const FileIo& from, FileIo* to, const RecordMove& move, size_t buffer_size);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_RELOCATE_RECORDS_H
