// Processes of one MPI job writing one file together, run by ctest under
// mpirun with 1, 2 and 4 processes.  Modes:
//   same DIR        the group writes rows, column bands (collectively) and
//                   records, then reopens the file and appends; the file
//                   equals, byte for byte, the one a serial program writes
//                   with the same values.
//   differ DIR      definitions, and commit calls, that differ fail every
//                   process with ZV_EMPIDIFF.
//   crash DIR       writes, syncs, writes more, and every process kills itself.
//   after-crash DIR (serially, no MPI) the file is at its last commit.
#include <mpi.h>
#include <sys/stat.h>
#include <zarvo_mpi.h>

#include <csignal>

#include "chunk_job.h"
#include "mpi_job.h"
#include "mpi_main.h"
#include "serial_twin.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZVT_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZVT_LEAK_CHECK 1
#endif
#ifdef ZVT_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

using namespace zvmpitest;

namespace {

int rank = 0, ranks = 1;

constexpr long kSyncedRecords = 10;

void PutRecords(int id, const Ids& v, long from, long to) {
  for (long t = from; t < to; ++t)
    if (t % ranks == rank && t != kSkippedRecord) PutRecord(id, v, t);
}

// Every process writes its share; the column bands go collectively.
void WriteShare(int id, const Ids& v) {
  long first = 0, count = 0;
  RowBand(rank, ranks, &first, &count);
  if (count > 0) PutRows(id, v, first, count);
  ZVT_CHECK(zvmpicollective(id, v.blocks, 1) == 0);
  ColumnBand(rank, ranks, &first, &count);
  PutColumns(id, v, first, count);  // a zero count still takes part
}

void Reopen(const std::string& path, const Ids& v) {
  int id = -1;
  ZVT_CHECK(zvmpiopen(path.c_str(), ZV_WRITE, MPI_COMM_WORLD, MPI_INFO_NULL, &id) == 0);
  PutRecords(id, v, kRecords, kAllRecords);
  ZVT_CHECK(zvclose(id) == 0);
  ZVT_CHECK(zvmpiopen(path.c_str(), ZV_NOWRITE, MPI_COMM_WORLD, MPI_INFO_NULL, &id) == 0);
  long first = 0, count = 0;
  RowBand(rank, ranks, &first, &count);
  std::vector<float> band(static_cast<size_t>(count * kColumns));
  const long start[2] = {first, 0}, edge[2] = {count, kColumns};
  ZVT_CHECK(zvvarget(id, v.rows, start, edge, band.data()) == 0);
  for (long i = 0; i < count * kColumns; ++i)
    ZVT_CHECK(band[i] == RowValue(first + i / kColumns, i % kColumns));
  ZVT_CHECK(zvsync(id) == -1 && zverr == ZV_EINVAL);  // a group's reader cannot follow
  ZVT_CHECK(zvclose(id) == 0);
}

void Same(const std::string& dir) {
  const std::string path = dir + "/group.zv", serial = dir + "/serial.zv";
  int id = -1;
  // Only the extent format can be written by a group.
  ZVT_CHECK(zvmpicreate(path.c_str(), 0, MPI_COMM_WORLD, MPI_INFO_NULL, &id) == ZV_EINVAL);
  ZVT_CHECK(zvmpicreate(path.c_str(), ZV_EXTENT, MPI_COMM_WORLD, MPI_INFO_NULL, &id) == 0);
  if (rank == 0) {  // the group's lock keeps other writers out
    int other = -1;
    ZVT_CHECK(zv__open(path.c_str(), ZV_WRITE, nullptr, &other) == ZV_ELOCKED);
  }
  Ids v = Define(id, false);
  ZVT_CHECK(zvendef(id) == 0);
  WriteShare(id, v);
  ZVT_CHECK(zvsync(id) == 0);
  PutRecords(id, v, 0, kRecords);
  ZVT_CHECK(zvclose(id) == 0);
  MPI_Barrier(MPI_COMM_WORLD);
  if (rank == 0) {
    WriteSerially(serial);
    CheckValues(path, kRecords);
    ExpectSameBytes(path, serial);
  }
  MPI_Barrier(MPI_COMM_WORLD);
  Reopen(path, v);
  MPI_Barrier(MPI_COMM_WORLD);
  if (rank == 0) {
    AppendSerially(serial, v);
    CheckValues(path, kAllRecords);
    ExpectSameBytes(path, serial);
  }
}

void Differ(const std::string& dir) {
  const std::string path = dir + "/differ.zv", calls = dir + "/calls.zv";
  int id = -1;
  ZVT_CHECK(zvmpicreate(path.c_str(), ZV_EXTENT, MPI_COMM_WORLD, MPI_INFO_NULL, &id) == 0);
  Define(id, rank == ranks - 1);
  ZVT_CHECK(zvendef(id) == -1 && zverr == ZV_EMPIDIFF);
  ZVT_CHECK(zvabort(id) == 0);  // still in define mode: a fresh file goes
  struct stat st;
  ZVT_CHECK(stat(path.c_str(), &st) != 0);

  // The same definitions, then commits that differ: a sync against redefs.
  ZVT_CHECK(zvmpicreate(calls.c_str(), ZV_EXTENT, MPI_COMM_WORLD, MPI_INFO_NULL, &id) == 0);
  Ids v = Define(id, false);
  ZVT_CHECK(zvendef(id) == 0);
  WriteShare(id, v);
  const int r = rank == 0 ? zvsync(id) : zvredef(id);
  ZVT_CHECK(r == -1 && zverr == ZV_EMPIDIFF);
  PutRecords(id, v, 0, kRecords);  // still in data mode, everyone
  ZVT_CHECK(zvclose(id) == 0);
  MPI_Barrier(MPI_COMM_WORLD);
  if (rank == 0) CheckValues(calls, kRecords);
}

void Crash(const std::string& dir) {
  const std::string path = dir + "/crash.zv";
  int id = -1;
  ZVT_CHECK(zvmpicreate(path.c_str(), ZV_EXTENT, MPI_COMM_WORLD, MPI_INFO_NULL, &id) == 0);
  Ids v = Define(id, false);
  ZVT_CHECK(zvendef(id) == 0);
  WriteShare(id, v);
  PutRecords(id, v, 0, kSyncedRecords);
  ZVT_CHECK(zvsync(id) == 0);
  // Records the header does not name yet, some past the mapped blocks.
  PutRecords(id, v, kSyncedRecords, kRecords);
  // And a chunked file: chunks rewritten and added after its last commit,
  // encoded and held or already placed, are named by no header.
  int chunks = -1;
  const std::string chunked = dir + "/chunks.zv";
  ZVT_CHECK(zvmpicreate(chunked.c_str(), ZV_EXTENT, MPI_COMM_WORLD, MPI_INFO_NULL, &chunks) == 0);
  ChunkIds c = DefineChunked(chunks, Variant::kSame);
  ZVT_CHECK(zvendef(chunks) == 0);
  long first = 0, count = 0;
  FieldBand(rank, ranks, &first, &count);
  PutField(chunks, c, first, count, 0, kFieldColumns, 0);
  TrackBand(0, kTrackRecords / 2, rank, ranks, &first, &count);
  PutTrack(chunks, c, first, count);
  ZVT_CHECK(zvsync(chunks) == 0);
  FieldBand(rank, ranks, &first, &count);
  PutField(chunks, c, first, count, 0, kFieldColumns, 1);
  TrackBand(kTrackRecords / 2, kTrackRecords / 2, rank, ranks, &first, &count);
  PutTrack(chunks, c, first, count);
  MPI_Barrier(MPI_COMM_WORLD);
  std::raise(SIGKILL);
}

void AfterCrash(const std::string& dir) {
  const std::string path = dir + "/crash.zv";
  CheckValues(path, kSyncedRecords);
  CheckChunkValues(dir + "/chunks.zv", kTrackRecords / 2, 0);
  int id = -1;  // no lock is left behind
  ZVT_CHECK(zv__open(path.c_str(), ZV_WRITE, nullptr, &id) == 0);
  ZVT_CHECK(zvclose(id) == 0);
}

}  // namespace

#ifdef ZVT_LEAK_CHECK
// Now, while the MPI runtime's plugins are still loaded: at exit they are
// gone, and what they keep on purpose could no longer be told by name.
static void CheckLeaks() { __lsan_do_leak_check(); }
#else
static void CheckLeaks() {}
#endif

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "after-crash") {
    AfterCrash(argv[2]);
    return 0;
  }
  return RunMode(argc, argv, {{"same", Same}, {"differ", Differ}, {"crash", Crash}}, &rank, &ranks,
                 CheckLeaks);
}
