// serial_twin.h - the program that the group's file is compared with: one
// process alone (a group of its own, whose record variables stay
// contiguous as the group's do, where a serial writer's would be chunked)
// writes the same values through the ordinary calls, in the order that
// allocates as the group does (each fixed variable through after zvendef,
// then whole records).
#ifndef ZARVO_TESTS_MPI_SERIAL_TWIN_H
#define ZARVO_TESTS_MPI_SERIAL_TWIN_H

#include <fstream>
#include <iterator>
#include <string>

#include <mpi.h>
#include <zarvo_mpi.h>

#include "mpi_job.h"

namespace zvmpitest {

inline void WriteSerially(const std::string& path) {
  int id = -1;
  ZVT_CHECK(zvmpicreate(path.c_str(), ZV_EXTENT, MPI_COMM_SELF, MPI_INFO_NULL, &id) == 0);
  Ids v = Define(id, false);
  ZVT_CHECK(zvendef(id) == 0);
  PutRows(id, v, 0, kUnwrittenRow);
  PutColumns(id, v, 0, kColumns);
  ZVT_CHECK(zvsync(id) == 0);
  for (long t = 0; t < kRecords; ++t)
    if (t != kSkippedRecord) PutRecord(id, v, t);
  ZVT_CHECK(zvclose(id) == 0);
}

// Opened again by the group: more records, by turns.  Then read-only: each
// process reads its band of rows back.
inline void AppendSerially(const std::string& path, const Ids& v) {
  int id = -1;
  ZVT_CHECK(zvmpiopen(path.c_str(), ZV_WRITE, MPI_COMM_SELF, MPI_INFO_NULL, &id) == 0);
  for (long t = kRecords; t < kAllRecords; ++t) PutRecord(id, v, t);
  ZVT_CHECK(zvclose(id) == 0);
}

inline std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void ExpectSameBytes(const std::string& path, const std::string& serial) {
  const std::string a = Bytes(path), b = Bytes(serial);
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  if (a != b)
    std::fprintf(stderr, "files differ: %zu and %zu bytes, first difference at %zu\n", a.size(),
                 b.size(), at);
  ZVT_CHECK(a == b);
}

}  // namespace zvmpitest

#endif  // ZARVO_TESTS_MPI_SERIAL_TWIN_H
