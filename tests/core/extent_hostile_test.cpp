// Hostile extent-format files: every truncation, single-byte corruptions of
// the root slots and the header blob as they are (the check values catch
// them; the other slot must then serve or the open fail), corruptions with
// the check values recomputed (so that the decoder's own checks meet them),
// and a table of storage maps that contradict themselves.  Nothing may
// crash, hang or allocate beyond the file's size; a map that does not hold
// is ZV_ECORRUPT.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <map>
#include <string>
#include <vector>

#include "codec/chunk_frame.h"
#include "core_testing.h"
#include "differential_checks.h"
#include "format/chunk_layout.h"
#include "format/crc32c.h"
#include "format/extent_codec.h"
#include "format/little_endian.h"
#include "format/prologue.h"
#include "read_everything.h"
#include "roundtrip_fixture.h"

namespace zvtest {
namespace {

namespace zi = zarvo::internal;

// "" when bytes, opened read-only, fail with a status or read sanely.
std::string OpenAndRead(const std::string& path, const std::vector<unsigned char>& bytes,
                        int* status) {
  WriteFileBytes(path, bytes);
  int id = -1;
  *status = zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id);
  if (*status != 0) return id == -1 && *status < 0 ? "" : "a failed open handed out an id";
  std::string err = zvfuzz::ReadEverything(id, bytes.size());
  if (zvclose(id) == -1) err += " close failed";
  return err;
}

// The root in slot 0 or 1 of a file, and whether it decodes.
bool RootOf(const std::vector<unsigned char>& file, int slot, zi::ExtentRoot* root) {
  const size_t at = zi::kExtentSlotOffset[slot];
  return file.size() >= at + zi::kExtentSlotBytes && zi::DecodeExtentSlot(file.data() + at, root);
}

// The slot holding the newer root.
int CurrentSlot(const std::vector<unsigned char>& file) {
  zi::ExtentRoot a, b;
  bool has_a = RootOf(file, 0, &a), has_b = RootOf(file, 1, &b);
  return has_b && (!has_a || b.generation > a.generation) ? 1 : 0;
}

// Recomputes the blob's check value in its root and the root's own.
void Reseal(std::vector<unsigned char>& file, int slot, zi::ExtentRoot root) {
  root.blob_check = zi::Crc32c(file.data() + root.blob_offset, root.blob_length);
  std::vector<unsigned char> bytes = zi::EncodeExtentSlot(root);
  std::copy(bytes.begin(), bytes.end(), file.begin() + zi::kExtentSlotOffset[slot]);
}

class ExtentHostile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WriteEveryType(dir_.file("valid.zv"), ZV_EXTENT), "");
    valid_ = ReadFileBytes(dir_.file("valid.zv"));
    slot_ = CurrentSlot(valid_);
    ASSERT_TRUE(RootOf(valid_, slot_, &root_));
    path_ = dir_.file("hostile.zv");
  }
  TempDir dir_;
  std::vector<unsigned char> valid_;
  int slot_ = 0;
  zi::ExtentRoot root_;
  std::string path_;
};

TEST_F(ExtentHostile, EveryTruncation) {
  for (size_t n = 0; n < valid_.size(); n += n < 12288 + 4096 ? 1 : 509) {
    std::vector<unsigned char> cut(valid_.begin(), valid_.begin() + static_cast<long>(n));
    int status = 0;
    ASSERT_EQ(OpenAndRead(path_, cut, &status), "") << n;
  }
}

TEST_F(ExtentHostile, SingleByteCorruptionsAreCaughtByTheCheckValues) {
  Rng rng(17);
  int opened = 0;
  for (int trial = 0; trial < 600; ++trial) {
    std::vector<unsigned char> bad = valid_;
    const bool in_slot = rng.Chance(2);
    const size_t at = in_slot ? zi::kExtentSlotOffset[slot_] + rng.Below(zi::kExtentSlotBytes)
                              : root_.blob_offset + rng.Below(root_.blob_length);
    bad[at] ^= static_cast<unsigned char>(1 + rng.Below(255));
    int status = 0;
    ASSERT_EQ(OpenAndRead(path_, bad, &status), "") << at;
    EXPECT_TRUE(status == 0 || status == ZV_ECORRUPT) << at << ": " << zvstrerror(status);
    opened += status == 0;
  }
  // The current root fails its checks, so the older one serves.
  EXPECT_GT(opened, 0);
}

