// storage_map.cpp - walking and checking the storage map.
#include "storage_map.hpp"

#include <algorithm>
#include <limits>

#include "slot_check.hpp"

namespace zvdump {
namespace {

constexpr uint64_t kPage = 4096;
constexpr uint64_t kFirstPage = 12288;
constexpr uint64_t kLogicalLimit = uint64_t(1) << 62;
constexpr uint64_t kMaxChunkBytes = uint64_t(256) << 20;
constexpr unsigned char kMapMagic[4] = {0x5A, 0x56, 0x58, 0x4D};

uint64_t saturating_product(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
    return std::numeric_limits<uint64_t>::max();
  return a * b;
}

// A run of pages some part of the map claims, and who claims it.
struct Claim {
  uint64_t offset;
  uint64_t length;
  std::string owner;
};

std::string pages_of(const Claim& claim) {
  return byte_range(claim.offset, claim.offset + claim.length - 1);
}

class MapWalker {
 public:
  MapWalker(FileReader& in, const HeaderSummary& schema, const MapBounds& bounds,
            std::string& problem)
      : in_(in), schema_(schema), bounds_(bounds), problem_(problem) {}

  bool walk(std::vector<VarStorage>& storage) {
    unsigned char magic[4];
    uint32_t nvars = 0, nfree = 0;
    if (!in_.read(magic, 4) || !std::equal(magic, magic + 4, kMapMagic))
      return fault("no storage map magic");
    if (!in_.u32(nvars)) return truncated("variable count");
    if (nvars != schema_.vars.size())
      return fault("the map has " + std::to_string(nvars) + " variables, the schema " +
                   std::to_string(schema_.vars.size()));
    claims_.push_back({bounds_.blob_offset, bounds_.blob_space, "the header blob"});
    storage.assign(nvars, VarStorage());
    for (uint32_t v = 0; v < nvars; ++v)
      if (!variable(v, storage[v])) return false;
    if (!in_.u32(nfree)) return truncated("free range count");
    if (uint64_t(nfree) * 24 > remaining()) return truncated("free ranges");
    uint64_t previous_end = 0;
    for (uint32_t k = 0; k < nfree; ++k) {
      uint64_t offset = 0, length = 0, freed_at = 0;
      if (!in_.u64(offset) || !in_.u64(length) || !in_.u64(freed_at))
        return truncated("free range");
      std::string who = "free range " + std::to_string(k);
      if (length == 0 || offset % kPage || length % kPage || offset < kFirstPage ||
          length > bounds_.end || offset > bounds_.end - length)
        return fault(who + " (offset " + std::to_string(offset) + ", length " +
                     std::to_string(length) + ") is not whole pages below the allocated end");
      if (offset < previous_end) return fault(who + " is out of order or overlaps the one before");
      if (freed_at > bounds_.generation)
        return fault(who + " was freed at generation " + std::to_string(freed_at) +
                     ", after the root's");
      previous_end = offset + length;
      claims_.push_back({offset, length, who});
    }
    if (remaining() != 0) return fault("bytes after the free ranges");
    return disjoint();
  }

 private:
  uint64_t remaining() const { return in_.limit() - in_.position(); }

  bool fault(const std::string& what) {
    problem_ = what + " (storage map, byte " + std::to_string(in_.position()) + ")";
    return false;
  }
  bool truncated(const char* field) {
    if (in_.failed()) return fault("read failure");
    return fault(std::string("the blob ends inside a ") + field);
  }

  bool variable(uint32_t v, VarStorage& storage) {
    const HeaderSummary::Var& var = schema_.vars[v];
    std::string who = "variable '" + var.name + "'";
    uint32_t kind = 0, nextents = 0;
    if (!in_.u32(kind)) return truncated("variable's storage");
    if (kind > 1) return fault(who + ": unknown storage kind " + std::to_string(kind));
    bool record = !var.dims.empty() && var.dims[0] < schema_.dim_sizes.size() &&
                  schema_.dim_sizes[var.dims[0]] == 0;
    uint64_t bytes = element_length(var.type);
    for (size_t d = record ? 1 : 0; d < var.dims.size(); ++d)
      bytes = saturating_product(bytes, schema_.dim_sizes[var.dims[d]]);
    if (record && saturating_product(schema_.numrecs, bytes) > kLogicalLimit)
      return fault(who + ": its records pass 2^62 bytes");
    if (kind == 1) return chunks(var, who, record, storage);
    if (!in_.u32(nextents)) return truncated("variable's storage");
    if (uint64_t(nextents) * 32 > remaining()) return truncated("extent list");
    uint64_t logical_end = 0;
    for (uint32_t k = 0; k < nextents; ++k) {
      uint64_t logical = 0, file = 0, length = 0, init = 0;
      if (!in_.u64(logical) || !in_.u64(file) || !in_.u64(length) || !in_.u64(init))
        return truncated("extent");
      std::string extent = who + " extent " + std::to_string(k);
      if (length == 0 || logical % kPage || file % kPage || length % kPage || init > length)
        return fault(extent + ": not whole pages, or init past its length");
      if (file < kFirstPage || length > bounds_.end || file > bounds_.end - length)
        return fault(extent + " (file offset " + std::to_string(file) + ", length " +
                     std::to_string(length) + ") lies outside the allocated pages");
      if (k > 0 && logical < logical_end)
        return fault(extent + " is out of logical order or overlaps the one before");
      if (record ? length > kLogicalLimit || logical > kLogicalLimit - length : logical >= bytes)
        return fault(extent + " (logical byte " + std::to_string(logical) +
                     ") lies past the variable's values");
      logical_end = logical + length;
      ++storage.extents;
      storage.stored_bytes += length;
      claims_.push_back({file, length, extent});
    }
    return true;
  }

