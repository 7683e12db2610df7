// chunk_leaves.cpp - the leaf list in the blob, and each leaf's own bytes.
#include "chunk_leaves.hpp"

#include <cerrno>
#include <cstring>

#include "crc32c.hpp"
#include "slot_check.hpp"

namespace zvdump {
namespace {

// Reads a variable's leaf list from the blob and settles each leaf completely before going on to
// the next list entry. read_chunk_leaves checks the span and an entry's number and count, then
// LeafReader::placed decides where the leaf may lie and pays for it from the budget, and
// LeafReader::read fetches its bytes and hands each entry to take_chunk_entry. The first fault
// ends the walk, with storage and claims keeping whatever was added before it. Leaf numbers must
// rise strictly, which is what keeps the collected entries in chunk order.
constexpr uint64_t kPage = 4096;
constexpr uint64_t kFirstPage = 12288;
constexpr uint32_t kMaxSpan = 2048;
constexpr uint64_t kLeafHeaderBytes = 16;
// Also the size of one leaf list entry in the blob (8 + 8 + 4 + 4), so the list's length check
// uses it too.
constexpr uint64_t kEntryBytes = 24;
constexpr unsigned char kLeafMagic[4] = {0x5A, 0x56, 0x58, 0x49};

// One leaf as the blob names it.
struct LeafRef {
  uint64_t number = 0;
  uint64_t file = 0;
  uint32_t count = 0;
  uint32_t check = 0;
};

// Holds references to the caller's objects, so it must not outlive the call that made it. For each
// leaf, placed() has to run before read(): it sets the name and byte range that read() puts in its
// faults.
class LeafReader {
 public:
  LeafReader(const std::string& who, uint64_t chunks_in_grid, const MapBounds& bounds,
             VarStorage& storage, std::vector<PageClaim>& claims, std::string& fault)
      : who_(who),
        total_(chunks_in_grid),
        bounds_(bounds),
        storage_(storage),
        claims_(claims),
        fault_(fault) {}

  // Where leaf `ref` may lie, before any of it is read.
  bool placed(const LeafRef& ref, uint64_t& leaf_budget) {
    const uint64_t bytes = kLeafHeaderBytes + kEntryBytes * ref.count;
    // Rounds up to whole pages: 170 entries take 16 + 4080 = 4096 bytes, one page, while 171 take
    // 4120 and so two.
    const uint64_t pages = (bytes + kPage - 1) / kPage * kPage;
    name_ = who_ + " index leaf " + std::to_string(ref.number);
    bytes_ = " (" + byte_range(ref.file, ref.file + bytes - 1) + ")";
    // Comparing pages with the end first keeps the unsigned subtraction after it from wrapping.
    if (ref.file % kPage || ref.file < kFirstPage || pages > bounds_.end ||
        ref.file > bounds_.end - pages)
      return fail("lies outside the allocated pages");
    if (bytes > bounds_.file_size || ref.file > bounds_.file_size - bytes)
      return fail("runs past the end of the file");
    // The budget is shared by the leaves read so far, so a list that names the same pages again
    // and again runs out of it instead of being read without bound.
    if (pages > leaf_budget) return fail("the index leaves take more bytes than the file holds");
    leaf_budget -= pages;
    claims_.push_back({ref.file, pages, name_});
    return true;
  }