TEST_F(ExtentHostile, ResealedCorruptionsReachTheDecoder) {
  Rng rng(23);
  for (int trial = 0; trial < 1500; ++trial) {
    std::vector<unsigned char> bad = valid_;
    zi::ExtentRoot root = root_;
    switch (rng.Below(3)) {
      case 0: {  // a byte of the blob
        bad[root.blob_offset + rng.Below(root.blob_length)] ^=
            static_cast<unsigned char>(1 << rng.Below(8));
        break;
      }
      case 1: {  // a 64-bit word of the storage map, the tail of the blob
        const uint64_t tail = std::min<uint64_t>(root.blob_length - 8, 400);
        const size_t at = root.blob_offset + root.blob_length - 8 - rng.Below(tail);
        zi::PutLe(bad.data() + at,
                  rng.Chance(2) ? rng.Next() : zi::GetLe(bad.data() + at, 8) + 4096, 8);
        break;
      }
      default:  // a field of the root
        root.end = rng.Chance(2) ? root.end - 4096 : root.end + 4096 * rng.Below(4);
        root.blob_space = rng.Chance(3) ? root.blob_space + 4096 : root.blob_space;
        break;
    }
    Reseal(bad, slot_, root);
    int status = 0;
    ASSERT_EQ(OpenAndRead(path_, bad, &status), "") << trial;
    EXPECT_TRUE(status == 0 || status == ZV_ECORRUPT) << trial << ": " << zvstrerror(status);
  }
}

// Maps that contradict themselves, each written as the only root of a file.
TEST_F(ExtentHostile, ContradictoryMapsAreDamage) {
  const uint64_t page = zi::kExtentPage, data = zi::kExtentDataStart;
  struct Case {
    const char* what;
    std::vector<zi::Extent> extents;  // of the one variable
    std::vector<zi::FreeRange> free;
    bool sound;
  };
  const std::vector<Case> cases = {
      {"a sound map", {{0, data + page, page, page}}, {{data + 2 * page, page, 0}}, true},
      {"an extent past the end", {{0, data + 8 * page, page, 0}}, {}, false},
      {"an extent over the blob", {{0, data, page, 0}}, {}, false},
      {"an unaligned file offset", {{0, data + page + 8, page, 0}}, {}, false},
      {"an unaligned logical offset", {{8, data + page, page, 0}}, {}, false},
      {"an empty extent", {{0, data + page, 0, 0}}, {}, false},
      {"written past its length", {{0, data + page, page, page + 1}}, {}, false},
      {"beyond the variable", {{64 * page, data + page, page, 0}}, {}, false},
      {"logically overlapping",
       {{0, data + page, 2 * page, 0}, {page, data + 3 * page, page, 0}},
       {},
       false},
      {"out of order", {{page, data + page, page, 0}, {0, data + 2 * page, page, 0}}, {}, false},
      {"two extents on one page",
       {{0, data + page, page, 0}, {page, data + page, page, 0}},
       {},
       false},
      {"free space under an extent", {{0, data + page, page, 0}}, {{data + page, page, 0}}, false},
      {"free space freed in the future", {}, {{data + page, page, 99}}, false},
      {"free ranges out of order", {}, {{data + 2 * page, page, 0}, {data + page, page, 0}}, false},
  };
  for (const Case& c : cases) {
    zi::Schema schema;
    schema.format = zi::kFormatExtent;
    schema.dims.push_back(zi::Dimension{"x", 1000});
    schema.dim_names.Add("x", 0);
    zi::Variable v;
    v.name = "v";
    v.type = ZV_DOUBLE;
    v.dims = {0};
    schema.vars.push_back(v);
    schema.var_names.Add("v", 0);
    zi::StorageMap map;
    map.extents = {c.extents};
    map.free = c.free;
    std::vector<unsigned char> blob = zi::EncodeExtentBlob(schema, map, 3);
    zi::ExtentRoot root;
    root.generation = 3;
    root.blob_offset = data;
    root.blob_length = blob.size();
    root.blob_space = page;
    root.end = data + 4 * page;
    ASSERT_LE(blob.size(), page);
    zi::Prologue prologue;
    prologue.version = zi::kExtentFormatVersion;
    prologue.format = zi::kFormatExtent;
    prologue.slot_size = page;
    std::vector<unsigned char> file = zi::EncodePrologue(prologue);
    file.resize(data + 4 * page, 0);
    std::copy(blob.begin(), blob.end(), file.begin() + static_cast<long>(data));
    Reseal(file, 0, root);
    int status = 0;
    ASSERT_EQ(OpenAndRead(path_, file, &status), "") << c.what;
    EXPECT_EQ(status, c.sound ? 0 : ZV_ECORRUPT) << c.what;
  }
}

