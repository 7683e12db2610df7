// A reader's zvsync: take up the newest header a writer committed, and follow
// the path to a new file when a writer relocated it.
#include <zarvo.h>

#include <cerrno>

#include "engine/header_reader.h"
#include "engine/open_file.h"
#include "engine/os_error.h"

namespace zarvo {
namespace internal {
namespace {
// A writer may be rewriting one slot while the other is read; a few tries
// always meet a moment with a whole header.
constexpr int kTries = 5;
}  // namespace

int OpenFile::ReaderSync() {
  if (extent_) return ReaderSyncExtent();
  FileIdentity now;
  int looked = env_->Identity(path_, &now);
  // A path that names nothing now leaves the reader with the file it has.
  if (looked != 0 && looked != ENOENT) return IoFailure(looked, "cannot stat");
  if (looked == 0 && now != identity_) {
    std::unique_ptr<EnvFile> file;
    int err = env_->Open(path_, OpenMode::kReadOnly, &file);
    uint64_t size = 0;
    if (err == 0) err = file->Size(&size);
    if (err == 0) err = file->Identity(&now);
    if (err != 0) return IoFailure(err, "cannot reopen");
    Prologue prologue;
    CurrentHeader header;
    int status = ReadPrologue(file.get(), size, &prologue);
    if (status == ZV_NOERR && prologue.format == kFormatExtent) return ReaderSyncExtent();
    for (int i = 0; status == ZV_NOERR && i < kTries; ++i) {
      status = ReadCurrentHeader(file.get(), size, prologue, &header);
      if (status != ZV_ECORRUPT) break;
      if ((err = file->Size(&size)) != 0) return IoFailure(err, "cannot stat");
    }
    if (status != ZV_NOERR) return status;
    prologue_ = prologue;
    identity_ = now;
    io_.reset(new FileIo(std::move(file), size, io_->buffer_size()));
    schema_ = std::move(header.schema);
    layout_ = std::move(header.layout);
    generation_ = header.generation;
    current_slot_ = header.slot;
    return ZV_NOERR;
  }
  // The prologue is read again too: a create over the path in place (the
  // same file) may have changed the slot size or the format.
  int status = ZV_ECORRUPT;
  Prologue prologue;
  CurrentHeader header;
  for (int i = 0; status == ZV_ECORRUPT && i < kTries; ++i) {
    uint64_t size = 0;
    int err = io_->file()->Size(&size);
    if (err != 0) return IoFailure(err, "cannot stat");
    status = ReadPrologue(io_->file(), size, &prologue);
    if (status == ZV_NOERR && prologue.format == kFormatExtent) return ReaderSyncExtent();
    if (status == ZV_NOERR) status = ReadCurrentHeader(io_->file(), size, prologue, &header);
  }
  if (status != ZV_NOERR) return status;
  // Ids never go away: a header that lost dimensions or variables is not a
  // later state of this file.
  if (header.schema.dims.size() < schema_.dims.size() ||
      header.schema.vars.size() < schema_.vars.size())
    return ZV_ECORRUPT;
  prologue_ = prologue;
  schema_ = std::move(header.schema);
  layout_ = std::move(header.layout);
  generation_ = header.generation;
  current_slot_ = header.slot;
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