  // The leaf's bytes against what the blob says of it, then its entries.
  bool read(const LeafRef& ref) {
    const size_t bytes = static_cast<size_t>(kLeafHeaderBytes + kEntryBytes * ref.count);
    leaf_.resize(bytes);
    if (!read_at(bounds_.fd, ref.file, leaf_.data(), bytes))
      return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    const unsigned char* at = leaf_.data();
    // The check value covers the header and the entries together, and is compared before any field
    // of the leaf is used.
    if (crc32c_end(crc32c_update(crc32c_begin(), at, bytes)) != ref.check)
      return fail("check value does not match");
    if (std::memcmp(at, kLeafMagic, 4) != 0) return fail("no leaf magic");
    const uint64_t count = little_endian(at + 4, 4), number = little_endian(at + 8, 8);
    if (count != ref.count)
      return fail("holds " + std::to_string(count) + " entries, the blob names " +
                  std::to_string(ref.count));
    if (number != ref.number) return fail("says it is leaf " + std::to_string(number));
    // The leaf number was checked against the grid, so first is below total_ and the subtraction
    // below cannot wrap. The last leaf may be cut short: with 10 chunks and a span of 4, leaf 2
    // has first 8, and as 10 - 8 is less than 4 its limit is 10, giving chunks 8..9.
    const uint64_t first = ref.number * storage_.span;
    const uint64_t limit = total_ - first < storage_.span ? total_ : first + storage_.span;
    const std::string range =
        "the leaf's chunks " + std::to_string(first) + ".." + std::to_string(limit - 1);
    for (uint32_t k = 0; k < ref.count; ++k) {
      const unsigned char* entry = at + kLeafHeaderBytes + kEntryBytes * k;
      StoredChunk chunk;
      chunk.number = little_endian(entry, 8);
      chunk.file = little_endian(entry + 8, 8);
      chunk.stored = static_cast<uint32_t>(little_endian(entry + 16, 4));
      chunk.check = static_cast<uint32_t>(little_endian(entry + 20, 4));
      if (!take_chunk_entry(chunk, name_ + " entry " + std::to_string(k), first, limit, range,
                            bounds_, storage_, claims_, fault_))
        return false;
    }
    return true;
  }

 private:
  bool fail(const std::string& what) {
    fault_ = name_ + bytes_ + ": " + what;
    return false;
  }

  const std::string& who_;
  const uint64_t total_;
  const MapBounds& bounds_;
  VarStorage& storage_;
  std::vector<PageClaim>& claims_;
  std::string& fault_;
  std::string name_;   // the leaf's, as claims and entries name it
  std::string bytes_;  // the leaf's bytes, for its own faults
  std::vector<unsigned char> leaf_;
};

}  // namespace

bool read_chunk_leaves(FileReader& in, const std::string& who, uint64_t chunks_in_grid,
                       const MapBounds& bounds, uint64_t& leaf_budget, VarStorage& storage,
                       std::vector<PageClaim>& claims, std::string& fault) {
  uint32_t span = 0, nleaves = 0;
  if (!in.u32(span) || !in.u32(nleaves))
    return fault = who + ": the blob ends inside its leaf count", false;
  if (span == 0 || span > kMaxSpan)
    return fault = who + ": a leaf span of " + std::to_string(span) + " not valid", false;
  // Widened to 64 bits, so a huge leaf count cannot wrap round and pass.
  if (uint64_t(nleaves) * kEntryBytes > in.limit() - in.position())
    return fault = who + ": the blob ends inside its leaf list", false;
  storage.paged = true;
  // Must be set before the loop, since LeafReader::read takes the span from storage.
  storage.span = span;
  // Rounds up without adding to the chunk count first, which could overflow: 10 chunks at span 4
  // give 2 + 1 = 3 leaves.
  const uint64_t leaves_in_grid = chunks_in_grid / span + (chunks_in_grid % span != 0);
  LeafReader reader(who, chunks_in_grid, bounds, storage, claims, fault);
  uint64_t previous = 0;
  for (uint32_t k = 0; k < nleaves; ++k) {
    LeafRef ref;
    if (!in.u64(ref.number) || !in.u64(ref.file) || !in.u32(ref.count) || !in.u32(ref.check))
      return fault = who + ": the blob ends inside its leaf list", false;
    const std::string entry = who + " leaf list entry " + std::to_string(k);
    if (ref.number >= leaves_in_grid || (k > 0 && ref.number <= previous))
      return fault = entry + ": leaf number " + std::to_string(ref.number) +
                     " is out of order or outside the grid's " + std::to_string(leaves_in_grid) +
                     " leaves",
             false;
    // A leaf without entries is refused; the upper bound, at most kMaxSpan, also limits the buffer
    // read() allocates.
    if (ref.count == 0 || ref.count > span)
      return fault = entry + ": a count of " + std::to_string(ref.count) + " for a span of " +
                     std::to_string(span),
             false;
    if (!reader.placed(ref, leaf_budget) || !reader.read(ref)) return false;
    previous = ref.number;
    ++storage.leaves;
  }
  return true;
}

}  // namespace zvdump
