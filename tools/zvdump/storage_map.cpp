// storage_map.cpp - walking and checking the storage map.
#include "storage_map.hpp"

#include <algorithm>
#include <limits>

#include "chunk_index.hpp"
#include "slot_check.hpp"

namespace zvdump {
namespace {

// Reads the storage map in one forward pass and checks it against the schema and the root's
// bounds. MapWalker takes the variables in schema order, then the free ranges, and each part
// records the file pages it uses as a claim. Only when the whole map is read are the claims sorted
// and compared, so an overlap is found whichever parts it lies between. The first fault ends the
// walk, with its text left in the caller's problem string.
constexpr uint64_t kPage = 4096;
constexpr uint64_t kFirstPage = 12288;
constexpr uint64_t kLogicalLimit = uint64_t(1) << 62;
constexpr unsigned char kMapMagic[4] = {0x5A, 0x56, 0x58, 0x4D};

// Gives the largest 64-bit value instead of wrapping, so a huge product from the file still
// compares as huge. A zero factor gives 0 and skips the division.
uint64_t saturating_product(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
    return std::numeric_limits<uint64_t>::max();
  return a * b;
}

using Claim = PageClaim;

// Needs a length above 0, since the last byte is offset + length - 1.
std::string pages_of(const Claim& claim) {
  return byte_range(claim.offset, claim.offset + claim.length - 1);
}

// Serves one walk: claims_ and leaf_budget_ carry over from variable to variable and are not
// reset. The reader, schema, bounds and problem text are held by reference and must outlive it.
class MapWalker {
 public:
  MapWalker(FileReader& in, const HeaderSummary& schema, const MapBounds& bounds,
            std::string& problem)
      : in_(in),
        schema_(schema),
        bounds_(bounds),
        problem_(problem),
        leaf_budget_(bounds.file_size) {}

