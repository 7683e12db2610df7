// Redefinition: in place when nothing moves, into a new file renamed over
// the original when data must move or the header outgrows its slot; fill
// values for what is new; abort back to the state at zvredef; a reader that
// follows the writer through zvsync.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <string>
#include <vector>

#include "basic_helpers.h"
#include "temp_dir.h"

namespace {

using basic::Fill;
using basic::Inode;

// Must stay below 10 so that the test value 10 * record + column is different for every cell.
constexpr long kX = 6;

// A file with a record variable "rec" (time, x) of doubles holding n records
// (value = 10 * record + column) and a fixed int variable "fix" (x).
int MakeFile(const std::string& path, long n, int flags = 0, size_t reserve = 0) {
  // Returns a handle already in data mode, or -1 when create or zvendef fails. The caller owns the
  // handle and has to close or abort it.
  int id = -1;
  if (zv__create(path.c_str(), flags, reserve, nullptr, &id) != 0) return -1;
  // Elements of a braced list are evaluated left to right, so "time" is dimension 0 and "x"
  // dimension 1. The tests use those numbers as literals.
  int dims[2] = {zvdimdef(id, "time", ZV_UNLIMITED), zvdimdef(id, "x", kX)};
  // Definition order makes "rec" variable 0 and "fix" variable 1, which is how the checks below
  // address them, even after a rename.
  zvvardef(id, "rec", ZV_DOUBLE, 2, dims);
  zvvardef(id, "fix", ZV_INT, 1, &dims[1]);
  if (zvendef(id) != 0) return -1;
  std::vector<int> fix(kX);
  for (long i = 0; i < kX; ++i) fix[i] = static_cast<int>(100 + i);
  // "fix" has one dimension, so the first element of each array is the one that matters here.
  long start[2] = {0, 0}, count[2] = {kX, 0};
  zvvarput(id, 1, start, count, fix.data());
  // Puts one whole record per call, each at the current end of the time dimension. With n = 0 the
  // loop is skipped and the file has no records.
  for (long r = 0; r < n; ++r) {
    std::vector<double> row(kX);
    for (long c = 0; c < kX; ++c) row[c] = 10.0 * r + c;
    long at[2] = {r, 0}, one[2] = {1, kX};
    zvvarput(id, 0, at, one, row.data());
  }
  return id;
}

// Recomputes the values MakeFile wrote and compares them. n may be smaller than the number of
// records in the file, since just the first n are read. A failed ASSERT leaves this helper but not
// the calling test.
void ExpectOriginalData(int id, long n) {
  std::vector<double> rec(n * kX);
  long start[2] = {0, 0}, count[2] = {n, kX};
  ASSERT_EQ(zvvarget(id, 0, start, count, rec.data()), 0);
  // The buffer is row-major: record 1, column 2 is element 1 * 6 + 2 = 8 and must hold 12.
  for (long r = 0; r < n; ++r)
    for (long c = 0; c < kX; ++c) ASSERT_EQ(rec[r * kX + c], 10.0 * r + c) << r << "," << c;
  std::vector<int> fix(kX);
  long fcount[1] = {kX};
  ASSERT_EQ(zvvarget(id, 1, start, fcount, fix.data()), 0);
  for (long i = 0; i < kX; ++i) ASSERT_EQ(fix[i], 100 + i);
}

TEST(BasicRedefine, AttributesAndSmallFixedVariablesGoInPlace) {
  TempDir dir;
  std::string path = dir.file("inplace.zv");
  int id = MakeFile(path, 3);
  ASSERT_GE(id, 0);
  // Taken before define mode. A replacement file exists beside the original until it is renamed
  // over it, so it cannot have the same inode number.
  ino_t before = Inode(path);
  ASSERT_EQ(zvredef(id), 0);
  ASSERT_EQ(zvattput(id, 0, "units", ZV_CHAR, 1, "K"), 0);
  int x = zvdimid(id, "x");
  int added = zvvardef(id, "small", ZV_SHORT, 1, &x);
  // Variables 0 and 1 come from MakeFile, so the next id is 2.
  ASSERT_EQ(added, 2);
  ASSERT_EQ(zvendef(id), 0);
  EXPECT_EQ(Inode(path), before) << "nothing had to move";
  std::vector<short> small(kX);
  long start[1] = {0}, count[1] = {kX};
  ASSERT_EQ(zvvarget(id, added, start, count, small.data()), 0);
  // Nothing was ever put into "small", so its six values must come from the fill that goes with
  // defining it.
  for (short v : small) EXPECT_EQ(v, ZV_FILL_SHORT);
  ExpectOriginalData(id, 3);
  ASSERT_EQ(zvclose(id), 0);
}

TEST(BasicRedefine, ANewRecordVariableRewritesTheFileAndReadsFill) {
  TempDir dir;
  std::string path = dir.file("moved.zv");
  int id = MakeFile(path, 4);
  ASSERT_GE(id, 0);
  ino_t before = Inode(path);
  ASSERT_EQ(zvredef(id), 0);
  int time = zvdimid(id, "time");
  // A one-dimensional variable over time adds a part to every record, so the records already
  // stored cannot keep their positions.
  int flag = zvvardef(id, "flag", ZV_BYTE, 1, &time);
  ASSERT_EQ(zvendef(id), 0);
  EXPECT_NE(Inode(path), before) << "the record layout changed: a new file";
  EXPECT_EQ(basic::CountFiles(dir.path()), 1) << "nothing left beside the file";
  ExpectOriginalData(id, 4);
  // The four existing records have never had a value for "flag", so all four bytes must read as
  // fill.
  std::vector<unsigned char> flags(4);
  long start[1] = {0}, count[1] = {4};
  ASSERT_EQ(zvvarget(id, flag, start, count, flags.data()), 0);
  EXPECT_EQ(flags, Fill(ZV_BYTE, 4));
  // The writer keeps working on the new file, and still holds the lock.
  unsigned char one = 7;
  // Index 4 is one past the existing records 0..3, so this put extends the time dimension to five.
  long at[1] = {4}, n[1] = {1};
  ASSERT_EQ(zvvarput(id, flag, at, n, &one), 0);
  int other = -1;
  // A second open for writing must be refused even though the path now names a different file than
  // the one first locked.
  EXPECT_EQ(zv__open(path.c_str(), ZV_WRITE, nullptr, &other), ZV_ELOCKED);
  ASSERT_EQ(zvclose(id), 0);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  // The file has five records by now, but the fifth was never written for "rec", so the original
  // pattern is checked for the first four.
  ExpectOriginalData(id, 4);
  double rec5[kX];
  long rstart[2] = {4, 0}, rcount[2] = {1, kX};
  ASSERT_EQ(zvvarget(id, 0, rstart, rcount, rec5), 0);
  // Fill returns raw bytes, so the six doubles are viewed as 48 bytes and compared bit for bit.
  EXPECT_EQ(std::vector<unsigned char>(reinterpret_cast<unsigned char*>(rec5),
                                       reinterpret_cast<unsigned char*>(rec5 + kX)),
            Fill(ZV_DOUBLE, kX))
      << "the record added by the flag's write is filled for rec";
  zvclose(id);
}

TEST(BasicRedefine, AHeaderOutgrowingItsSlotMovesTheData) {
  TempDir dir;
  std::string path = dir.file("grown.zv");
  // Passes 4096 as the reserve. The four attributes below carry 4 * 3000 = 12000 bytes of text,
  // which cannot fit in that.
  int id = MakeFile(path, 2, ZV_LARGE, 4096);
  ASSERT_GE(id, 0);
  ASSERT_EQ(zvredef(id), 0);
  std::string text(3000, 't');
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(zvattput(id, -1, ("long" + std::to_string(i)).c_str(), ZV_CHAR,
                       static_cast<int>(text.size()), text.data()),
              0);
  ASSERT_EQ(zvendef(id), 0);
  // Checked twice: here through the handle that did the move, and again after reopening, to cover
  // what is on disk.
  ExpectOriginalData(id, 2);
  ASSERT_EQ(zvclose(id), 0);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  ExpectOriginalData(id, 2);
  int type, count;
  EXPECT_EQ(zvattinq(id, -1, "long3", &type, &count), 0);
  EXPECT_EQ(count, 3000);
  zvclose(id);
}

TEST(BasicRedefine, AbortReturnsToTheStateAtRedefAndRemovesAnUnendedFile) {
  TempDir dir;
  std::string path = dir.file("abort.zv");
  int id = MakeFile(path, 2);
  ASSERT_GE(id, 0);
  // Records written in data mode are committed by zvredef.
  double row[kX] = {1, 2, 3, 4, 5, 6};
  // Records 0 and 1 exist, so this adds a third. Its values do not follow the 10 * record + column
  // pattern, so the test checks the record count instead of the contents.
  long at[2] = {2, 0}, one[2] = {1, kX};
  ASSERT_EQ(zvvarput(id, 0, at, one, row), 0);
  ASSERT_EQ(zvredef(id), 0);
  // Two uncommitted edits, a new dimension and a rename, give the abort something to undo.
  ASSERT_EQ(zvdimdef(id, "y", 3), 2);
  ASSERT_EQ(zvvarrename(id, 0, "renamed"), 0);
  ASSERT_EQ(zvabort(id), 0);
  // The id is taken over by a new open, so the checks below see the state in the file, not that of
  // the handle that made the edits.
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  int ndims = 0;
  long records = 0;
  zvinquire(id, &ndims, nullptr, nullptr, nullptr);
  zvdiminq(id, 0, nullptr, &records);
  EXPECT_EQ(ndims, 2);
  // Two records from MakeFile plus the one put before zvredef. Abort must not reach back past that
  // commit.
  EXPECT_EQ(records, 3);
  EXPECT_EQ(zvvarid(id, "rec"), 0);
  zvclose(id);

  std::string fresh = dir.file("fresh.zv");
  // This file never gets to zvendef, so there is no earlier state to return to and abort has to
  // remove it.
  ASSERT_EQ(zv__create(fresh.c_str(), ZV_NOCLOBBER, 0, nullptr, &id), 0);
  ASSERT_EQ(zvdimdef(id, "x", 2), 0);
  ASSERT_EQ(zvabort(id), 0);
  EXPECT_FALSE(file_exists(fresh));
}

TEST(BasicRedefine, AReaderFollowsRecordsAndRelocationThroughSync) {
  TempDir dir;
  std::string path = dir.file("shared.zv");
  int writer = MakeFile(path, 1);
  ASSERT_GE(writer, 0);
  // Commits the first record, so the reader opened next starts with a count of one.
  ASSERT_EQ(zvsync(writer), 0);
  int reader = -1;
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), 0);
  // Follows the pattern for record 1 (10 * 1 + column), which lets ExpectOriginalData check both
  // records later.
  double row[kX] = {10, 11, 12, 13, 14, 15};
  long at[2] = {1, 0}, one[2] = {1, kX};
  ASSERT_EQ(zvvarput(writer, 0, at, one, row), 0);
  long records = 0;
  zvdiminq(reader, 0, nullptr, &records);
  EXPECT_EQ(records, 1) << "nothing committed yet";
  // The order matters: the writer's sync commits the record, then the reader's sync picks it up.
  ASSERT_EQ(zvsync(writer), 0);
  ASSERT_EQ(zvsync(reader), 0);
  zvdiminq(reader, 0, nullptr, &records);
  EXPECT_EQ(records, 2);
  ExpectOriginalData(reader, 2);

  ASSERT_EQ(zvredef(writer), 0);
  // This is the dimension id of "time", not a size.
  int time = 0;
  ASSERT_EQ(zvvardef(writer, "extra", ZV_FLOAT, 1, &time), 2);
  ASSERT_EQ(zvendef(writer), 0);
  ExpectOriginalData(reader, 2);  // still the old file, whole
  ASSERT_EQ(zvsync(reader), 0);
  int nvars = 0;
  zvinquire(reader, nullptr, &nvars, nullptr, nullptr);
  EXPECT_EQ(nvars, 3) << "the reader moved to the rewritten file";
  ExpectOriginalData(reader, 2);
  zvclose(reader);
  zvclose(writer);
}

