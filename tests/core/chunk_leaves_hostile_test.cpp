// Leaves of a chunk index are untrusted like the blob that names them: a
// leaf whose bytes, place or entries contradict the blob, the grid or the
// other pages of the file makes the header damaged, before any entry of it
// is used.  Each case forges one thing, with check values made to match
// where the forgery must get past them.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core_testing.h"
#include "engine/extent_store.h"
#include "format/crc32c.h"
#include "format/little_endian.h"
#include "leaf_image.h"

namespace zvtest {
namespace {

constexpr long kRecords = 6;  // one chunk each, four chunks a leaf: leaves 0 and 1

struct Fixture {
  std::vector<unsigned char> image;
  zi::ExtentRoot root;
  std::vector<size_t> descriptor;  // where each leaf's place lies in the image
  std::vector<uint64_t> leaf;      // where each leaf lies
  uint64_t first_chunk = 0;        // where chunk 0 lies
};

std::string Build(const std::string& path, Fixture* f) {
  zi::IndexPagingForTests() = zi::IndexPaging{0, 4};
  int id = -1;
  if (zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id) != 0) return "create";
  int dims[2] = {zvdimdef(id, "t", ZV_UNLIMITED), zvdimdef(id, "w", 2)};
  const long lengths[2] = {1, 2};
  std::vector<int> values(kRecords * 2, 7);
  // Two commits name leaf 0 as it is: the last record changes only leaf 1.
  long start[2] = {0, 0}, count[2] = {kRecords - 1, 2}, last[2] = {kRecords - 1, 0};
  if (zvvardef(id, "v", ZV_INT, 2, dims) != 0 || zvvardefchunk(id, 0, lengths) != 0 ||
      zvendef(id) != 0 || zvvarput(id, 0, start, count, values.data()) != 0 || zvsync(id) != 0)
    return "write";
  count[0] = 1;
  if (zvvarput(id, 0, last, count, values.data()) != 0 || zvclose(id) != 0) return "write";
  zi::IndexPagingForTests() = zi::IndexPaging{};
  f->image = ReadFileBytes(path);
  zi::Schema schema;
  zi::StorageMap map;
  ImageLeaves leaves(f->image);
  if (!NewestRoot(f->image, &f->root) ||
      DecodeImage(f->image, f->root, &leaves, &schema, &map) != ZV_NOERR)
    return "the sound file does not decode";
  const zi::ChunkIndex& index = map.chunking[0].chunks;
  f->first_chunk = index.Find(0)->file;
  for (const auto& l : index.leaves()) {
    unsigned char place[24];
    zi::PutLe(place, l.first, 8);
    zi::PutLe(place + 8, l.second->stored.file, 8);
    zi::PutLe(place + 16, l.second->stored.count, 4);
    zi::PutLe(place + 20, l.second->stored.check, 4);
    auto blob = f->image.begin() + static_cast<long>(f->root.blob_offset);
    auto at = std::search(blob, blob + static_cast<long>(f->root.blob_length), place, place + 24);
    if (at == blob + static_cast<long>(f->root.blob_length)) return "no leaf place in the blob";
    f->descriptor.push_back(static_cast<size_t>(at - f->image.begin()));
    f->leaf.push_back(l.second->stored.file);
  }
  return f->leaf.size() == 2 ? "" : "not two leaves";
}

// Field offsets within a leaf's place and a leaf.
enum { kPlaceNumber = 0, kPlaceFile = 8, kPlaceCount = 16, kPlaceCheck = 20 };
size_t Entry(int i) { return zi::kChunkLeafHeaderBytes + 24 * static_cast<size_t>(i); }

void Set(Fixture* f, size_t at, uint64_t value, int width) {
  zi::PutLe(f->image.data() + at, value, width);
}

// Makes leaf k's check value match its bytes again.
void Reseal(Fixture* f, int k) {
  const size_t place = f->descriptor[static_cast<size_t>(k)];
  const uint64_t count = zi::GetLe(f->image.data() + place + kPlaceCount, 4);
  const uint64_t file = zi::GetLe(f->image.data() + place + kPlaceFile, 8);
  Set(f, place + kPlaceCheck,
      zi::Crc32c(f->image.data() + file, zi::kChunkLeafHeaderBytes + 24 * count), 4);
}

TEST(ChunkLeavesHostile, ForgedLeavesAreDamage) {
  TempDir dir;
  Fixture sound;
  ASSERT_EQ(Build(dir.file("leaves.zv"), &sound), "");
  const size_t span_at = sound.descriptor[0] - 8;
  struct Case {
    const char* what;
    std::function<void(Fixture*)> forge;
    uint64_t budget = 0;  // 0: the image's size
  };
  const Case cases[] = {
      {"check value", [](Fixture* f) { f->image[f->descriptor[0] + kPlaceCheck] ^= 1; }},
      {"magic",
       [](Fixture* f) {
         f->image[f->leaf[0]] ^= 1;
         Reseal(f, 0);
       }},
      {"count in the leaf",
       [](Fixture* f) {
         Set(f, f->leaf[0] + 4, 3, 4);
         Reseal(f, 0);
       }},
      {"number in the leaf",
       [](Fixture* f) {
         Set(f, f->leaf[1] + 8, 0, 8);
         Reseal(f, 1);
       }},
      {"entry below its leaf",
       [](Fixture* f) {
         Set(f, f->leaf[1] + Entry(0), 3, 8);
         Reseal(f, 1);
       }},
      {"entry past the grid",
       [](Fixture* f) {
         Set(f, f->leaf[1] + Entry(1), 6, 8);
         Reseal(f, 1);
       }},
      {"entries out of order",
       [](Fixture* f) {
         Set(f, f->leaf[0] + Entry(2), 1, 8);
         Reseal(f, 0);
       }},
      {"entry too short",
       [](Fixture* f) {
         Set(f, f->leaf[0] + Entry(0) + 16, 8, 4);
         Reseal(f, 0);
       }},
      {"entry past the end",
       [](Fixture* f) {
         Set(f, f->leaf[0] + Entry(3) + 8, f->root.end, 8);
         Reseal(f, 0);
       }},
      {"no entries",
       [](Fixture* f) {
         Set(f, f->descriptor[1] + kPlaceCount, 0, 4);
         Reseal(f, 1);
       }},
      {"more entries than the span",
       [](Fixture* f) { Set(f, f->descriptor[0] + kPlaceCount, 5, 4); }},
      {"span 0", [span_at](Fixture* f) { Set(f, span_at, 0, 4); }},
      {"span above the most",
       [span_at](Fixture* f) { Set(f, span_at, zi::kChunkLeafSpan + 1, 4); }},
      {"leaves out of order", [](Fixture* f) { Set(f, f->descriptor[1] + kPlaceNumber, 0, 8); }},
      {"leaf off a page",
       [](Fixture* f) { Set(f, f->descriptor[0] + kPlaceFile, f->leaf[0] + 8, 8); }},
      {"leaf past the end",
       [](Fixture* f) { Set(f, f->descriptor[1] + kPlaceFile, f->root.end, 8); }},
      {"leaf over a chunk",
       [](Fixture* f) {
         std::copy_n(f->image.begin() + static_cast<long>(f->leaf[1]), 4096,
                     f->image.begin() + static_cast<long>(f->first_chunk));
         Set(f, f->descriptor[1] + kPlaceFile, f->first_chunk, 8);
       }},
      {"leaves larger than the file", [](Fixture*) {}, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f = sound;
    c.forge(&f);
    ImageLeaves leaves(f.image);
    if (c.budget != 0) leaves.budget = c.budget;
    zi::Schema schema;
    zi::StorageMap map;
    EXPECT_EQ(DecodeImage(f.image, f.root, &leaves, &schema, &map), ZV_ECORRUPT);
  }
}

// A leaf that both roots name, damaged: no header is sound, and the reader
// says so instead of reading values through it.
TEST(ChunkLeavesHostile, ADamagedLeafOfEveryRootFailsTheOpen) {
  TempDir dir;
  const std::string path = dir.file("leaves.zv");
  Fixture f;
  ASSERT_EQ(Build(path, &f), "");
  f.image[f.leaf[0] + Entry(1)] ^= 0x40;
  ASSERT_TRUE(WriteFileBytes(path, f.image));
  ScopedOptions quiet(0);
  int id = -1;
  EXPECT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), ZV_ECORRUPT);
}

}  // namespace
}  // namespace zvtest
