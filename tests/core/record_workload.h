// record_workload.h - the file that the crash and lock tests write: a record
// dimension with an int variable "counts" (kWidth values per record) and a
// double variable "level", optionally a fixed variable "bulk", each value a
// function of its place, so that a reader can tell a right value from a
// wrong or torn one.  CheckRecords reads every record back.
#ifndef ZARVO_TESTS_RECORD_WORKLOAD_H
#define ZARVO_TESTS_RECORD_WORKLOAD_H

#include <gtest/gtest.h>
#include <zarvo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zvtest {

constexpr long kWidth = 5;  // ints per record of "counts"; "level" holds one double

inline int32_t CountValue(long record, long j) { return static_cast<int32_t>(record * 1000 + j); }
inline double LevelValue(long record) { return static_cast<double>(record) + 0.125; }

inline double BulkValue(long i) { return static_cast<double>(i) * 0.5; }

// Two record variables and, when bulk > 0, a fixed one of bulk doubles.
// flags: the create flags, which choose the format.
inline void CreateRecordFile(const std::string& path, long bulk = 0, int flags = ZV_CLOBBER) {
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), flags, 0, nullptr, &id), 0);
  int t = zvdimdef(id, "time", ZV_UNLIMITED), w = zvdimdef(id, "w", kWidth);
  int dims[2] = {t, w};
  ASSERT_EQ(zvvardef(id, "counts", ZV_INT, 2, dims), 0);
  ASSERT_EQ(zvvardef(id, "level", ZV_DOUBLE, 1, dims), 1);
  if (bulk > 0) {
    int b = zvdimdef(id, "b", bulk);
    ASSERT_EQ(zvvardef(id, "bulk", ZV_DOUBLE, 1, &b), 2);
    ASSERT_EQ(zvendef(id), 0);
    std::vector<double> values(static_cast<size_t>(bulk));
    for (long i = 0; i < bulk; ++i) values[static_cast<size_t>(i)] = BulkValue(i);
    long start = 0;
    ASSERT_EQ(zvvarput(id, 2, &start, &bulk, values.data()), 0);
  }
  ASSERT_EQ(zvclose(id), 0);
}

inline bool BulkIntact(const std::string& path, long bulk) {
  int id = -1;
  if (zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) != 0) return false;
  std::vector<double> values(static_cast<size_t>(bulk));
  long start = 0;
  bool ok = zvvarget(id, 2, &start, &bulk, values.data()) == 0;
  for (long i = 0; ok && i < bulk; ++i) ok = values[static_cast<size_t>(i)] == BulkValue(i);
  zvclose(id);
  return ok;
}

// Appends record r to the open file id; false when a put failed.
inline bool AppendRecord(int id, long r) {
  int32_t counts[kWidth];
  for (long j = 0; j < kWidth; ++j) counts[j] = CountValue(r, j);
  double level = LevelValue(r);
  long start[2] = {r, 0}, count[2] = {1, kWidth};
  return zvvarput(id, 0, start, count, counts) == 0 && zvvarput(id, 1, start, count, &level) == 0;
}

// Checks every record of the open file id; "" or the first difference.
inline std::string CheckOpenRecords(int id, long at_least, long* records_out) {
  long records = -1;
  zvdiminq(id, 0, nullptr, &records);
  *records_out = records;
  if (records < at_least)
    return "only " + std::to_string(records) + " records, " + std::to_string(at_least) + " synced";
  std::vector<int32_t> counts(static_cast<size_t>(records) * kWidth + 1);
  std::vector<double> levels(static_cast<size_t>(records) + 1);
  long start[2] = {0, 0}, count[2] = {records, kWidth};
  if (zvvarget(id, 0, start, count, counts.data()) == -1 ||
      zvvarget(id, 1, start, count, levels.data()) == -1)
    return std::string("read failed: ") + zvstrerror(zverr);
  for (long r = 0; r < records; ++r) {
    for (long j = 0; j < kWidth; ++j)
      if (counts[static_cast<size_t>(r * kWidth + j)] != CountValue(r, j))
        return "record " + std::to_string(r) + " holds a wrong count";
    if (levels[static_cast<size_t>(r)] != LevelValue(r))
      return "record " + std::to_string(r) + " holds a wrong level";
  }
  return "";
}

// The same through a fresh read-only handle on path.
inline std::string CheckRecords(const std::string& path, long at_least, long* records_out) {
  int id = -1;
  if (int st = zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id); st != 0)
    return std::string("open failed: ") + zvstrerror(st);
  std::string err = CheckOpenRecords(id, at_least, records_out);
  zvclose(id);
  return err;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_RECORD_WORKLOAD_H
