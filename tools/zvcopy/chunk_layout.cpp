// chunk_layout.cpp - chunk shapes and codecs of the copied variables.
#include "chunk_layout.hpp"

#include <algorithm>

#include <zarvo.h>

namespace zvcopy {
namespace {

// Decides for each planned variable whether it is stored in chunks, how long they are and which
// codec they get. choose_storage checks the requested dimension names first, then settles on one
// source of shapes for the whole copy: the input's chunks, the automatic rule or the named
// lengths. Both rules build a shape from the last dimension outward, gathering its bytes in
// `inner`, so that record_run can fill in the record dimension last. A chunked shape must pass the
// size limit before its codec is set.
constexpr size_t kTargetBytes = size_t(1) << 20;
constexpr size_t kLargestChunkBytes = size_t(256) << 20;
constexpr long kShortRecordRun = 1024;
constexpr size_t kSmallestAutoChunk = size_t(64) << 10;

// Records that bring a chunk whose other dimensions take `inner` bytes to
// about the target.
// (but a short run of them unless the chunk would be small).
long record_run(size_t inner) {
  // With 8 bytes per record the target asks for 131072 records, but the cap is max(1024, 8192), so
  // the run is 8192 records or 64 KiB. The floor of 1 covers an `inner` above the target, where
  // the division gives 0.
  long filling = static_cast<long>(std::max<size_t>(1, kTargetBytes / inner));
  long cap = std::max<long>(kShortRecordRun, static_cast<long>(kSmallestAutoChunk / inner));
  return std::min(filling, cap);
}

const DimPlan* find_dim(const CopyPlan& plan, int input_id) {
  for (const DimPlan& dim : plan.dims)
    if (dim.input_id == input_id) return &dim;
  return nullptr;
}

bool explicit_chunk(const CopyPlan& plan, const VarPlan& var, const ChunkRequest& request,
                    std::vector<long>& lengths) {
  size_t rank = var.shape.size();
  lengths.assign(rank, 1);
  size_t inner = var.element_size;
  for (size_t d = rank; d-- > 0;) {
    const DimPlan* dim = find_dim(plan, var.input_dims[d]);
    if (!dim) return false;
    long length = dim->size == 0 ? 0 : dim->size;
    for (const auto& named : request.lengths)
      if (named.first == dim->name) length = named.second;
    lengths[d] = length;
    // Past the largest chunk the size no longer matters: it is refused.
    if (length > 0)
      inner = std::min(inner * static_cast<size_t>(std::min<long>(length, 1L << 30)),
                       kLargestChunkBytes + 1);
  }
  // A length of 0 here stands for the record dimension without a requested length. The loop left
  // it out of `inner`, which therefore holds the bytes of one record.
  if (lengths[0] == 0) lengths[0] = record_run(inner);
  return true;
}

// The chunk's bytes, saturated past the largest chunk.
size_t chunk_bytes(const std::vector<long>& lengths, size_t element_size) {
  size_t bytes = element_size;
  for (long length : lengths) {
    // Testing each length before multiplying keeps the product from wrapping: both factors are at
    // most 2^28. A negative length becomes a huge unsigned value and is refused here as well.
    if (static_cast<size_t>(length) > kLargestChunkBytes) return kLargestChunkBytes + 1;
    bytes *= static_cast<size_t>(length);
    if (bytes > kLargestChunkBytes) return kLargestChunkBytes + 1;
  }
  return bytes;
}

}  // namespace

std::vector<long> automatic_chunk(const VarPlan& var, bool record) {
  size_t rank = var.shape.size();
  std::vector<long> lengths(rank, 1);
  size_t inner = var.element_size;
  size_t first = record ? 1 : 0;
  for (size_t d = rank; d-- > first;) {
    size_t size = static_cast<size_t>(std::max<long>(var.shape[d], 1));
    // Dividing the target keeps `inner` at or below 1 MiB without a product that could overflow.
    // For 8-byte values over 1000 x 2000, the 2000 fits whole (16000 bytes); 1000 is more than
    // 1048576 / 16000 = 65, so the chunk becomes 65 x 2000.
    if (size <= kTargetBytes / inner) {
      lengths[d] = static_cast<long>(size);
      inner *= size;
      continue;
    }
    lengths[d] = static_cast<long>(std::max<size_t>(1, kTargetBytes / inner));
    return lengths;  // the outer dimensions, the record one too, stay 1
  }
  if (record) lengths[0] = record_run(inner);
  return lengths;
}

bool choose_storage(int input, const CopyPlan& plan, const CopyOptions& options,
                    std::vector<StorageChoice>& choices, std::string& error) {
  for (const auto& named : options.chunks.lengths) {
    bool known = std::any_of(plan.dims.begin(), plan.dims.end(),
                             [&](const DimPlan& dim) { return dim.name == named.first; });
    if (!known) {
      error = "--chunks: no dimension named '" + named.first + "' among those copied";
      return false;
    }
  }
  bool compressing = options.compress.given && options.compress.codec != ZV_CODEC_NONE;
  bool automatic = options.chunks.automatic || (!options.chunks.given && compressing);
  // Also true for --compress without a codec: the chunks of an extent-format input stay, and only
  // their codec is replaced further down.
  bool keep_input = !options.chunks.given && !compressing && plan.input_format == ZV_FORMAT_EXTENT;
  choices.assign(plan.vars.size(), StorageChoice());
  for (size_t i = 0; i < plan.vars.size(); ++i) {
    const VarPlan& var = plan.vars[i];
    StorageChoice& choice = choices[i];
    if (var.shape.empty()) continue;  // a scalar stays contiguous
    // These matter only when --compress is absent. A failed query counts as no codec and does not
    // stop the copy.
    int input_codec = ZV_CODEC_NONE, input_level = 0, input_shuffle = 0;
    if (plan.input_format == ZV_FORMAT_EXTENT &&
        zvvarinqcodec(input, var.input_id, &input_codec, &input_level, &input_shuffle) == -1)
      input_codec = ZV_CODEC_NONE, input_level = 0, input_shuffle = 0;
    if (keep_input) {
      int chunked = 0;
      choice.lengths.assign(var.shape.size(), 1);
      if (zvvarinqchunk(input, var.input_id, &chunked, choice.lengths.data()) == -1 || !chunked) {
        choice.lengths.clear();
      } else {
        choice.chunked = true;
      }
    } else if (automatic) {
      choice.chunked = true;
      choice.lengths = automatic_chunk(var, var.record);
    } else if (options.chunks.given) {
      choice.chunked = explicit_chunk(plan, var, options.chunks, choice.lengths);
    }
    if (choice.chunked && chunk_bytes(choice.lengths, var.element_size) > kLargestChunkBytes) {
      error = "--chunks: a chunk of variable '" + var.name +
              "' would pass 256 MiB; name shorter lengths for its dimensions";
      return false;
    }
    // The codec is set for chunked variables only; for the others set_codec stays false.
    if (!choice.chunked) continue;
    choice.set_codec = true;
    if (options.compress.given) {
      choice.codec = options.compress.codec;
      choice.level = options.compress.level;
      choice.shuffle = options.shuffle ? 1 : 0;
    } else {
      choice.codec = input_codec;
      choice.level = input_level;
      choice.shuffle = options.shuffle ? 1 : input_shuffle;
    }
  }
  return true;
}

}  // namespace zvcopy