  bool walk(std::vector<VarStorage>& storage) {
    unsigned char magic[4];
    uint32_t nvars = 0, nfree = 0;
    if (!in_.read(magic, 4) || !std::equal(magic, magic + 4, kMapMagic))
      return fault("no storage map magic");
    if (!in_.u32(nvars)) return truncated("variable count");
    // Checked before the storage is sized, so the count is no larger than the schema's, and v is a
    // valid index into schema_.vars below.
    if (nvars != schema_.vars.size())
      return fault("the map has " + std::to_string(nvars) + " variables, the schema " +
                   std::to_string(schema_.vars.size()));
    // The blob claims its whole page space, not just its length, so an extent pointing into its
    // last page is caught as an overlap.
    claims_.push_back({bounds_.blob_offset, bounds_.blob_space, "the header blob"});
    storage.assign(nvars, VarStorage());
    for (uint32_t v = 0; v < nvars; ++v)
      if (!variable(v, storage[v])) return false;
    if (!in_.u32(nfree)) return truncated("free range count");
    // Each range takes three 8-byte fields, so 10 ranges need 240 bytes. The product is made in 64
    // bits because a 32-bit one could wrap and let a huge count through.
    if (uint64_t(nfree) * 24 > remaining()) return truncated("free ranges");
    uint64_t previous_end = 0;
    for (uint32_t k = 0; k < nfree; ++k) {
      uint64_t offset = 0, length = 0, freed_at = 0;
      if (!in_.u64(offset) || !in_.u64(length) || !in_.u64(freed_at))
        return truncated("free range");
      std::string who = "free range " + std::to_string(k);
      // length is compared with the end first, so the subtraction after it cannot wrap.
      if (length == 0 || offset % kPage || length % kPage || offset < kFirstPage ||
          length > bounds_.end || offset > bounds_.end - length)
        return fault(who + " (offset " + std::to_string(offset) + ", length " +
                     std::to_string(length) + ") is not whole pages below the allocated end");
      // Ranges may touch: after one at 12288 of length 4096, the next may begin at 16384 but not
      // before.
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

  // Returns false so that callers can report and leave in one statement. The position is where the
  // reader stands, which is after the fields already read, not at the start of the faulty one.
  bool fault(const std::string& what) {
    problem_ = what + " (storage map, byte " + std::to_string(in_.position()) + ")";
    return false;
  }
  // A read that failed and a blob that ended too soon both make the reader return false; failed()
  // tells them apart.
  bool truncated(const char* field) {
    if (in_.failed()) return fault("read failure");
    return fault(std::string("the blob ends inside a ") + field);
  }

  bool variable(uint32_t v, VarStorage& storage) {
    const HeaderSummary::Var& var = schema_.vars[v];
    std::string who = "variable '" + var.name + "'";
    uint32_t kind = 0, nextents = 0;
    if (!in_.u32(kind)) return truncated("variable's storage");
    if (kind == 1 || kind == 2) {
      std::string problem;
      // The chunk index adds to the same claims_ and draws on the same leaf_budget_ as the other
      // variables. Its problem comes back in a local string so that fault can add the byte
      // position.
      if (!read_chunk_index(in_, kind, schema_, v, bounds_, leaf_budget_, storage, claims_,
                            problem))
        return in_.failed() ? truncated("chunk index") : fault(problem);
      return true;
    }
    if (kind != 0) return fault(who + ": unknown storage kind " + std::to_string(kind));
    if (!in_.u32(nextents)) return truncated("variable's storage");
    // An extent is four 8-byte fields, 32 bytes in all; this bounds the loop below by the bytes
    // really present.
    if (uint64_t(nextents) * 32 > remaining()) return truncated("extent list");
    // A size of 0 marks the record dimension, and it counts only as a variable's first dimension.
    bool record = !var.dims.empty() && var.dims[0] < schema_.dim_sizes.size() &&
                  schema_.dim_sizes[var.dims[0]] == 0;
    // Bytes of the whole variable or, for a record variable, of one record: with 4-byte elements,
    // 10 x 20 gives 800, and records of 20 give 80. The record dimension is skipped because its
    // size 0 would make the product 0.
    uint64_t bytes = element_length(var.type);
    for (size_t d = record ? 1 : 0; d < var.dims.size(); ++d)
      bytes = saturating_product(bytes, schema_.dim_sizes[var.dims[d]]);
    if (record && saturating_product(schema_.numrecs, bytes) > kLogicalLimit)
      return fault(who + ": its records pass 2^62 bytes");
    uint64_t logical_end = 0;
    for (uint32_t k = 0; k < nextents; ++k) {
      uint64_t logical = 0, file = 0, length = 0, init = 0;
      if (!in_.u64(logical) || !in_.u64(file) || !in_.u64(length) || !in_.u64(init))
        return truncated("extent");
      std::string extent = who + " extent " + std::to_string(k);
      // Offsets, place and length are whole pages, while init may be any byte count up to the
      // length.
      if (length == 0 || logical % kPage || file % kPage || length % kPage || init > length)
        return fault(extent + ": not whole pages, or init past its length");
      if (file < kFirstPage || length > bounds_.end || file > bounds_.end - length)
        return fault(extent + " (file offset " + std::to_string(file) + ", length " +
                     std::to_string(length) + ") lies outside the allocated pages");
      // Gaps between extents are accepted; only going back before the previous end is a fault.
      if (k > 0 && logical < logical_end)
        return fault(extent + " is out of logical order or overlaps the one before");
      // A fixed variable's extent only has to begin before the end of the values, as whole pages
      // may reach past it: 800 bytes still take an extent of 4096. Record variables are held to
      // 2^62 instead, not to the current number of records.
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

  // Once sorted by offset, comparing neighbours is enough: if no claim reaches into the next, none
  // reaches any later one.
  bool disjoint() {
    std::sort(claims_.begin(), claims_.end(),
              [](const Claim& a, const Claim& b) { return a.offset < b.offset; });
    for (size_t i = 1; i < claims_.size(); ++i) {
      const Claim& before = claims_[i - 1];
      // Sorting keeps this difference from going negative. After a claim at 12288 of length 8192,
      // one at 16384 overlaps (4096 < 8192) and one at 20480 does not.
      if (claims_[i].offset - before.offset < before.length) {
        // Set directly rather than through fault, because the reader is at the map's end by now
        // and its position would say nothing about the overlap.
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
  // All index leaves of the blob together fit in the file: what the leaves
  // make zvdump hold stays bounded by the file's real size.
  uint64_t leaf_budget_;
};

}  // namespace

bool read_storage_map(FileReader& reader, const HeaderSummary& schema, const MapBounds& bounds,
                      std::vector<VarStorage>& storage, std::string& problem) {
  return MapWalker(reader, schema, bounds, problem).walk(storage);
}

}  // namespace zvdump
