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
  if (!is_record) end = std::min(end, RoundUp(size, kExtentPage));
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

uint64_t ExtentStore::Allocate(uint64_t bytes, bool keep_count) {
  for (size_t i = 0; i < map_.free.size(); ++i) {
    FreeRange& f = map_.free[i];
    if (f.length < bytes || (keep_count && f.length == bytes) || !Reusable(f)) continue;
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
  it = free.insert(it, FreeRange{offset, length, freed_at});
  // Neighbours merge; the merged range is reusable when both parts are.
  auto next = std::next(it);
  if (next != free.end() && it->offset + it->length == next->offset) {
    it->length += next->length;
    it->freed_at = std::max(it->freed_at, next->freed_at);
    free.erase(next);
  }
  if (it != free.begin()) {
    auto prev = std::prev(it);
    if (prev->offset + prev->length == it->offset) {
      prev->length += it->length;
      prev->freed_at = std::max(prev->freed_at, it->freed_at);
      free.erase(it);
    }
  }
}

std::vector<unsigned char> ExtentStore::NextBlob(const Schema& schema, uint64_t generation,
                                                 ExtentRoot* root) {
  if (root_.blob_length > 0)
    Release(root_.blob_offset, RoundUp(root_.blob_length, kExtentPage), generation);
  // The blob's place is taken from a free range longer than it (or the
  // end), so the free list keeps its length and the blob its size.
  const uint64_t size = EncodeExtentBlob(schema, map_, generation).size();
  const uint64_t at = Allocate(RoundUp(size, kExtentPage), true);
  std::vector<unsigned char> blob = EncodeExtentBlob(schema, map_, generation);
  root->generation = generation;
  root->blob_offset = at;
  root->blob_length = blob.size();
  root->blob_check = Crc32c(blob.data(), blob.size());
  root->end = root_.end;
  return blob;
}

void ExtentStore::Restore(Saved saved) {
  map_ = std::move(saved.map);
  root_ = saved.root;
}

}  // namespace internal
}  // namespace zarvo
