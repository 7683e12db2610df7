#include "engine/header_reader.h"

#include <zarvo.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/header_read_ahead.h"
#include "engine/os_error.h"
#include "format/crc32c.h"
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
  uint32_t check = 0;  // the stated CRC-32C of bytes [8, length)
};

// A header may hold holes where a copying tool or a compressing filesystem
// made them of runs of zero bytes, but not many more bytes of holes than of
// data: a length that sparse space makes up is damage, found before anything
// that large is allocated or read.
constexpr uint64_t kHeaderHoleAllowance = uint64_t{1} << 20;
// A longer header is checked piece by piece before it is held whole, so that
// where the filesystem cannot tell holes from data a made-up length costs
// reading, never memory.
constexpr size_t kHeaderPiece = size_t{1} << 20;

// backed: the claimed header range is mostly data the file really holds.
int CheckBacked(EnvFile* file, uint64_t at, uint64_t length, bool* backed) {
  uint64_t data = 0;
  int err = file->DataBytes(at, length, &data);
  if (err != 0) return IoFailure(err, "cannot find the data in");
  const uint64_t holes = length - std::min(data, length);
  *backed = holes <= std::max(data, kHeaderHoleAllowance);
  return ZV_NOERR;
}

// holds: the candidate's check value matches its bytes, read in pieces.
int CheckSumInPieces(EnvFile* file, uint64_t at, const SlotCandidate& c, bool* holds) {
  *holds = false;
  std::vector<unsigned char> piece(kHeaderPiece);
  uint32_t crc = 0;
  for (uint64_t done = 8; done < c.length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kHeaderPiece, c.length - done));
    bool complete = false;
    int status = ReadExactly(file, at + done, piece.data(), n, &complete);
    if (status != ZV_NOERR || !complete) return status;
    crc = Crc32cExtend(crc, piece.data(), n);
    done += n;
  }
  *holds = crc == c.check;
  return ZV_NOERR;
}

// Reads a slot's preamble; found is false when the slot holds no header.
int ReadPreamble(EnvFile* file, uint64_t file_size, const Prologue& prologue, int slot,
                 HeaderReadAhead* ahead, SlotCandidate* out, bool* found) {
  *found = false;
  const uint64_t at = SlotOffset(prologue, slot);
  if (at + kSlotPreambleSize > file_size) return ZV_NOERR;
  int err = ahead->Cover(file, file_size, at, kSlotPreambleSize);
  if (err != 0) return IoFailure(err, "cannot read");
  const unsigned char* preamble = ahead->Find(at, kSlotPreambleSize);
  if (preamble == nullptr) return ZV_NOERR;  // the file ends sooner than it did
  uint64_t length = 0;
  if (!ReadSlotPreamble(preamble, prologue.slot_size, &length)) return ZV_NOERR;
  if (length > file_size - at) return ZV_NOERR;  // bounded by the file itself
  out->slot = slot;
  out->length = length;
  out->generation = GetLe(preamble + 16, 8);  // trusted once the check value holds
  out->check = static_cast<uint32_t>(GetLe(preamble + 4, 4));
  *found = true;
  return ZV_NOERR;
}

// Reads and decodes a candidate's whole header; found is false when it is
// not sound.
int DecodeSlot(EnvFile* file, const Prologue& prologue, const SlotCandidate& c,
               const HeaderReadAhead& ahead, CurrentHeader* out, bool* found) {
  *found = false;
  const uint64_t at = SlotOffset(prologue, c.slot);
  const unsigned char* data = ahead.Find(at, c.length);
  std::vector<unsigned char> bytes;
  if (data == nullptr) {
    // Holes within the allowance pass whatever the data, so only a longer
    // claim is worth asking the filesystem about.
    bool sound = true;
    int status = c.length > kHeaderHoleAllowance ? CheckBacked(file, at, c.length, &sound) : 0;
    if (status == ZV_NOERR && sound && c.length > kHeaderPiece)
      status = CheckSumInPieces(file, at, c, &sound);
    if (status != ZV_NOERR || !sound) return status;
    bytes.resize(static_cast<size_t>(c.length));
    bool complete = false;
    status = ReadExactly(file, at, bytes.data(), bytes.size(), &complete);
    if (status != ZV_NOERR || !complete) return status;
    data = bytes.data();
  }
  CurrentHeader h;
  if (DecodeHeader(data, static_cast<size_t>(c.length), prologue.format, &h.schema,
                   &h.generation) != ZV_NOERR ||
      ComputeLayout(h.schema, prologue.slot_size, &h.layout) != ZV_NOERR ||
      h.schema.numrecs > h.layout.max_records)
    return ZV_NOERR;
  h.slot = c.slot;
  *out = std::move(h);
  *found = true;
  return ZV_NOERR;
}

}  // namespace

int ReadPrologue(EnvFile* file, uint64_t file_size, HeaderReadAhead* ahead, Prologue* prologue) {
  // One read whatever the format: it brings the extent format's two root
  // slots, or slot 0's preamble and most often slot 0's whole header.
  int err = ahead->Cover(file, file_size, 0, static_cast<size_t>(kHeadReadAhead));
  if (err != 0) return IoFailure(err, "cannot read");
  const unsigned char* bytes = nullptr;
  size_t got = ahead->Available(0, kPrologueUsed, &bytes);
  return DecodePrologue(bytes, got, prologue);
}

int ReadCurrentHeader(EnvFile* file, uint64_t file_size, const Prologue& prologue,
                      HeaderReadAhead* ahead, CurrentHeader* header) {
  // Only the newer slot is decoded, unless it turns out unsound.
  SlotCandidate candidates[2];
  int n = 0;
  for (int slot = 0; slot < 2; ++slot) {
    bool found = false;
    int status = ReadPreamble(file, file_size, prologue, slot, ahead, &candidates[n], &found);
    if (status != ZV_NOERR) return status;
    if (found) ++n;
  }
  if (n == 2 && candidates[1].generation > candidates[0].generation)
    std::swap(candidates[0], candidates[1]);
  for (int i = 0; i < n; ++i) {
    bool found = false;
    int status = DecodeSlot(file, prologue, candidates[i], *ahead, header, &found);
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