// A file whose one variable (1000 doubles) is chunked as `storage` says,
// its only root naming a blob at the first data page, 8 pages allocated.
// The second page holds a sound stored chunk of 100 doubles.
std::vector<unsigned char> ChunkedFile(const zi::ChunkedStorage& storage,
                                       const std::vector<zi::FreeRange>& free) {
  const uint64_t page = zi::kExtentPage, data = zi::kExtentDataStart;
  zi::Schema schema;
  schema.format = zi::kFormatExtent;
  schema.dims.push_back(zi::Dimension{"x", 1000});
  schema.dim_names.Add("x", 0);
  zi::Variable v;
  v.name = "v";
  v.type = ZV_DOUBLE;
  v.dims = {0};
  schema.vars.push_back(v);
  schema.var_names.Add("v", 0);
  zi::StorageMap map;
  map.extents.resize(1);
  map.chunking = {storage};
  map.free = free;
  std::vector<unsigned char> blob = zi::EncodeExtentBlob(schema, map, 3);
  zi::ExtentRoot root;
  root.generation = 3;
  root.blob_offset = data;
  root.blob_length = blob.size();
  root.blob_space = page;
  root.end = data + 8 * page;
  zi::Prologue prologue;
  prologue.version = zi::kExtentFormatVersion;
  prologue.format = zi::kFormatExtent;
  prologue.slot_size = page;
  std::vector<unsigned char> file = zi::EncodePrologue(prologue);
  file.resize(data + 8 * page, 0);
  std::copy(blob.begin(), blob.end(), file.begin() + static_cast<long>(data));
  Reseal(file, 0, root);
  return file;
}

std::vector<unsigned char> SoundChunk() {
  std::vector<double> values(100, 2.5);
  zi::ChunkEncoding none;
  none.width = 8;
  std::vector<unsigned char> out(zi::StoredChunkBound(none, 800));
  zi::ChunkScratch scratch;
  size_t n = 0;
  EXPECT_EQ(zi::EncodeChunk(none, values.data(), 800, out.data(), out.size(), &n, &scratch), 0);
  out.resize(n);
  return out;
}

// Chunk indexes that contradict the variable or the file.
TEST_F(ExtentHostile, ContradictoryChunkIndexesAreDamage) {
  const uint64_t page = zi::kExtentPage, data = zi::kExtentDataStart;
  const std::vector<unsigned char> chunk = SoundChunk();
  const auto stored = static_cast<uint32_t>(chunk.size());
  const auto check = static_cast<uint32_t>(zi::GetLe(chunk.data() + chunk.size() - 4, 4));
  auto with = [&](std::vector<uint64_t> lengths, std::map<uint64_t, zi::StoredChunk> chunks) {
    zi::ChunkedStorage s;
    s.lengths = std::move(lengths);
    for (const auto& c : chunks) s.chunks.Set(c.first, c.second);
    return s;
  };
  const zi::StoredChunk good{data + page, stored, check};
  struct Case {
    const char* what;
    zi::ChunkedStorage storage;
    std::vector<zi::FreeRange> free;
    bool sound;
  };
  std::vector<Case> cases = {
      {"a sound index", with({100}, {{3, good}}), {}, true},
      {"lengths for two dimensions", with({100, 1}, {}), {}, false},
      {"a length of zero", with({0}, {}), {}, false},
      {"a chunk above 256 MiB", with({(uint64_t{1} << 25) + 1}, {}), {}, false},
      {"a stored length below a frame", with({100}, {{0, {data + page, 15, check}}}), {}, false},
      {"a stored length above the chunk's bound",
       with({100}, {{0, {data + page, 817, check}}}),
       {},
       false},
      {"an unaligned chunk", with({100}, {{0, {data + page + 8, stored, check}}}), {}, false},
      {"a chunk past the end", with({100}, {{0, {data + 8 * page, stored, check}}}), {}, false},
      {"a chunk below the data", with({100}, {{0, {data - page, stored, check}}}), {}, false},
      {"a chunk over the blob", with({100}, {{0, {data, stored, check}}}), {}, false},
      {"two chunks on one page", with({100}, {{0, good}, {1, good}}), {}, false},
      {"a chunk in free space", with({100}, {{0, good}}), {{data + page, page, 0}}, false},
  };
  Case bad_codec{"an unknown codec", with({100}, {}), {}, false};
  bad_codec.storage.codec = 9;
  cases.push_back(bad_codec);
  Case bad_level{"a level outside the codec's range", with({100}, {}), {}, false};
  bad_level.storage.codec = 3;
  bad_level.storage.level = 10;
  cases.push_back(bad_level);
  Case no_level{"a codec without a level in effect", with({100}, {}), {}, false};
  no_level.storage.codec = 1;
  cases.push_back(no_level);
  Case bad_shuffle{"a shuffle flag of 2", with({100}, {}), {}, false};
  bad_shuffle.storage.shuffle = 2;
  cases.push_back(bad_shuffle);
  for (const Case& c : cases) {
    std::vector<unsigned char> file = ChunkedFile(c.storage, c.free);
    std::copy(chunk.begin(), chunk.end(), file.begin() + static_cast<long>(data + page));
    int status = 0;
    ASSERT_EQ(OpenAndRead(path_, file, &status), "") << c.what;
    EXPECT_EQ(status, c.sound ? 0 : ZV_ECORRUPT) << c.what;
  }
  // Writers leave out chunks past the grid, so such an entry is made here:
  // the sound index's one entry gets number 10 (the grid has 10 chunks).
  for (uint64_t number : {uint64_t{9}, uint64_t{10}, ~uint64_t{0}}) {
    std::vector<unsigned char> file = ChunkedFile(with({100}, {{3, good}}), {});
    std::copy(chunk.begin(), chunk.end(), file.begin() + static_cast<long>(data + page));
    zi::ExtentRoot root;
    ASSERT_TRUE(RootOf(file, 0, &root));
    const size_t entry = root.blob_offset + root.blob_length - 4 - zi::kChunkIndexEntryBytes;
    ASSERT_EQ(zi::GetLe(file.data() + entry, 8), 3u);
    zi::PutLe(file.data() + entry, number, 8);
    Reseal(file, 0, root);
    int status = 0;
    ASSERT_EQ(OpenAndRead(path_, file, &status), "") << number;
    EXPECT_EQ(status, number < 10 ? 0 : ZV_ECORRUPT) << number;
  }
}

