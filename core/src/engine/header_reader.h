// header_reader.h - finding a file's current header: the prologue, then the
// newest of the two slots whose check value holds and whose schema makes
// sense.  Used at open and by a reader's sync.
//
// Thread safety: stateless functions over an EnvFile.
#ifndef ZARVO_ENGINE_HEADER_READER_H
#define ZARVO_ENGINE_HEADER_READER_H

#include <cstdint>
#include <string>

#include "engine/header_read_ahead.h"
#include "env/env.h"
#include "format/layout.h"
#include "format/prologue.h"
#include "format/schema.h"

namespace zarvo {
namespace internal {

struct CurrentHeader {
  Schema schema;
  Layout layout;
  uint64_t generation = 0;
  int slot = 0;
};

// What ReadPrologue reads at the start of the file: the prologue and the
// page after it, where the extent format keeps its two root slots, and the
// classic formats slot 0, so that a header of up to 8 KiB there comes too.
constexpr uint64_t kHeadReadAhead = kPrologueSize + 2 * HeaderReadAhead::kReadAhead;

// ZV_NOERR, ZV_ENOTZV, ZV_EVERSION, ZV_ECORRUPT or an I/O status.  One
// HeaderReadAhead serves both calls of one search (and ReadExtentHeader's
// first look at the root slots): file_size bounds every read and every
// length the file states.
int ReadPrologue(EnvFile* file, uint64_t file_size, HeaderReadAhead* ahead, Prologue* prologue);
int ReadCurrentHeader(EnvFile* file, uint64_t file_size, const Prologue& prologue,
                      HeaderReadAhead* ahead, CurrentHeader* header);

// Offset of header slot 0 or 1.
inline uint64_t SlotOffset(const Prologue& prologue, int slot) {
  return kPrologueSize + static_cast<uint64_t>(slot) * prologue.slot_size;
}

// Takes the writer's lock: ZV_NOERR (also where the filesystem cannot
// lock: said once under the verbose bit, for the routine named), ZV_ELOCKED,
// or an I/O status.
int TakeWriterLock(EnvFile* file, const std::string& path, const char* routine);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_HEADER_READER_H
