// Chunk indexes in leaves: whatever the leaves' span, writers, readers that
// follow them and later sessions see the values a plain model holds; and a
// commit rewrites only the leaves whose chunks changed, so that its cost
// follows the change, not the number of chunks stored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zarvo.h>

#include <string>
#include <vector>

#include "core_testing.h"
#include "differential_checks.h"
#include "engine/extent_store.h"
#include "leaf_image.h"

namespace zvtest {
namespace {

constexpr long kWidth = 8;  // ints per record
constexpr long kSide = 20;  // the fixed variable is kSide x kSide ints

struct Model {
  std::vector<int> records;  // numrecs * kWidth
  std::vector<int> field = std::vector<int>(kSide * kSide, ZV_FILL_INT);
};

// Sets how writers page their indexes for the scope.
class ScopedPaging {
 public:
  explicit ScopedPaging(zarvo::internal::IndexPaging paging) {
    zarvo::internal::IndexPagingForTests() = paging;
  }
  ~ScopedPaging() { zarvo::internal::IndexPagingForTests() = zarvo::internal::IndexPaging{}; }
};

void CreateFile(const std::string& path, int* id) {
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, id), 0);
  int rec[2] = {zvdimdef(*id, "t", ZV_UNLIMITED), zvdimdef(*id, "w", kWidth)};
  int fixed[2] = {zvdimdef(*id, "y", kSide), zvdimdef(*id, "x", kSide)};
  ASSERT_EQ(zvvardef(*id, "series", ZV_INT, 2, rec), 0);
  ASSERT_EQ(zvvardef(*id, "field", ZV_INT, 2, fixed), 1);
  const long series_chunk[2] = {2, kWidth}, field_chunk[2] = {3, 3};
  ASSERT_EQ(zvvardefchunk(*id, 0, series_chunk), 0);
  ASSERT_EQ(zvvardefchunk(*id, 1, field_chunk), 0);
  ASSERT_EQ(zvvardefcodec(*id, 1, ZV_CODEC_LZ4, 0, 1), 0);
  ASSERT_EQ(zvendef(*id), 0);
}

// A file of one record variable, one record a chunk.
void CreateRecordPerChunk(const std::string& path, int* id) {
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, id), 0);
  int rec[2] = {zvdimdef(*id, "t", ZV_UNLIMITED), zvdimdef(*id, "w", kWidth)};
  ASSERT_EQ(zvvardef(*id, "series", ZV_INT, 2, rec), 0);
  const long one_record[2] = {1, kWidth};
  ASSERT_EQ(zvvardefchunk(*id, 0, one_record), 0);
  ASSERT_EQ(zvendef(*id), 0);
}

int Put(int id, Model* m, int var, long y, long x, long ny, long nx, int base) {
  std::vector<int> v(static_cast<size_t>(ny * nx));
  for (long i = 0; i < ny * nx; ++i) v[static_cast<size_t>(i)] = base + static_cast<int>(i);
  std::vector<int>& into = var == 0 ? m->records : m->field;
  const long width = var == 0 ? kWidth : kSide;
  if (var == 0 && static_cast<long>(into.size()) < (y + ny) * width)
    into.resize(static_cast<size_t>((y + ny) * width), ZV_FILL_INT);
  for (long r = 0; r < ny; ++r)
    for (long c = 0; c < nx; ++c)
      into[static_cast<size_t>((y + r) * width + x + c)] = v[static_cast<size_t>(r * nx + c)];
  long start[2] = {y, x}, count[2] = {ny, nx};
  return zvvarput(id, var, start, count, v.data());
}

std::string Matches(int id, const Model& m) {
  long records = static_cast<long>(m.records.size()) / kWidth;
  int ndims, nvars, natts, recdim;
  long numrecs = 0;
  if (zvinquire(id, &ndims, &nvars, &natts, &recdim) != 0 ||
      zvdiminq(id, recdim, nullptr, &numrecs) != 0)
    return "cannot inquire";
  if (numrecs != records) return "records: " + std::to_string(numrecs);
  std::vector<int> got(m.records.size() + 1);
  long start[2] = {0, 0}, count[2] = {records, kWidth};
  if (records > 0 && zvvarget(id, 0, start, count, got.data()) != 0) return "series unreadable";
  for (size_t i = 0; i < m.records.size(); ++i)
    if (got[i] != m.records[i]) return "series value " + std::to_string(i);
  if (nvars < 2) return "";
  got.assign(m.field.size(), -1);
  count[0] = count[1] = kSide;
  if (zvvarget(id, 1, start, count, got.data()) != 0) return "field unreadable";
  for (size_t i = 0; i < m.field.size(); ++i)
    if (got[i] != m.field[i]) return "field value " + std::to_string(i);
  return "";
}

