// Rewriting a file whose data must move (a new record layout, fixed data in
// new places, a header too large for its slot): everything is written into
// a new file beside the original, which stays whole until the new one is
// complete and synced and is renamed over it; then the directory is synced.
// The writer holds the new file's lock from its creation.
#include <zarvo.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "engine/fill.h"
#include "engine/header_reader.h"
#include "engine/open_file.h"
#include "engine/os_error.h"
#include "engine/relocate_records.h"
#include "format/header_codec.h"
#include "format/types.h"

namespace zarvo {
namespace internal {
namespace {

// A name of our own beside the original, never a file someone else made,
// and short enough for any original's name: a bounded part of that name
// (so that a leftover of a crash says whose it was), the process and a
// counter.
std::string TemporaryName(const std::string& name, unsigned counter) {
  constexpr size_t kNameKept = 64;
  return "." + name.substr(0, kNameKept) + ".zvtmp." + std::to_string(::getpid()) + "." +
         std::to_string(counter);
}

// The rewritten file replaces the directory entry that names the file
// opened, and no other: once the file was renamed, or another put in its
// place, the rewrite has nowhere it may go (a rename would replace someone
// else's file, or make a new one under the old name, and the file opened
// would never see the commit).
int CheckStillNamed(EnvDirectory* directory, const std::string& name,
                    const FileIdentity& identity) {
  FileIdentity named;
  int err = directory->Identity(name, &named);
  if (err == 0 && named == identity) return ZV_NOERR;
  return IoFailure(err != 0 ? err : EEXIST,
                   "the file was renamed or replaced since it was opened; its redefinition "
                   "cannot be rewritten in its place");
}

}  // namespace

int OpenFile::Relocate(const Layout& layout) {
  // The rewritten file replaces the original under its name: it takes the
  // original's permissions, owner, group and extended attributes.  A file
  // with other hard links would keep the old content under those names.
  FileMetadata original;
  int err = io_->file()->GetMetadata(&original);
  if (err != 0) return IoFailure(err, "cannot read the file's owner and permissions");
  if (original.links > 1) return ZV_ELINKS;
  // Checked before the copy, which may be long, and again before the rename.
  int status = CheckStillNamed(directory_.get(), name_, identity_);
  if (status != ZV_NOERR) return status;
  if ((status = io_->Flush()) != ZV_NOERR) return status;
  static std::atomic<unsigned> counter{0};
  std::string temp;
  std::unique_ptr<EnvFile> file;
  err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    temp = TemporaryName(name_, counter.fetch_add(1));
    err = directory_->Open(temp, OpenMode::kCreateExclusive, &file);
  }
  if (err != 0) return IoFailure(err, "cannot create the rewritten file");
  auto give_up = [&](int why) {
    file.reset();
    directory_->Remove(temp);
    return why;
  };
  if ((status = TakeWriterLock(file.get(), path_, "zvendef")) != ZV_NOERR) return give_up(status);
  if ((err = file->SetMetadata(original)) != 0)
    return give_up(IoFailure(err, "cannot give the rewritten file the original's owner and mode"));
  Prologue prologue = prologue_;
  prologue.slot_size = layout.slot_size;
  std::vector<unsigned char> bytes = EncodePrologue(prologue);
  if ((err = file->Write(0, bytes.data(), bytes.size())) != 0)
    return give_up(IoFailure(err, "cannot write"));
  FileIdentity identity;
  if ((err = file->Identity(&identity)) != 0) return give_up(IoFailure(err, "cannot stat"));
  std::unique_ptr<FileIo> target(new FileIo(std::move(file), bytes.size(), io_->buffer_size()));
  auto abandon = [&](int why) {
    target->Discard();
    target.reset();
    directory_->Remove(temp);
    return why;
  };

  const size_t scratch_size = io_->buffer_size();
  std::vector<unsigned char> scratch(scratch_size);
  for (int v = 0; v < vars_at_redef_; ++v) {
    const VarPlace& from = layout_.vars[static_cast<size_t>(v)];
    if (from.is_record || from.size == 0) continue;
    status = CopyRange(*io_, from.begin, target.get(), layout.vars[static_cast<size_t>(v)].begin,
                       from.size, scratch.data(), scratch_size);
    if (status != ZV_NOERR) return abandon(status);
  }
  if ((status = FillNewFixedVariables(target.get(), layout, vars_at_redef_)) != ZV_NOERR)
    return abandon(status);

  const RecordMove records{schema_, layout_, layout, vars_at_redef_, fill_mode_ == ZV_FILL};
  if ((status = MoveRecords(*io_, target.get(), records, scratch_size)) != ZV_NOERR)
    return abandon(status);

  // The header goes into slot 0 of the new file; then it is made durable and
  // takes the original's place.
  if (generation_ + 1 >= kGenerationLimit) return abandon(GenerationsUsedUp());
  std::vector<unsigned char> header = EncodeHeader(schema_, generation_ + 1);
  if (header.size() > layout.slot_size) return abandon(ZV_ETOOBIG);
  if ((status = target->Flush()) != ZV_NOERR) return abandon(status);
  if ((err = target->file()->Write(SlotOffset(prologue, 0), header.data(), header.size())) != 0)
    return abandon(IoFailure(err, "cannot write the header"));
  if ((status = SyncFile(target->file())) != ZV_NOERR) return abandon(status);
  // The check and the rename are two steps: a rename of the file in between
  // still lets this one replace what then has the name.  Closing that window
  // would take an exchange of the two entries (renameat2 RENAME_EXCHANGE),
  // a look at what came out, and an exchange back when it is not our file,
  // which not every filesystem offers and which briefly shows the other
  // file under the temporary name; the window is left as narrow as this.
  if ((status = CheckStillNamed(directory_.get(), name_, identity_)) != ZV_NOERR)
    return abandon(status);
  if ((err = directory_->Rename(temp, name_)) != 0)
    return abandon(IoFailure(err, "cannot rename the rewritten file"));
  // From here the new file is the file, whatever the directory sync says.
  err = directory_->Sync();
  if (err != 0) sync_failed_ = true;
  io_->Discard();
  io_ = std::move(target);
  prologue_ = prologue;
  identity_ = identity;
  generation_ += 1;
  current_slot_ = 0;
  durable_slot_ = 0;
  header_changed_ = false;
  directory_synced_ = err == 0;
  if (err == 0) return ZV_NOERR;
  // The caller stays in define mode with nothing left to move; the handle
  // commits no more (see commit.cpp).
  layout_ = layout;
  vars_at_redef_ = static_cast<int>(schema_.vars.size());
  return IoFailure(err, "cannot sync the directory");
}

}  // namespace internal
}  // namespace zarvo