  // The chunked kind (7.3, 7.6): the chunk lengths, the codec, and the
  // index of stored chunks, each on pages of its own below the end.
  bool chunks(const HeaderSummary::Var& var, const std::string& who, bool record,
              VarStorage& storage) {
    uint32_t ndims = 0, nchunks = 0;
    if (!in_.u32(ndims)) return truncated("chunk layout");
    if (ndims == 0 || ndims != var.dims.size())
      return fault(who + ": chunks of " + std::to_string(ndims) + " dimensions");
    if (uint64_t(ndims) * 8 + 8 > remaining()) return truncated("chunk layout");
    uint64_t chunk_bytes = element_length(var.type), later_chunks = 1;  // in the grid now
    for (uint32_t d = 0; d < ndims; ++d) {
      uint64_t length = 0;
      in_.u64(length);
      if (length == 0) return fault(who + ": a chunk length of 0");
      chunk_bytes = saturating_product(chunk_bytes, length);
      const uint64_t size = d == 0 && record ? schema_.numrecs : schema_.dim_sizes[var.dims[d]];
      later_chunks = saturating_product(later_chunks, size / length + (size % length != 0));
    }
    if (chunk_bytes > kMaxChunkBytes) return fault(who + ": chunks above 256 MiB");
    unsigned char codec[4];
    if (!in_.read(codec, 4) || !in_.u32(nchunks)) return truncated("chunk layout");
    if (codec[0] > 3 || codec[2] > 1 || codec[3] != 0 || (codec[0] == 0) != (codec[1] == 0))
      return fault(who + ": a codec, level or shuffle byte out of range");
    if (uint64_t(nchunks) * 24 > remaining()) return truncated("chunk index");
    storage.chunked = true;
    uint64_t previous_number = 0;
    for (uint32_t k = 0; k < nchunks; ++k) {
      uint64_t number = 0, file = 0;
      uint32_t stored = 0, check = 0;
      in_.u64(number);
      in_.u64(file);
      in_.u32(stored);
      in_.u32(check);
      std::string entry = who + " chunk entry " + std::to_string(k);
      if (number >= later_chunks || (k > 0 && number <= previous_number))
        return fault(entry + ": chunk number " + std::to_string(number) +
                     " out of order or past the grid");
      previous_number = number;
      const uint64_t space = (uint64_t(stored) + kPage - 1) / kPage * kPage;
      if (stored < 16 || stored > chunk_bytes + 16 || file % kPage || file < kFirstPage ||
          file > bounds_.end || space > bounds_.end - file)
        return fault(entry + " (file offset " + std::to_string(file) + ", " +
                     std::to_string(stored) + " bytes) lies outside the allocated pages");
      ++storage.extents;
      storage.stored_bytes += space;
      claims_.push_back({file, space, entry});
    }
    return true;
  }

  bool disjoint() {
    std::sort(claims_.begin(), claims_.end(),
              [](const Claim& a, const Claim& b) { return a.offset < b.offset; });
    for (size_t i = 1; i < claims_.size(); ++i) {
      const Claim& before = claims_[i - 1];
      if (claims_[i].offset - before.offset < before.length) {
        problem_ = claims_[i].owner + " (" + pages_of(claims_[i]) + ") overlaps " + before.owner +
                   " (" + pages_of(before) + ")";
        return false;
      }
    }
    return true;
  }

  FileReader& in_;
  const HeaderSummary& schema_;
  const MapBounds& bounds_;
  std::string& problem_;
  std::vector<Claim> claims_;
};

}  // namespace

bool read_storage_map(FileReader& reader, const HeaderSummary& schema, const MapBounds& bounds,
                      std::vector<VarStorage>& storage, std::string& problem) {
  return MapWalker(reader, schema, bounds, problem).walk(storage);
}

}  // namespace zvdump