// An index entry that the stored bytes do not match (pages reused under an
// old header, or a chunk rewritten in place by someone else) fails the read.
TEST_F(ExtentHostile, AChunkThatDisagreesWithItsEntryFailsTheRead) {
  const uint64_t page = zi::kExtentPage, data = zi::kExtentDataStart;
  const std::vector<unsigned char> chunk = SoundChunk();
  const auto stored = static_cast<uint32_t>(chunk.size());
  const auto check = static_cast<uint32_t>(zi::GetLe(chunk.data() + chunk.size() - 4, 4));
  const zi::StoredChunk entries[] = {{data + page, stored, check ^ 1},
                                     {data + page, stored - 8, check},
                                     {data + 2 * page, stored, check}};
  for (const zi::StoredChunk& entry : entries) {
    zi::ChunkedStorage s;
    s.lengths = {100};
    s.chunks.Set(2, entry);
    std::vector<unsigned char> file = ChunkedFile(s, {});
    std::copy(chunk.begin(), chunk.end(), file.begin() + static_cast<long>(data + page));
    WriteFileBytes(path_, file);
    int id = -1;
    ASSERT_EQ(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), 0);
    double values[300];
    long start = 100, count = 300;
    EXPECT_EQ(zvvarget(id, 0, &start, &count, values), -1);
    EXPECT_EQ(zverr, ZV_ECORRUPT);
    long before = 0, hundred = 100;
    EXPECT_EQ(zvvarget(id, 0, &before, &hundred, values), 0);
    EXPECT_EQ(values[0], 9.969209968386869e36);
    ASSERT_EQ(zvclose(id), 0);
  }
}

// A writer whose put failed after storing some chunks past the records it
// then counts leaves them out of the index, which a reader would refuse.
TEST(ExtentChunkIndex, ChunksPastTheRecordsAreLeftOutOfTheBlob) {
  zi::Schema schema;
  schema.format = zi::kFormatExtent;
  schema.dims.push_back(zi::Dimension{"t", 0});
  schema.dim_names.Add("t", 0);
  schema.recdim = 0;
  schema.numrecs = 2;
  zi::Variable v;
  v.name = "v";
  v.type = ZV_INT;
  v.dims = {0};
  schema.vars.push_back(v);
  schema.var_names.Add("v", 0);
  const uint64_t data = zi::kExtentDataStart, page = zi::kExtentPage;
  zi::StorageMap map;
  map.extents.resize(1);
  map.chunking.resize(1);
  map.chunking[0].lengths = {1};
  map.chunking[0].chunks.Set(1, zi::StoredChunk{data + page, 20, 7});
  map.chunking[0].chunks.Set(2, zi::StoredChunk{data + 2 * page, 20, 8});  // record 2: past them
  std::vector<unsigned char> blob = zi::EncodeExtentBlob(schema, map, 3);
  zi::ExtentRoot root;
  root.generation = 3;
  root.blob_offset = data;
  root.blob_length = blob.size();
  root.blob_space = page;
  root.end = data + 4 * page;
  zi::Schema decoded_schema;
  zi::StorageMap decoded;
  ASSERT_EQ(
      zi::DecodeExtentBlob(blob.data(), blob.size(), root, nullptr, &decoded_schema, &decoded), 0);
  ASSERT_EQ(decoded.chunking.size(), 1u);
  EXPECT_EQ(decoded.chunking[0].chunks.CountBelow(UINT64_MAX), 1u);
  EXPECT_NE(decoded.chunking[0].chunks.Find(1), nullptr);
}

}  // namespace
}  // namespace zvtest
