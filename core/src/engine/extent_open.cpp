// Creating a format-3 file (a reader's sync on one is reader_sync.cpp's).
#include <zarvo.h>

#include <cerrno>

#include "engine/extent_reader.h"
#include "engine/extent_store.h"
#include "engine/open_file.h"
#include "engine/os_error.h"

namespace zarvo {
namespace internal {
int OpenFile::CreateExtent(const std::string& path, std::unique_ptr<OpenFile> f,
                           std::unique_ptr<EnvFile> file, const CreateOptions& options,
                           std::unique_ptr<OpenFile>* out) {
  f->path_ = path;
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
  std::vector<ExtentStore::PageWrite> no_leaves;
  std::vector<unsigned char> blob = f->extent_->NextBlob(f->schema_, 1, &root, &no_leaves);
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
    if (emptied) f->directory_->Remove(f->name_);
    return status;
  }
  f->generation_ = 1;
  f->current_slot_ = 0;
  f->durable_slot_ = -1;
  f->io_.reset(new FileIo(std::move(file), root.blob_offset + blob.size(), options.buffer_size));
  *out = std::move(f);
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
