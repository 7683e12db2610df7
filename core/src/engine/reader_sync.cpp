// A reader's zvsync: take up the newest header a writer committed, and follow
// the file's name to a new file when a writer relocated it.
//
// A writer may be rewriting one header slot while the reader reads the
// other, and may commit again and again: a header that reads unsound is read
// again, from the file the name then gives.  Only a file that reads unsound
// twice in a row without changing in between is damaged; one that keeps
// changing past every try is too fast to follow (ZV_EBUSY), never damaged.
#include <zarvo.h>

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "engine/extent_reader.h"
#include "engine/extent_store.h"
#include "engine/header_reader.h"
#include "engine/open_file.h"
#include "engine/os_error.h"
#include "format/header_codec.h"

namespace zarvo {
namespace internal {
namespace {

constexpr int kTries = 12;

// Lets the writer finish what it is writing: a yield at first, then pauses
// that grow to a few milliseconds (about 13 ms over every try).
void PauseBeforeTry(int attempt) {
  if (attempt < 4) {
    sched_yield();
    return;
  }
  struct timespec pause = {0, 50000L << (attempt - 4)};
  nanosleep(&pause, nullptr);
}

// What changes whenever a writer commits or relocates: which file the name
// gives, its size, its prologue and the preambles of its two slots.
struct Fingerprint {
  FileIdentity identity;
  uint64_t size = 0;
  unsigned char bytes[kPrologueUsed + 2 * kSlotPreambleSize] = {};
  bool operator==(const Fingerprint& o) const {
    return identity == o.identity && size == o.size &&
           std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
  }
};

void TakeFingerprint(EnvFile* file, const FileIdentity& identity, uint64_t size,
                     const Prologue& prologue, bool prologue_read, Fingerprint* out) {
  *out = Fingerprint();
  out->identity = identity;
  out->size = size;
  size_t got = 0;
  file->Read(0, out->bytes, kPrologueUsed, &got);
  if (!prologue_read) return;
  for (int slot = 0; slot < 2; ++slot)
    file->Read(SlotOffset(prologue, slot), out->bytes + kPrologueUsed + slot * kSlotPreambleSize,
               kSlotPreambleSize, &got);
}

}  // namespace

int OpenFile::ReaderSync() {
  Fingerprint last_failed;
  bool failed_before = false;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (attempt > 0) PauseBeforeTry(attempt);
    FileIdentity named;
    int err = directory_->Identity(name_, &named);
    // A name that names nothing now leaves the reader with the file it has.
    if (err != 0 && err != ENOENT) return IoFailure(err, "cannot stat");
    std::unique_ptr<EnvFile> reopened;
    if (err == 0 && named != identity_) {
      err = directory_->Open(name_, OpenMode::kReadOnly, &reopened);
      if (err == ENOENT) continue;  // renamed away between the look and the open
      if (err == kNotRegularFile) return ZV_ENOTZV;
      if (err == 0) err = reopened->Identity(&named);
      if (err != 0) return IoFailure(err, "cannot reopen");
    } else {
      named = identity_;
    }
    EnvFile* file = reopened ? reopened.get() : io_->file();
    uint64_t size = 0;
    err = reopened ? file->SizeAtOpen(&size) : file->Size(&size);
    if (err != 0) return IoFailure(err, "cannot stat");
    // The prologue is read again too: a create over the path in place (the
    // same file) may have changed the slot size or the format.
    Prologue prologue;
    CurrentHeader header;
    HeaderReadAhead ahead;
    int status = ReadPrologue(file, size, &ahead, &prologue);
    const bool prologue_read = status == ZV_NOERR;
    std::unique_ptr<ExtentStore> store;
    if (prologue_read)
      status = prologue.format == kFormatExtent
                   ? ReadExtentHeader(file, size, ahead, extent_.get(), &header, &store)
                   : ReadCurrentHeader(file, size, prologue, &ahead, &header);
    if (status == ZV_NOERR) {
      // Ids never go away: a header of this same file that lost dimensions
      // or variables is not a later state of it.
      if (!reopened && (header.schema.dims.size() < schema_.dims.size() ||
                        header.schema.vars.size() < schema_.vars.size()))
        return ZV_ECORRUPT;
      AdoptHeader(prologue, std::move(header));
      extent_ = std::move(store);
      if (reopened) {
        identity_ = named;
        io_.reset(new FileIo(std::move(reopened), size, io_->buffer_size(), false));
      }
      return ZV_NOERR;
    }
    if (status != ZV_ECORRUPT) return status;
    Fingerprint now;
    TakeFingerprint(file, named, size, prologue, prologue_read, &now);
    if (failed_before && now == last_failed) return ZV_ECORRUPT;
    last_failed = now;
    failed_before = true;
  }
  return ZV_EBUSY;
}

}  // namespace internal
}  // namespace zarvo
