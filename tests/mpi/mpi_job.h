// mpi_job.h - the file that the MPI tests write: its schema, its values,
// and who writes what, shared by the group's program and the serial one
// that writes the same file alone.
#ifndef ZARVO_TESTS_MPI_MPI_JOB_H
#define ZARVO_TESTS_MPI_MPI_JOB_H

#include <zarvo.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zvmpitest {

// Rows of 1000 floats (4000 bytes) straddle the 4 KiB pages and the record
// blocks, so that records and row bands cut extents in the middle.
constexpr long kRows = 37;
constexpr long kColumns = 1000;
constexpr long kRecords = 29;
// After a reopen, appended up to here (into a 64 KiB record block).
constexpr long kAllRecords = kRecords + 45;
// Nobody writes this record nor the last row: they read as fill, and the
// record is a hole below the written front that the commit must fill.
constexpr long kSkippedRecord = 2;
constexpr long kUnwrittenRow = kRows - 1;

struct Ids {
  int rows = -1, blocks = -1, series = -1;
};

inline float RowValue(long y, long x) { return static_cast<float>(y * 1000 + x) + 0.5f; }
inline float BlockValue(long y, long x) { return -static_cast<float>(y * 1000 + x); }
inline float SeriesValue(long t, long x) { return static_cast<float>(t) * 0.25f + x; }

#define ZVT_CHECK(cond)                                                                         \
  do {                                                                                          \
    if (!(cond)) {                                                                              \
      std::fprintf(stderr, "%s:%d: failed: %s (zverr %d)\n", __FILE__, __LINE__, #cond, zverr); \
      std::exit(1);                                                                             \
    }                                                                                           \
  } while (0)

// The definitions; `extra` adds an attribute, which makes a schema differ.
inline Ids Define(int id, bool extra) {
  int time = -1, y = -1, x = -1;
  Ids v;
  ZVT_CHECK((time = zvdimdef(id, "time", ZV_UNLIMITED)) >= 0);
  ZVT_CHECK((y = zvdimdef(id, "y", kRows)) >= 0);
  ZVT_CHECK((x = zvdimdef(id, "x", kColumns)) >= 0);
  const int plane[2] = {y, x}, series[2] = {time, x};
  ZVT_CHECK((v.rows = zvvardef(id, "rows", ZV_FLOAT, 2, plane)) >= 0);
  ZVT_CHECK((v.blocks = zvvardef(id, "blocks", ZV_FLOAT, 2, plane)) >= 0);
  ZVT_CHECK((v.series = zvvardef(id, "series", ZV_FLOAT, 2, series)) >= 0);
  ZVT_CHECK(zvattput(id, -1, "title", ZV_CHAR, 5, "group") == 0);
  if (extra) ZVT_CHECK(zvattput(id, -1, "odd", ZV_CHAR, 3, "one") == 0);
  return v;
}

// Process `rank` of `ranks`: a band of rows, a band of columns of every row
// (one slab, strided in the file), and every ranks-th record.
inline void RowBand(int rank, int ranks, long* first, long* count) {
  *first = kUnwrittenRow * rank / ranks;
  *count = kUnwrittenRow * (rank + 1) / ranks - *first;
}
inline void ColumnBand(int rank, int ranks, long* first, long* count) {
  *first = kColumns * rank / ranks;
  *count = kColumns * (rank + 1) / ranks - *first;
}

inline void PutRows(int id, const Ids& v, long first, long count) {
  std::vector<float> values(static_cast<size_t>(count * kColumns));
  for (long y = 0; y < count; ++y)
    for (long x = 0; x < kColumns; ++x) values[y * kColumns + x] = RowValue(first + y, x);
  const long start[2] = {first, 0}, edge[2] = {count, kColumns};
  ZVT_CHECK(zvvarput(id, v.rows, start, edge, values.data()) == 0);
}

inline void PutColumns(int id, const Ids& v, long first, long count) {
  std::vector<float> values(static_cast<size_t>(kRows * count));
  for (long y = 0; y < kRows; ++y)
    for (long x = 0; x < count; ++x) values[y * count + x] = BlockValue(y, first + x);
  const long start[2] = {0, first}, edge[2] = {kRows, count};
  ZVT_CHECK(zvvarput(id, v.blocks, start, edge, values.data()) == 0);
}

inline void PutRecord(int id, const Ids& v, long t) {
  std::vector<float> values(static_cast<size_t>(kColumns));
  for (long x = 0; x < kColumns; ++x) values[x] = SeriesValue(t, x);
  const long start[2] = {t, 0}, edge[2] = {1, kColumns};
  ZVT_CHECK(zvvarput(id, v.series, start, edge, values.data()) == 0);
}

// Reads the whole file back (serially) and checks every value; records
// counts the records the file should hold.
inline void CheckValues(const std::string& path, long records) {
  int id = -1;
  ZVT_CHECK(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) == 0);
  int format = 0;
  ZVT_CHECK(zv_inq_format(id, &format) == 0 && format == ZV_FORMAT_EXTENT);
  long n = -1;
  int recdim = -1;
  ZVT_CHECK(zvinquire(id, nullptr, nullptr, nullptr, &recdim) == 0);
  ZVT_CHECK(zvdiminq(id, recdim, nullptr, &n) == 0);
  ZVT_CHECK(n == records);
  const float fill = 9.969209968386869e36f;
  std::vector<float> plane(static_cast<size_t>(kRows * kColumns));
  const long start[2] = {0, 0}, edge[2] = {kRows, kColumns};
  ZVT_CHECK(zvvarget(id, 0, start, edge, plane.data()) == 0);
  for (long y = 0; y < kRows; ++y)
    for (long x = 0; x < kColumns; ++x)
      ZVT_CHECK(plane[y * kColumns + x] == (y == kUnwrittenRow ? fill : RowValue(y, x)));
  ZVT_CHECK(zvvarget(id, 1, start, edge, plane.data()) == 0);
  for (long y = 0; y < kRows; ++y)
    for (long x = 0; x < kColumns; ++x) ZVT_CHECK(plane[y * kColumns + x] == BlockValue(y, x));
  std::vector<float> record(static_cast<size_t>(kColumns));
  for (long t = 0; t < records; ++t) {
    const long at[2] = {t, 0}, one[2] = {1, kColumns};
    ZVT_CHECK(zvvarget(id, 2, at, one, record.data()) == 0);
    for (long x = 0; x < kColumns; ++x)
      ZVT_CHECK(record[x] == (t == kSkippedRecord ? fill : SeriesValue(t, x)));
  }
  ZVT_CHECK(zvclose(id) == 0);
}

}  // namespace zvmpitest

#endif  // ZARVO_TESTS_MPI_MPI_JOB_H