TEST(BasicRedefine, FillModeDecidesForNewRecordsAndNewVariables) {
  TempDir dir;
  std::string path = dir.file("fill.zv");
  int id = MakeFile(path, 0);
  ASSERT_GE(id, 0);
  // zvsetfill returns the previous mode. The pair shows that filling is the default and leaves it
  // switched on again for the put below.
  EXPECT_EQ(zvsetfill(id, ZV_NOFILL), ZV_FILL);
  EXPECT_EQ(zvsetfill(id, ZV_FILL), ZV_NOFILL);
  // An unknown mode is refused, and the fill checks that follow show that the mode stayed as it
  // was.
  EXPECT_EQ(zvsetfill(id, 7), -1);
  EXPECT_EQ(zverr, ZV_EINVAL);
  // Writing record 2 of one column adds records 0..2, filled elsewhere.
  double v = 42;
  long at[2] = {2, 3}, one[2] = {1, 1};
  ASSERT_EQ(zvvarput(id, 0, at, one, &v), 0);
  std::vector<double> rec(3 * kX);
  long start[2] = {0, 0}, count[2] = {3, kX};
  ASSERT_EQ(zvvarget(id, 0, start, count, rec.data()), 0);
  // The single written cell is element 2 * 6 + 3 = 15 of 18. The other 17, including all of
  // records 0 and 1, must be fill.
  for (long i = 0; i < 3 * kX; ++i) EXPECT_EQ(rec[i], i == 2 * kX + 3 ? 42 : ZV_FILL_DOUBLE) << i;
  ASSERT_EQ(zvclose(id), 0);
}

