// A format-3 variable's layout and codec: chosen in define mode before the
// variable has storage, fixed from its first zvendef on.  The settings live
// with the variable's storage in the header blob's map, not in the schema,
// since formats 1 and 2 have nowhere to keep them.
#include <zarvo.h>

#include "codec/codec.h"
#include "engine/extent_store.h"
#include "engine/open_file.h"

namespace zarvo {
namespace internal {

int OpenFile::CheckLayoutDefinable(int varid) const {
  int status = CheckDefinable();
  if (status != ZV_NOERR) return status;
  if (!schema_.HasVar(varid)) return ZV_ENOTVAR;
  if (!extent_) return ZV_ENOTEXTENT;
  if (varid < vars_at_redef_) return ZV_ESTORAGE;
  return ZV_NOERR;
}

void OpenFile::ApplyDefaultLayout(int varid) {
  if (!extent_) return;
  ChunkedStorage& storage = extent_->Chunking(varid);
  storage = ChunkedStorage{};
  // Chunks of records let a growing variable be rewritten copy-on-write and
  // compressed.  The processes of an MPI job do not yet agree on chunk
  // places: a group's variables stay contiguous.
  if (!collective_)
    storage.lengths = DefaultChunkLengths(schema_, schema_.vars[static_cast<size_t>(varid)]);
}

int OpenFile::DefineChunking(int varid, const long* lengths) {
  int status = CheckLayoutDefinable(varid);
  if (status != ZV_NOERR) return status;
  const Variable& var = schema_.vars[static_cast<size_t>(varid)];
  ChunkedStorage& storage = extent_->Chunking(varid);
  if (lengths == nullptr) {
    // The default layout, and no codec (which contiguous storage could not
    // keep).
    ApplyDefaultLayout(varid);
    return ZV_NOERR;
  }
  std::vector<uint64_t> wanted(var.dims.size());
  for (size_t d = 0; d < wanted.size(); ++d) {
    if (lengths[d] < 1) return ZV_EINVAL;
    wanted[d] = static_cast<uint64_t>(lengths[d]);
  }
  if ((status = CheckChunkLengths(schema_, var, wanted)) != ZV_NOERR) return status;
  storage.lengths = std::move(wanted);
  return ZV_NOERR;
}

int OpenFile::DefineCodec(int varid, int codec, int level, int shuffle) {
  int status = CheckLayoutDefinable(varid);
  if (status != ZV_NOERR) return status;
  if (!IsCodecId(codec) || (shuffle != 0 && shuffle != 1)) return ZV_EINVAL;
  const int in_effect = LevelInEffect(static_cast<Codec>(codec), level);
  if (in_effect < 0) return ZV_EINVAL;
  ChunkedStorage& storage = extent_->Chunking(varid);
  if (!storage.chunked() && (codec != ZV_CODEC_NONE || shuffle != 0)) return ZV_EINVAL;
  storage.codec = codec;
  storage.level = in_effect;
  storage.shuffle = shuffle;
  return ZV_NOERR;
}

int OpenFile::InquireChunking(int varid, int* chunked, long* lengths) const {
  if (!schema_.HasVar(varid)) return ZV_ENOTVAR;
  const ChunkedStorage* storage = extent_ ? extent_->ChunkingOf(varid) : nullptr;
  const bool is_chunked = storage != nullptr && storage->chunked();
  if (chunked) *chunked = is_chunked ? 1 : 0;
  if (is_chunked && lengths)
    for (size_t d = 0; d < storage->lengths.size(); ++d)
      lengths[d] = static_cast<long>(storage->lengths[d]);
  return ZV_NOERR;
}

int OpenFile::InquireCodec(int varid, int* codec, int* level, int* shuffle) const {
  if (!schema_.HasVar(varid)) return ZV_ENOTVAR;
  const ChunkedStorage* storage = extent_ ? extent_->ChunkingOf(varid) : nullptr;
  if (codec) *codec = storage ? storage->codec : ZV_CODEC_NONE;
  if (level) *level = storage ? storage->level : 0;
  if (shuffle) *shuffle = storage ? storage->shuffle : 0;
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