// Appends, rewrites of old chunks in part, blocks of the fixed variable,
// redefinitions; a reader follows every commit; a second session goes on.
TEST(ChunkLeaves, EverySpanReadsAsTheModel) {
  ScopedOptions quiet(0);
  for (zarvo::internal::IndexPaging paging :
       {zarvo::internal::IndexPaging{}, zarvo::internal::IndexPaging{0, 1},
        zarvo::internal::IndexPaging{0, 3}, zarvo::internal::IndexPaging{4, 2}}) {
    SCOPED_TRACE("inline up to " + std::to_string(paging.inline_limit) + ", span " +
                 std::to_string(paging.span));
    TempDir dir;
    const std::string path = dir.file("leaves.zv");
    ScopedPaging scoped(paging);
    Model m;
    int w = -1, r = -1;
    CreateFile(path, &w);
    ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &r), 0);
    Rng rng(paging.span * 7 + paging.inline_limit);
    long records = 0;
    for (int round = 0; round < 14; ++round) {
      ASSERT_EQ(Put(w, &m, 0, records, 0, 5, kWidth, round * 1000), 0);
      records += 5;
      const long old = static_cast<long>(rng.Below(static_cast<uint64_t>(records)));
      ASSERT_EQ(Put(w, &m, 0, old, 2, 1, 3, -round), 0);
      const long y = static_cast<long>(rng.Below(kSide - 4)),
                 x = static_cast<long>(rng.Below(kSide - 4));
      ASSERT_EQ(Put(w, &m, 1, y, x, 4, 4, round * 100), 0);
      if (round % 5 == 4) {
        ASSERT_EQ(zvredef(w), 0);
        ASSERT_EQ(zvattput(w, 0, ("a" + std::to_string(round)).c_str(), ZV_INT, 1, &round), 0);
        ASSERT_EQ(zvendef(w), 0);
      }
      ASSERT_EQ(zvsync(w), 0);
      ASSERT_EQ(Matches(w, m), "") << "writer, round " << round;
      ASSERT_EQ(zvsync(r), 0);
      ASSERT_EQ(Matches(r, m), "") << "reader, round " << round;
    }
    ASSERT_EQ(zvclose(w), 0);
    ASSERT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &w), 0);
    ASSERT_EQ(Put(w, &m, 0, records, 0, 7, kWidth, 77), 0);
    ASSERT_EQ(Put(w, &m, 0, 1, 0, 3, kWidth, 88), 0);
    ASSERT_EQ(zvclose(w), 0);
    ASSERT_EQ(zvsync(r), 0);
    EXPECT_EQ(Matches(r, m), "") << "reader after the second session";
    ASSERT_EQ(zvclose(r), 0);
    ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &r), 0);
    EXPECT_EQ(Matches(r, m), "") << "reopened";
    ASSERT_EQ(zvclose(r), 0);
  }
}

// One leaf of 64 chunks changes when a chunk is appended, or rewritten;
// every other leaf stays where it was, and the blob holds one small place
// per leaf instead of an entry per chunk.
TEST(ChunkLeaves, ACommitRewritesOnlyTheLeavesThatChanged) {
  TempDir dir;
  const std::string path = dir.file("many.zv");
  ScopedPaging scoped(zarvo::internal::IndexPaging{0, 64});
  int w = -1;
  CreateRecordPerChunk(path, &w);
  Model m;
  ASSERT_EQ(Put(w, &m, 0, 0, 0, 1000, kWidth, 0), 0);
  ASSERT_EQ(zvsync(w), 0);
  const auto before = LeavesOf(path, 0);
  ASSERT_EQ(before.size(), 16u);  // 1000 chunks, 64 a leaf

  struct Step {
    const char* what;
    long record;
    size_t changed_leaf;
  };
  auto after = before;
  for (const Step& step : {Step{"append", 1000, 15}, Step{"rewrite", 70, 1}}) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(Put(w, &m, 0, step.record, 0, 1, kWidth, 5), 0);
    ASSERT_EQ(zvsync(w), 0);
    const auto previous = after;
    after = LeavesOf(path, 0);
    ASSERT_EQ(after.size(), previous.size());
    for (size_t k = 0; k < after.size(); ++k) {
      EXPECT_EQ(after[k].first, previous[k].first);
      EXPECT_EQ(after[k].second == previous[k].second, k != step.changed_leaf) << "leaf " << k;
    }
  }
  const std::vector<unsigned char> image = ReadFileBytes(path);
  zarvo::internal::ExtentRoot root;
  ASSERT_TRUE(NewestRoot(image, &root));
  EXPECT_LT(root.blob_length, 1000u * 24 / 4) << "the blob holds the index itself";
  EXPECT_EQ(Matches(w, m), "");
  ASSERT_EQ(zvclose(w), 0);
}

// The pages of a leaf replaced are freed like the blob's and reused once no
// root can fall back to a header naming them: a writer that rewrites one
// chunk at every commit keeps its file at one size.
TEST(ChunkLeaves, ReplacedLeavesAreReused) {
  TempDir dir;
  const std::string path = dir.file("rewritten.zv");
  ScopedPaging scoped(zarvo::internal::IndexPaging{0, 1});
  int w = -1;
  CreateRecordPerChunk(path, &w);
  Model m;
  ASSERT_EQ(Put(w, &m, 0, 0, 0, 10, kWidth, 0), 0);
  off_t settled = 0;
  for (int commit = 0; commit < 300; ++commit) {
    ASSERT_EQ(Put(w, &m, 0, commit % 10, 0, 1, kWidth, commit), 0);
    ASSERT_EQ(zvsync(w), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    if (commit == 20) settled = st.st_size;
    if (commit > 20) {
      ASSERT_LE(st.st_size, settled + 16 * 4096) << "commit " << commit;
    }
  }
  EXPECT_EQ(Matches(w, m), "");
  ASSERT_EQ(zvclose(w), 0);
}

}  // namespace
}  // namespace zvtest
