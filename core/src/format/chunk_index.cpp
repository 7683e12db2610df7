/*
 * Maps chunk numbers to stored places in two steps: number / span_ picks a leaf from an ordered
 * map, then a binary search finds the entry in that leaf's vector. Changes go through MutableLeaf,
 * which first detaches a leaf that another index shares. Lookups and counts rely on entries
 * staying in ascending order.
 */
#include "format/chunk_index.h"

#include <algorithm>

namespace zarvo {
namespace internal {
namespace {

bool NumberBelow(const ChunkIndex::Entry& e, uint64_t number) { return e.first < number; }

}  // namespace

void ChunkIndex::SetPaged(uint32_t span) {
  paged_ = true;
  if (span == span_) return;
  std::map<uint64_t, std::shared_ptr<Leaf>> old;
  old.swap(leaves_);
  // Must precede the loop, which regroups by the new span: chunk 2500 moves from leaf 1 at span
  // 2048 to leaf 2 at span 1000. The rebuilt leaves start with stored.file 0, and a span of 0
  // would divide by zero.
  span_ = span;
  for (const auto& leaf : old)
    for (const Entry& e : leaf.second->entries) MutableLeaf(e.first / span_).entries.push_back(e);
}

const StoredChunk* ChunkIndex::Find(uint64_t number) const {
  auto leaf = leaves_.find(number / span_);
  if (leaf == leaves_.end()) return nullptr;
  const std::vector<Entry>& entries = leaf->second->entries;
  auto it = std::lower_bound(entries.begin(), entries.end(), number, NumberBelow);
  // Points into the leaf's vector, so a later insertion there can invalidate it.
  return it != entries.end() && it->first == number ? &it->second : nullptr;
}

bool ChunkIndex::Set(uint64_t number, const StoredChunk& where, StoredChunk* old) {
  Leaf& leaf = MutableLeaf(number / span_);
  leaf.dirty = true;
  auto it = std::lower_bound(leaf.entries.begin(), leaf.entries.end(), number, NumberBelow);
  if (it != leaf.entries.end() && it->first == number) {
    if (old != nullptr) *old = it->second;
    it->second = where;
    return true;
  }
  leaf.entries.insert(it, Entry{number, where});
  return false;
}

uint32_t ChunkIndex::EntriesBelow(const Leaf& leaf, uint64_t limit) {
  const std::vector<Entry>& entries = leaf.entries;
  // The last entry alone settles a leaf lying wholly below limit, without a search.
  if (entries.empty() || entries.back().first < limit) return static_cast<uint32_t>(entries.size());
  return static_cast<uint32_t>(
      std::lower_bound(entries.begin(), entries.end(), limit, NumberBelow) - entries.begin());
}

uint64_t ChunkIndex::CountBelow(uint64_t limit) const {
  uint64_t n = 0;
  for (const auto& leaf : leaves_) {
    const uint32_t below = EntriesBelow(*leaf.second, limit);
    n += below;
    if (below < leaf.second->entries.size()) break;  // the later leaves lie past limit
  }
  return n;
}

// A copied leaf keeps its stored place and dirty flag; the other holders still see the old
// entries.
ChunkIndex::Leaf& ChunkIndex::MutableLeaf(uint64_t number) {
  std::shared_ptr<Leaf>& leaf = leaves_[number];
  if (!leaf)
    leaf = std::make_shared<Leaf>();
  else if (leaf.use_count() > 1)
    leaf = std::make_shared<Leaf>(*leaf);
  return *leaf;
}

// Unlike Set, this neither searches nor marks the leaf dirty; a number out of order would break
// later binary searches.
void ChunkIndex::Append(uint64_t number, const StoredChunk& where) {
  MutableLeaf(number / span_).entries.push_back(Entry{number, where});
}

}  // namespace internal
}  // namespace zarvo
