// extent_reader.h - finding a format-3 file's current header: the newest
// root slot whose check value holds and whose header blob is sound.
//
// Thread safety: stateless functions over an EnvFile.
#ifndef ZARVO_ENGINE_EXTENT_READER_H
#define ZARVO_ENGINE_EXTENT_READER_H

#include <cstdint>
#include <memory>

#include "engine/extent_store.h"
#include "engine/header_reader.h"
#include "env/env.h"

namespace zarvo {
namespace internal {

// ZV_NOERR with the schema, its logical layout and the storage map, or
// ZV_ECORRUPT or an I/O status.  A blob whose check value fails may be one
// that a writer has just reused: the slots are read again a few times
// before the file counts as damaged.  The first look takes the root slots
// (and a blob that lies within it) from what ReadPrologue read ahead.
// held (may be null): the store of the header held so far, whose chunk
// index leaves are taken up instead of read again where the new blob names
// them unchanged.
int ReadExtentHeader(EnvFile* file, uint64_t file_size, const HeaderReadAhead& ahead,
                     const ExtentStore* held, CurrentHeader* header,
                     std::unique_ptr<ExtentStore>* store);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_EXTENT_READER_H
