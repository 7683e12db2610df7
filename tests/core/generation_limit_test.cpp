// A file whose newest header carries the last generation there is: the next
// commit cannot be numbered, so it must fail with a status.  Written with a
// generation past the limit it would be a header no reader ever takes, and
// the writer's success a lie.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core_testing.h"
#include "format/crc32c.h"
#include "format/extent_codec.h"
#include "format/little_endian.h"

namespace zvtest {
namespace {

namespace zi = zarvo::internal;

constexpr uint64_t kLastGeneration = (uint64_t{1} << 63) - 1;
constexpr uint64_t kFirstSlot = 4096;

// A classic file's header at `at`: generation and check value restamped.
void RestampClassicHeader(std::vector<unsigned char>& file, size_t at, uint64_t generation) {
  const uint64_t length = zi::GetLe(file.data() + at + 8, 8);
  zi::PutLe(file.data() + at + 16, generation, 8);
  zi::PutLe(file.data() + at + 4, zi::Crc32c(file.data() + at + 8, length - 8), 4);
}

// Leaves only the newest header of a classic file, at the last generation.
void ToLastGenerationClassic(std::vector<unsigned char>& file) {
  const uint64_t slot_size = zi::GetLe(file.data() + 16, 8);
  const size_t slots[2] = {kFirstSlot, kFirstSlot + slot_size};
  const int newer =
      zi::GetLe(file.data() + slots[1] + 16, 8) > zi::GetLe(file.data() + slots[0] + 16, 8) ? 1 : 0;
  RestampClassicHeader(file, slots[newer], kLastGeneration);
  std::fill_n(file.begin() + static_cast<long>(slots[1 - newer]), 24, 0);
}

// The same for an extent file: the root, the header inside its blob, and
// both check values; the other root slot emptied.
void ToLastGenerationExtent(std::vector<unsigned char>& file) {
  zi::ExtentRoot roots[2];
  bool found[2];
  for (int s = 0; s < 2; ++s)
    found[s] = zi::DecodeExtentSlot(file.data() + zi::kExtentSlotOffset[s], &roots[s]);
  const int newer = found[1] && (!found[0] || roots[1].generation > roots[0].generation) ? 1 : 0;
  zi::ExtentRoot root = roots[newer];
  RestampClassicHeader(file, root.blob_offset, kLastGeneration);
  root.generation = kLastGeneration;
  root.blob_check = zi::Crc32c(file.data() + root.blob_offset, root.blob_length);
  std::vector<unsigned char> bytes = zi::EncodeExtentSlot(root);
  std::copy(bytes.begin(), bytes.end(), file.begin() + zi::kExtentSlotOffset[newer]);
  std::fill_n(file.begin() + static_cast<long>(zi::kExtentSlotOffset[1 - newer]),
              zi::kExtentSlotBytes, 0);
}

TEST(GenerationLimit, ACommitPastTheLastGenerationFailsAndTheFileKeepsItsState) {
  for (int flags : {0, ZV_LARGE, ZV_EXTENT}) {
    SCOPED_TRACE(flags);
    TempDir dir;
    const std::string path = dir.file("last.zv");
    int id = -1;
    ASSERT_EQ(zv__create(path.c_str(), flags, 0, nullptr, &id), 0);
    int x = zvdimdef(id, "x", 4);
    ASSERT_EQ(zvvardef(id, "v", ZV_INT, 1, &x), 0);
    ASSERT_EQ(zvendef(id), 0);
    const int before[4] = {1, 2, 3, 4};
    long start = 0, count = 4;
    ASSERT_EQ(zvvarput(id, 0, &start, &count, before), 0);
    ASSERT_EQ(zvclose(id), 0);

    std::vector<unsigned char> file = ReadFileBytes(path);
    if (flags == ZV_EXTENT)
      ToLastGenerationExtent(file);
    else
      ToLastGenerationClassic(file);
    ASSERT_TRUE(WriteFileBytes(path, file));

    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &id), 0) << "the restamped file opens";
    // A rename in data mode is a commit of the header alone.
    EXPECT_EQ(zvvarrename(id, 0, "w"), -1);
    EXPECT_EQ(zverr, ZV_EIO);
    EXPECT_EQ(zvredef(id), 0) << "nothing changed yet: no header to write";
    EXPECT_EQ(zvattput(id, -1, "more", ZV_INT, 1, before), 0);
    EXPECT_EQ(zvendef(id), -1);
    EXPECT_EQ(zverr, ZV_EIO);
    EXPECT_EQ(zvclose(id), -1);

    ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
    int nvars = -1, ngatts = -1;
    ASSERT_EQ(zvinquire(id, nullptr, &nvars, &ngatts, nullptr), 0);
    EXPECT_EQ(ngatts, 0) << "a refused commit left its attribute";
    int back[4] = {};
    ASSERT_EQ(zvvarget(id, zvvarid(id, "v"), &start, &count, back), 0);
    EXPECT_TRUE(std::equal(back, back + 4, before));
    ASSERT_EQ(zvclose(id), 0);
  }
}

}  // namespace
}  // namespace zvtest
