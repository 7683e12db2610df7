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

int OpenFile::Relocate(const Layout& layout) {
  int status = io_->Flush();
  if (status != ZV_NOERR) return status;
  // A name of our own beside the original; never a file someone else made.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  std::unique_ptr<EnvFile> file;
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    temp =
        path_ + ".zvtmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    err = env_->Open(temp, OpenMode::kCreateExclusive, &file);
  }
  if (err != 0) return IoFailure(err, "cannot create the rewritten file");
  auto give_up = [&](int why) {
    file.reset();
    env_->Remove(temp);
    return why;
  };
  if ((status = TakeWriterLock(file.get(), temp, "zvendef")) != ZV_NOERR) return give_up(status);
  // The rewritten file replaces the original under its name: it takes the
  // original's permissions, never the wider ones of a new file.
  FileIdentity original;
  if ((err = io_->file()->Identity(&original)) != 0 ||
      (err = file->SetPermissions(original.permissions)) != 0)
    return give_up(IoFailure(err, "cannot give the rewritten file the original's permissions"));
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
    env_->Remove(temp);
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
  std::vector<unsigned char> header = EncodeHeader(schema_, generation_ + 1);
  if (header.size() > layout.slot_size) return abandon(ZV_ETOOBIG);
  if ((status = target->Flush()) != ZV_NOERR) return abandon(status);
  if ((err = target->file()->Write(SlotOffset(prologue, 0), header.data(), header.size())) != 0)
    return abandon(IoFailure(err, "cannot write the header"));
  if ((status = SyncFile(target->file())) != ZV_NOERR) return abandon(status);
  if ((err = env_->Rename(temp, path_)) != 0)
    return abandon(IoFailure(err, "cannot rename the rewritten file"));
  // From here the new file is the file, whatever the directory sync says.
  err = env_->SyncDirectory(path_);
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
  // The caller stays in define mode with nothing left to move: a second
  // zvendef commits in place.
  layout_ = layout;
  vars_at_redef_ = static_cast<int>(schema_.vars.size());
  return IoFailure(err, "cannot sync the directory");
}

}  // namespace internal
}  // namespace zarvo
