#include "engine/header_reader.h"

#include <zarvo.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/os_error.h"
#include "format/header_codec.h"
#include "format/little_endian.h"

namespace zarvo {
namespace internal {
namespace {

int ReadExactly(EnvFile* file, uint64_t offset, void* data, size_t n, bool* complete) {
  size_t got = 0;
  int err = file->Read(offset, data, n, &got);
  if (err != 0) return IoFailure(err, "cannot read");
  *complete = got == n;
  return ZV_NOERR;
}

struct SlotCandidate {
  int slot = 0;
  uint64_t length = 0;
  uint64_t generation = 0;
};

// Reads a slot's preamble; found is false when the slot holds no header.
int ReadPreamble(EnvFile* file, uint64_t file_size, const Prologue& prologue, int slot,
                 SlotCandidate* out, bool* found) {
  *found = false;
  const uint64_t at = SlotOffset(prologue, slot);
  if (at + kSlotPreambleSize > file_size) return ZV_NOERR;
  unsigned char preamble[kSlotPreambleSize];
  bool complete = false;
  int status = ReadExactly(file, at, preamble, sizeof preamble, &complete);
  if (status != ZV_NOERR || !complete) return status;
  uint64_t length = 0;
  if (!ReadSlotPreamble(preamble, prologue.slot_size, &length)) return ZV_NOERR;
  if (length > file_size - at) return ZV_NOERR;  // bounded by the file itself
  out->slot = slot;
  out->length = length;
  out->generation = GetLe(preamble + 16, 8);  // trusted once the check value holds
  *found = true;
  return ZV_NOERR;
}

// Reads and decodes a candidate's whole header; found is false when it is
// not sound.
int DecodeSlot(EnvFile* file, const Prologue& prologue, const SlotCandidate& c, CurrentHeader* out,
               bool* found) {
  *found = false;
  std::vector<unsigned char> bytes(static_cast<size_t>(c.length));
  bool complete = false;
  int status =
      ReadExactly(file, SlotOffset(prologue, c.slot), bytes.data(), bytes.size(), &complete);
  if (status != ZV_NOERR || !complete) return status;
  CurrentHeader h;
  if (DecodeHeader(bytes.data(), bytes.size(), prologue.format, &h.schema, &h.generation) !=
          ZV_NOERR ||
      ComputeLayout(h.schema, prologue.slot_size, &h.layout) != ZV_NOERR ||
      h.schema.numrecs > h.layout.max_records)
    return ZV_NOERR;
  h.slot = c.slot;
  *out = std::move(h);
  *found = true;
  return ZV_NOERR;
}

}  // namespace

int ReadPrologue(EnvFile* file, uint64_t file_size, Prologue* prologue) {
  unsigned char bytes[kPrologueUsed];
  size_t n = file_size < kPrologueUsed ? static_cast<size_t>(file_size) : kPrologueUsed;
  size_t got = 0;
  int err = file->Read(0, bytes, n, &got);
  if (err != 0) return IoFailure(err, "cannot read");
  return DecodePrologue(bytes, got, prologue);
}

int ReadCurrentHeader(EnvFile* file, uint64_t file_size, const Prologue& prologue,
                      CurrentHeader* header) {
  // Only the newer slot is decoded, unless it turns out unsound.
  SlotCandidate candidates[2];
  int n = 0;
  for (int slot = 0; slot < 2; ++slot) {
    bool found = false;
    int status = ReadPreamble(file, file_size, prologue, slot, &candidates[n], &found);
    if (status != ZV_NOERR) return status;
    if (found) ++n;
  }
  if (n == 2 && candidates[1].generation > candidates[0].generation)
    std::swap(candidates[0], candidates[1]);
  for (int i = 0; i < n; ++i) {
    bool found = false;
    int status = DecodeSlot(file, prologue, candidates[i], header, &found);
    if (status != ZV_NOERR || found) return status;
  }
  return ZV_ECORRUPT;
}

int TakeWriterLock(EnvFile* file, const std::string& path, const char* routine) {
  int err = file->LockExclusive();
  if (err == 0) return ZV_NOERR;
  if (err == EWOULDBLOCK) return ZV_ELOCKED;
  if (err == ENOLCK || err == ENOTSUP || err == EOPNOTSUPP || err == EINVAL) {
    static std::atomic<bool> said{false};
    if ((zvopts & ZV_VERBOSE) && !said.exchange(true))
      std::fprintf(stderr,
                   "zarvo: %s: cannot lock file \"%s\" (%s): keeping to one writer is "
                   "now up to you\n",
                   routine, path.c_str(), std::strerror(err));
    return ZV_NOERR;
  }
  return IoFailure(err, "cannot lock");
}

}  // namespace internal
}  // namespace zarvo
