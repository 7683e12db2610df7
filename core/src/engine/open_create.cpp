// Opening an existing file and creating a new one.
#include <zarvo.h>

#include <cerrno>

#include "engine/collective.h"
#include "engine/extent_reader.h"
#include "engine/extent_store.h"
#include "engine/header_reader.h"
#include "engine/mpi_chunks.h"
#include "engine/mpi_marks.h"
#include "engine/open_file.h"
#include "engine/os_error.h"
#include "format/header_codec.h"

namespace zarvo {
namespace internal {

OpenFile::~OpenFile() = default;

namespace {

// A path may change under a writer between its open and its lock: another
// writer relocating the file renames a new one over the path and then drops
// its lock on the old one, which no path names any more.  Writes there would
// be lost, so a lock counts only on the file the path still names; the open
// is tried again a few times while the path keeps changing.
constexpr int kOpenAttempts = 8;

int OpenFailure(int err, const char* action) {
  return err == kNotRegularFile ? ZV_ENOTZV : IoFailure(err, action);
}

// Finds the directory that holds the file path names, once for the file's
// whole life, and opens the file there (taking the writer's lock when asked).
int OpenNamedFile(Env* env, const std::string& path, OpenMode mode, bool lock, const char* routine,
                  const char* action, std::unique_ptr<EnvDirectory>* directory, std::string* name,
                  std::unique_ptr<EnvFile>* out) {
  for (int attempt = 1;; ++attempt) {
    std::unique_ptr<EnvFile> file;
    int err = attempt == 1 ? env->OpenInDirectory(path, mode, directory, name, &file)
                           : (*directory)->Open(*name, mode, &file);
    if (err == EEXIST && mode == OpenMode::kCreateExclusive) return ZV_EEXIST;
    if (err != 0) return OpenFailure(err, action);
    if (!lock) {
      *out = std::move(file);
      return ZV_NOERR;
    }
    int status = TakeWriterLock(file.get(), path, routine);
    if (status != ZV_NOERR) return status;
    FileIdentity held, named;
    if ((err = file->Identity(&held)) != 0) return IoFailure(err, "cannot stat");
    err = (*directory)->Identity(*name, &named);
    if (err == 0 && held == named) {
      *out = std::move(file);
      return ZV_NOERR;
    }
    if (err != 0 && err != ENOENT) return IoFailure(err, "cannot stat");
    if (attempt == kOpenAttempts) return ZV_ELOCKED;
  }
}

}  // namespace

void OpenFile::AdoptHeader(const Prologue& prologue, CurrentHeader&& header) {
  prologue_ = prologue;
  schema_ = std::move(header.schema);
  layout_ = std::move(header.layout);
  generation_ = header.generation;
  current_slot_ = header.slot;
  vars_at_redef_ = static_cast<int>(schema_.vars.size());
}

int OpenFile::Open(const std::string& path, const OpenOptions& options,
                   std::unique_ptr<OpenFile>* out) {
  std::unique_ptr<OpenFile> f(new OpenFile());
  std::unique_ptr<EnvFile> file;
  int status =
      OpenNamedFile(options.env ? options.env : CurrentEnv(), path,
                    options.writable ? OpenMode::kReadWrite : OpenMode::kReadOnly, options.writable,
                    "zvopen", "cannot open", &f->directory_, &f->name_, &file);
  if (status != ZV_NOERR) return status;
  // A writer reads size and prologue once the lock is held, so that a writer
  // that closed in between cannot leave it an older picture of the file; a
  // reader has no later moment to prefer to the open's.
  uint64_t size = 0;
  int err = options.writable ? file->Size(&size) : file->SizeAtOpen(&size);
  if (err != 0) return IoFailure(err, "cannot stat");
  Prologue prologue;
  HeaderReadAhead ahead;
  status = ReadPrologue(file.get(), size, &ahead, &prologue);
  if (status != ZV_NOERR) return status;
  CurrentHeader header;
  status = prologue.format == kFormatExtent
               ? ReadExtentHeader(file.get(), size, ahead, nullptr, &header, &f->extent_)
               : ReadCurrentHeader(file.get(), size, prologue, &ahead, &header);
  if (status != ZV_NOERR) return status;
  if ((err = file->Identity(&f->identity_)) != 0) return IoFailure(err, "cannot stat");
  f->path_ = path;
  f->writable_ = options.writable;
  f->AdoptHeader(prologue, std::move(header));
  // Which slot an earlier writer synced is unknown: the current one may be a
  // header it left unsynced, the other one the last it synced.  Count the
  // other one as durable, so that this session's first header write, which
  // goes there, syncs the current one first.
  f->durable_slot_ = 1 - f->current_slot_;
  f->header_reserve_ = f->prologue_.slot_size;
  f->io_.reset(new FileIo(std::move(file), size, options.buffer_size, options.writable));
  *out = std::move(f);
  return ZV_NOERR;
}

int OpenFile::Create(const std::string& path, const CreateOptions& options,
                     std::unique_ptr<OpenFile>* out) {
  const int format = options.large ? kFormatLarge : kFormatCompact;
  uint64_t reserve = options.header_reserve ? options.header_reserve : kDefaultHeaderReserve;
  if (reserve > kMaxSlotSize) return ZV_ETOOBIG;
  const uint64_t slot_size = RoundUp(reserve, 4096);
  if (kPrologueSize + 2 * slot_size >= FormatLimit(format)) return ZV_ETOOBIG;

  std::unique_ptr<OpenFile> f(new OpenFile());
  std::unique_ptr<EnvFile> file;
  // Locked before it is cut: a file that a writer holds is left alone.
  int status =
      OpenNamedFile(options.env ? options.env : CurrentEnv(), path,
                    options.no_clobber ? OpenMode::kCreateExclusive : OpenMode::kCreateOrOpen, true,
                    "zvcreate", "cannot create", &f->directory_, &f->name_, &file);
  if (status != ZV_NOERR) return status;
  if (options.extent) return CreateExtent(path, std::move(f), std::move(file), options, out);

  f->path_ = path;
  f->writable_ = true;
  f->defining_ = true;
  f->fresh_ = true;
  f->header_changed_ = true;
  f->header_reserve_ = slot_size;
  f->schema_.format = format;
  f->prologue_.format = format;
  f->prologue_.slot_size = slot_size;
  ComputeLayout(f->schema_, slot_size, &f->layout_);
  // The new file holds an empty header from the start, so that it opens
  // even before its first zvendef.
  std::vector<unsigned char> prologue = EncodePrologue(f->prologue_);
  std::vector<unsigned char> header = EncodeHeader(f->schema_, 1);
  // Only a file that holds something is cut: cutting a new, empty one would
  // make some filesystems flush every byte written later at close.
  // Should a step fail, the path is removed only once nothing of an older
  // file is left in it: a refused create never costs the old file.
  uint64_t old_size = 0;
  int err = file->Size(&old_size);
  if (err == 0 && old_size != 0) err = file->Truncate(0);
  const bool emptied = err == 0;
  if (err == 0) err = file->Write(0, prologue.data(), prologue.size());
  if (err == 0) err = file->Write(SlotOffset(f->prologue_, 0), header.data(), header.size());
  if (err == 0) err = file->Identity(&f->identity_);
  if (err != 0) {
    status = IoFailure(err, "cannot create");
    file.reset();
    if (emptied) f->directory_->Remove(f->name_);
    return status;
  }
  f->generation_ = 1;
  f->current_slot_ = 0;
  f->durable_slot_ = -1;
  uint64_t size = SlotOffset(f->prologue_, 0) + header.size();
  f->io_.reset(new FileIo(std::move(file), size, options.buffer_size));
  *out = std::move(f);
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
