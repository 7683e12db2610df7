// The leaves of a paged chunk index (storage kind 2): a leaf's bytes, and
// the blob's list of leaves with the leaves it names, read through a
// LeafSource.  Decoding trusts nothing: a leaf is weighed against what the
// file holds before it is read, and must be the leaf its place names.
#include <zarvo.h>

#include <algorithm>

#include "format/chunk_entry.h"
#include "format/crc32c.h"
#include "format/layout.h"

namespace zarvo {
namespace internal {
namespace {

constexpr uint64_t kPage = 4096;
const unsigned char kLeafMagic[4] = {0x5A, 0x56, 0x58, 0x49};  // "ZVXI"

// A leaf's bytes as its place in the blob names them: number, count and
// entries within the leaf's range of chunk numbers.
std::shared_ptr<ChunkIndex::Leaf> DecodeLeaf(const std::vector<unsigned char>& bytes,
                                             uint64_t number, uint32_t span, const StoredLeaf& at,
                                             const ChunkGrid& grid, uint64_t total, uint64_t end,
                                             std::vector<uint64_t>* used) {
  if (Crc32c(bytes.data(), bytes.size()) != at.check) return nullptr;
  ByteReader in(bytes.data(), bytes.size());
  const unsigned char* magic = in.Take(4);
  uint32_t count = 0;
  uint64_t own = 0;
  if (!magic || !std::equal(kLeafMagic, kLeafMagic + 4, magic) || !in.Uint32(&count) ||
      count != at.count || !in.Uint(8, &own) || own != number)
    return nullptr;
  auto leaf = std::make_shared<ChunkIndex::Leaf>();
  leaf->entries.reserve(count);
  leaf->stored = at;
  const uint64_t low = number * span, high = total - low < span ? total : low + span;
  uint64_t previous = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t n = 0;
    StoredChunk c;
    if (!TakeEntry(in, grid, high, end, i == 0, previous, &n, &c, used) || n < low) return nullptr;
    leaf->entries.emplace_back(n, c);
    previous = n;
  }
  return in.left() == 0 ? leaf : nullptr;
}

}  // namespace

bool DecodeLeaves(ByteReader& in, size_t var, const ChunkGrid& grid, uint64_t end,
                  LeafSource* source, ChunkIndex* index, std::vector<uint64_t>* used) {
  uint32_t span = 0, nleaves = 0;
  if (!in.Uint32(&span) || span == 0 || span > kChunkLeafSpan || !in.Uint32(&nleaves) ||
      nleaves > in.left() / 24 || (nleaves > 0 && source == nullptr))
    return false;
  index->SetPaged(span);
  const uint64_t total = grid.Total();
  std::vector<unsigned char> bytes;
  for (uint32_t i = 0; i < nleaves; ++i) {
    uint64_t number = 0, file = 0, count = 0, check = 0;
    if (!in.Uint(8, &number) || !in.Uint(8, &file) || !in.Uint(4, &count) || !in.Uint(4, &check))
      return false;
    const StoredLeaf at{file, static_cast<uint32_t>(count), static_cast<uint32_t>(check)};
    const uint64_t space = ChunkLeafSpace(at.count);
    if (count == 0 || count > span || number >= (total + span - 1) / span ||
        (!index->empty() && number <= index->leaves().rbegin()->first) ||
        !PagesBelow(file, space, end) || !source->Take(space))
      return false;
    used->push_back(file);
    used->push_back(space);
    std::shared_ptr<ChunkIndex::Leaf> leaf = source->Known(var, span, number, at);
    if (leaf) {
      // The same bytes as the leaf read before, weighed against this blob's
      // grid and end, which may differ.
      const uint64_t low = number * span, high = total - low < span ? total : low + span;
      uint64_t previous = 0;
      bool first = true;
      for (const ChunkIndex::Entry& e : leaf->entries) {
        if (e.first < low || !EntryFits(grid, high, end, first, previous, e.first, e.second, used))
          return false;
        previous = e.first;
        first = false;
      }
    } else {
      const size_t n = kChunkLeafHeaderBytes + kChunkIndexEntryBytes * at.count;
      if (!source->Read(file, n, &bytes)) return false;
      leaf = DecodeLeaf(bytes, number, span, at, grid, total, end, used);
      if (!leaf) return false;
    }
    index->AdoptLeaf(number, std::move(leaf));
  }
  return true;
}

uint64_t ChunkLeafSpace(uint32_t count) {
  return RoundUp(kChunkLeafHeaderBytes + kChunkIndexEntryBytes * uint64_t{count}, kPage);
}

std::vector<unsigned char> EncodeChunkLeaf(uint64_t number, const ChunkIndex::Leaf& leaf,
                                           uint64_t limit) {
  std::vector<unsigned char> out(kChunkLeafHeaderBytes);
  std::copy(kLeafMagic, kLeafMagic + 4, out.begin());
  PutLe(out.data() + 8, number, 8);
  ByteWriter w(&out);
  uint32_t count = 0;
  for (const ChunkIndex::Entry& e : leaf.entries) {
    if (e.first >= limit) break;
    PutEntry(&w, e.first, e.second);
    ++count;
  }
  if (count == 0) return {};
  PutLe(out.data() + 4, count, 4);
  return out;
}

void EncodeLeafList(const ChunkIndex& index, ByteWriter* out) {
  uint32_t nleaves = 0;
  for (const auto& leaf : index.leaves()) nleaves += leaf.second->stored.file != 0;
  out->Uint(index.span(), 4);
  out->Uint(nleaves, 4);
  for (const auto& leaf : index.leaves()) {
    const StoredLeaf& at = leaf.second->stored;
    if (at.file == 0) continue;
    out->Uint(leaf.first, 8);
    out->Uint(at.file, 8);
    out->Uint(at.count, 4);
    out->Uint(at.check, 4);
  }
}

}  // namespace internal
}  // namespace zarvo
