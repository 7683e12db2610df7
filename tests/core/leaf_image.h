// leaf_image.h - a format-3 file held in memory, its newest root, and its
// blob decoded with leaves read from the image, for tests that look at or
// forge the leaves of chunk indexes.  Header-only; one thread.
#ifndef ZARVO_TESTS_CORE_LEAF_IMAGE_H
#define ZARVO_TESTS_CORE_LEAF_IMAGE_H

#include <zarvo.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core_testing.h"
#include "format/chunk_layout.h"
#include "format/extent_codec.h"
#include "format/schema.h"

namespace zvtest {

namespace zi = zarvo::internal;

// Leaves read from an image; the offsets read are kept, and `budget` bytes
// of leaves are admitted (the image's size unless lowered).
class ImageLeaves : public zi::LeafSource {
 public:
  explicit ImageLeaves(const std::vector<unsigned char>& image)
      : image_(image), budget(image.size()) {}
  bool Read(uint64_t offset, size_t n, std::vector<unsigned char>* out) override {
    if (offset > image_.size() || n > image_.size() - offset) return false;
    out->assign(image_.begin() + static_cast<long>(offset),
                image_.begin() + static_cast<long>(offset + n));
    read.insert(offset);
    return true;
  }
  bool Take(uint64_t bytes) override {
    if (bytes > budget) return false;
    budget -= bytes;
    return true;
  }
  std::shared_ptr<zi::ChunkIndex::Leaf> Known(size_t, uint32_t, uint64_t,
                                              const zi::StoredLeaf&) override {
    return nullptr;
  }
  std::set<uint64_t> read;

 private:
  const std::vector<unsigned char>& image_;

 public:
  uint64_t budget;  // declared after image_, from which it is set
};

// The newest root of the image whose slot decodes; false if none does.
inline bool NewestRoot(const std::vector<unsigned char>& image, zi::ExtentRoot* root) {
  bool found = false;
  for (uint64_t at : zi::kExtentSlotOffset) {
    zi::ExtentRoot r;
    if (image.size() < at + zi::kExtentSlotBytes || !zi::DecodeExtentSlot(image.data() + at, &r))
      continue;
    if (!found || r.generation > root->generation) *root = r;
    found = true;
  }
  return found && root->blob_offset + root->blob_length <= image.size();
}

// Decodes the blob `root` names; ZV_NOERR or ZV_ECORRUPT.
inline int DecodeImage(const std::vector<unsigned char>& image, const zi::ExtentRoot& root,
                       ImageLeaves* leaves, zi::Schema* schema, zi::StorageMap* map) {
  return zi::DecodeExtentBlob(image.data() + root.blob_offset,
                              static_cast<size_t>(root.blob_length), root, leaves, schema, map);
}

// The leaves of variable v as the newest root names them (empty if it
// names none or the image does not decode).
inline std::vector<std::pair<uint64_t, zi::StoredLeaf>> LeavesOf(const std::string& path, int v) {
  const std::vector<unsigned char> image = ReadFileBytes(path);
  zi::ExtentRoot root;
  zi::Schema schema;
  zi::StorageMap map;
  ImageLeaves leaves(image);
  std::vector<std::pair<uint64_t, zi::StoredLeaf>> out;
  if (!NewestRoot(image, &root) || DecodeImage(image, root, &leaves, &schema, &map) != ZV_NOERR)
    return out;
  for (const auto& leaf : map.chunking[static_cast<size_t>(v)].chunks.leaves())
    out.emplace_back(leaf.first, leaf.second->stored);
  return out;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_CORE_LEAF_IMAGE_H
