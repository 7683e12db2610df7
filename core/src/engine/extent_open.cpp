// Creating a format-3 file, and a reader's sync on one.
#include <zarvo.h>

#include <cerrno>

#include "engine/extent_reader.h"
#include "engine/extent_store.h"
#include "engine/open_file.h"
#include "engine/os_error.h"

namespace zarvo {
namespace internal {
namespace {
// A writer may be rewriting a slot, or reusing a blob's pages, while a
// reader looks: a few tries always meet a whole header.
constexpr int kTries = 5;
}  // namespace

int OpenFile::CreateExtent(const std::string& path, Env* env, std::unique_ptr<EnvFile> file,
                           const CreateOptions& options, std::unique_ptr<OpenFile>* out) {
  std::unique_ptr<OpenFile> f(new OpenFile());
  f->path_ = path;
  f->env_ = env;
  f->writable_ = true;
  f->defining_ = true;
  f->fresh_ = true;
  f->header_changed_ = true;
  f->schema_.format = kFormatExtent;
  f->prologue_.version = kExtentFormatVersion;
  f->prologue_.format = kFormatExtent;
  f->prologue_.slot_size = kExtentPage;
  ComputeExtentLayout(f->schema_, &f->layout_);
  ExtentRoot empty_root;
  empty_root.end = kExtentDataStart;
  f->extent_.reset(new ExtentStore(StorageMap{}, empty_root));
  // The new file holds an empty header from the start, so that it opens
  // even before its first zvendef.
  ExtentRoot root;
  std::vector<unsigned char> blob = f->extent_->NextBlob(f->schema_, 1, &root);
  f->extent_->Adopt(root);
  f->extent_->SlotWritten(0, 1);
  std::vector<unsigned char> prologue = EncodePrologue(f->prologue_);
  std::vector<unsigned char> slot = EncodeExtentSlot(root);
  // As for the classic formats: only a file holding something is cut, and a
  // failure removes the path only once nothing of an older file is left.
  uint64_t old_size = 0;
  int err = file->Size(&old_size);
  if (err == 0 && old_size != 0) err = file->Truncate(0);
  const bool emptied = err == 0;
  if (err == 0) err = file->Write(0, prologue.data(), prologue.size());
  if (err == 0) err = file->Write(root.blob_offset, blob.data(), blob.size());
  if (err == 0) err = file->Write(kExtentSlotOffset[0], slot.data(), slot.size());
  if (err == 0) err = file->Identity(&f->identity_);
  if (err != 0) {
    int status = IoFailure(err, "cannot create");
    file.reset();
    if (emptied) env->Remove(path);
    return status;
  }
  f->generation_ = 1;
  f->current_slot_ = 0;
  f->durable_slot_ = -1;
  f->io_.reset(new FileIo(std::move(file), root.blob_offset + blob.size(), options.buffer_size));
  *out = std::move(f);
  return ZV_NOERR;
}

int OpenFile::ReaderSyncExtent() {
  FileIdentity now;
  int looked = env_->Identity(path_, &now);
  // A path that names nothing now leaves the reader with the file it has.
  if (looked != 0 && looked != ENOENT) return IoFailure(looked, "cannot stat");
  std::unique_ptr<EnvFile> reopened;
  if (looked == 0 && now != identity_) {
    int err = env_->Open(path_, OpenMode::kReadOnly, &reopened);
    if (err == 0) err = reopened->Identity(&now);
    if (err != 0) return IoFailure(err, "cannot reopen");
  } else {
    now = identity_;
  }
  EnvFile* file = reopened ? reopened.get() : io_->file();
  // The prologue is read again too: a create over the path in place may have
  // changed the format.
  int status = ZV_ECORRUPT;
  Prologue prologue;
  CurrentHeader header;
  std::unique_ptr<ExtentStore> store;
  for (int i = 0; status == ZV_ECORRUPT && i < kTries; ++i) {
    uint64_t size = 0;
    int err = file->Size(&size);
    if (err != 0) return IoFailure(err, "cannot stat");
    status = ReadPrologue(file, size, &prologue);
    if (status != ZV_NOERR) continue;
    store.reset();
    status = prologue.format == kFormatExtent ? ReadExtentHeader(file, size, &header, &store)
                                              : ReadCurrentHeader(file, size, prologue, &header);
  }
  if (status != ZV_NOERR) return status;
  // Ids never go away: a header that lost dimensions or variables is not a
  // later state of this file.
  if (!reopened && (header.schema.dims.size() < schema_.dims.size() ||
                    header.schema.vars.size() < schema_.vars.size()))
    return ZV_ECORRUPT;
  if (reopened) {
    uint64_t size = 0;
    reopened->Size(&size);
    io_.reset(new FileIo(std::move(reopened), size, io_->buffer_size()));
  }
  identity_ = now;
  prologue_ = prologue;
  schema_ = std::move(header.schema);
  layout_ = std::move(header.layout);
  generation_ = header.generation;
  current_slot_ = header.slot;
  extent_ = std::move(store);
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
