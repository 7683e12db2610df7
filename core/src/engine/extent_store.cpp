#include "engine/extent_store.h"

#include <algorithm>
#include <cstdint>

#include "format/crc32c.h"

namespace zarvo {
namespace internal {

ExtentStore::ExtentStore(StorageMap map, const ExtentRoot& root)
    : map_(std::move(map)), root_(root) {}

const Extent* ExtentStore::Find(int v, uint64_t offset) const {
  const std::vector<Extent>& list = map_.extents[static_cast<size_t>(v)];
  auto it = std::upper_bound(list.begin(), list.end(), offset,
                             [](uint64_t o, const Extent& e) { return o < e.logical; });
  if (it == list.begin()) return nullptr;
  --it;
  return offset - it->logical < it->length ? &*it : nullptr;
}

uint64_t ExtentStore::UnmappedFrom(int v, uint64_t offset) const {
  const std::vector<Extent>& list = map_.extents[static_cast<size_t>(v)];
  auto next = std::upper_bound(list.begin(), list.end(), offset,
                               [](uint64_t o, const Extent& e) { return o < e.logical; });
  return next == list.end() ? UINT64_MAX : next->logical - offset;
}

Extent* ExtentStore::FindMutable(int v, uint64_t offset) {
  return const_cast<Extent*>(Find(v, offset));
}

Extent* ExtentStore::MapBlock(int v, bool is_record, uint64_t size, uint64_t offset) {
  std::vector<Extent>& list = map_.extents[static_cast<size_t>(v)];
  uint64_t begin = 0, length = 0;
  BlockOf(is_record, offset, &begin, &length);
  uint64_t end = begin + length;
  end = std::min(end, is_record ? kLargeLimit : RoundUp(size, kExtentPage));
  // Neighbours that a file brought in need not sit on block boundaries:
  // the new extent takes only the pages between them.
  auto next = std::upper_bound(list.begin(), list.end(), offset,
                               [](uint64_t o, const Extent& e) { return o < e.logical; });
  if (next != list.end()) end = std::min(end, next->logical);
  if (next != list.begin())
    begin = std::max(begin, std::prev(next)->logical + std::prev(next)->length);
  Extent e;
  e.logical = begin;
  e.length = end - begin;
  e.file = Allocate(e.length);
  return &*list.insert(next, e);
}

bool ExtentStore::Reusable(const FreeRange& range) const {
  for (int s = 0; s < 2; ++s)
    if (std::min(written_[s], durable_[s]) < range.freed_at) return false;
  return true;
}

uint64_t ExtentStore::Allocate(uint64_t bytes) {
  for (size_t i = 0; i < map_.free.size(); ++i) {
    FreeRange& f = map_.free[i];
    if (f.length < bytes || !Reusable(f)) continue;
    const uint64_t at = f.offset;
    f.offset += bytes;
    f.length -= bytes;
    if (f.length == 0) map_.free.erase(map_.free.begin() + static_cast<long>(i));
    return at;
  }
  const uint64_t at = root_.end;
  root_.end += bytes;
  return at;
}

void ExtentStore::Release(uint64_t offset, uint64_t length, uint64_t freed_at) {
  std::vector<FreeRange>& free = map_.free;
  auto it = std::upper_bound(free.begin(), free.end(), offset,
                             [](uint64_t o, const FreeRange& f) { return o < f.offset; });
  free.insert(it, FreeRange{offset, length, freed_at});
  Settle();
}

void ExtentStore::Settle() {
  // Once reusable, a range stays so (the slots only move forward): it
  // counts as freed at generation 0 from then on.  Neighbours merge only
  // when freed at the same generation, so that space just freed never keeps
  // reusable space next to it waiting.
  std::vector<FreeRange>& free = map_.free;
  for (FreeRange& f : free)
    if (Reusable(f)) f.freed_at = 0;
  size_t kept = 0;
  for (size_t i = 0; i < free.size(); ++i) {
    if (kept > 0 && free[kept - 1].offset + free[kept - 1].length == free[i].offset &&
        free[kept - 1].freed_at == free[i].freed_at) {
      free[kept - 1].length += free[i].length;
      continue;
    }
    free[kept++] = free[i];
  }
  free.resize(kept);
}

ChunkedStorage& ExtentStore::Chunking(int v) {
  if (map_.chunking.size() <= static_cast<size_t>(v))
    map_.chunking.resize(static_cast<size_t>(v) + 1);
  return map_.chunking[static_cast<size_t>(v)];
}

const ChunkedStorage* ExtentStore::ChunkingOf(int v) const {
  return static_cast<size_t>(v) < map_.chunking.size() ? &map_.chunking[static_cast<size_t>(v)]
                                                       : nullptr;
}

std::vector<unsigned char> ExtentStore::NextBlob(const Schema& schema, uint64_t generation,
                                                 ExtentRoot* root, std::vector<PageWrite>* leaves) {
  // Chunks replaced since the last commit are named by headers up to this
  // one's predecessor: they wait under the same rule as that header's blob.
  for (const FreeRange& r : retired_) Release(r.offset, r.length, generation);
  retired_.clear();
  if (root_.blob_space > 0)
    Release(root_.blob_offset, root_.blob_space, generation);
  else
    Settle();
  leaves->clear();
  PlaceLeaves(schema, generation, leaves);
  // Placing the blob may use up a free range and so shorten the blob: the
  // pages reserved before are kept for it whatever it ends up needing.
  const uint64_t space = RoundUp(EncodeExtentBlob(schema, map_, generation).size(), kExtentPage);
  const uint64_t at = Allocate(space);
  std::vector<unsigned char> blob = EncodeExtentBlob(schema, map_, generation);
  root->generation = generation;
  root->blob_offset = at;
  root->blob_length = blob.size();
  root->blob_check = Crc32c(blob.data(), blob.size());
  root->blob_space = space;
  root->end = root_.end;
  return blob;
}

void ExtentStore::Restore(Saved saved) {
  map_ = std::move(saved.map);
  root_ = saved.root;
  retired_ = std::move(saved.retired);
}

}  // namespace internal
}  // namespace zarvo