TEST(BasicRedefine, RenamesAndDeletesRoundTripAndDataModeRenamesCommit) {
  TempDir dir;
  std::string path = dir.file("names.zv");
  int id = MakeFile(path, 2);
  ASSERT_GE(id, 0);
  int reader = -1;
  ASSERT_EQ(zvsync(id), 0);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), 0);
  // In data mode: shorter names only, each a commit a reader can see.
  ASSERT_EQ(zvdimrename(id, 1, "y"), 0);
  ASSERT_EQ(zvvarrename(id, 0, "re"), 0);
  // The new name is longer than the current "re", so it is refused outside define mode.
  EXPECT_EQ(zvvarrename(id, 0, "longer_name"), -1);
  EXPECT_EQ(zverr, ZV_ENOTINDEFINE);
  // The writer makes no zvsync call after the renames, so seeing them here proves that each rename
  // committed by itself.
  ASSERT_EQ(zvsync(reader), 0);
  EXPECT_EQ(zvdimid(reader, "y"), 1);
  EXPECT_EQ(zvvarid(reader, "re"), 0);
  EXPECT_EQ(zvvarid(reader, "rec"), -1);
  EXPECT_EQ(zverr, ZV_ENONAME);
  zvclose(reader);
  // In define mode: attributes written, rewritten in place, renamed, deleted.
  ASSERT_EQ(zvredef(id), 0);
  int one = 1, two = 2, three = 3;
  ASSERT_EQ(zvattput(id, -1, "a", ZV_INT, 1, &one), 0);
  ASSERT_EQ(zvattput(id, -1, "b", ZV_INT, 1, &two), 0);
  ASSERT_EQ(zvattput(id, -1, "c", ZV_INT, 1, &three), 0);
  ASSERT_EQ(zvattput(id, -1, "a", ZV_SHORT, 0, nullptr), 0);  // keeps its place
  ASSERT_EQ(zvattrename(id, -1, "b", "bee_renamed"), 0);
  ASSERT_EQ(zvattdel(id, -1, "c"), 0);
  ASSERT_EQ(zvvarrename(id, 1, "a_much_longer_fixed_name"), 0);
  ASSERT_EQ(zvclose(id), 0);  // ends define mode first
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  int ngatts = 0;
  zvinquire(id, nullptr, nullptr, &ngatts, nullptr);
  // Three attributes were added and "c" was deleted.
  ASSERT_EQ(ngatts, 2);
  char name[ZV_MAX_NAME + 1];
  ASSERT_EQ(zvattname(id, -1, 0, name), 0);
  EXPECT_STREQ(name, "a");
  ASSERT_EQ(zvattname(id, -1, 1, name), 0);
  EXPECT_STREQ(name, "bee_renamed");
  // count starts at -1, so the 0 expected below can only have come from the call.
  int type = 0, count = -1, value = 0;
  ASSERT_EQ(zvattinq(id, -1, "a", &type, &count), 0);
  EXPECT_EQ(type, ZV_SHORT);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(zvattget(id, -1, "bee_renamed", &value), 0);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(zvvarid(id, "a_much_longer_fixed_name"), 1);
  // Reads by variable id, so the new names of both variables do not matter.
  ExpectOriginalData(id, 2);
  zvclose(id);
}

}  // namespace
