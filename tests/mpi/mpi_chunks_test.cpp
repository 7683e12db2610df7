// Processes of one MPI job writing chunked, compressed variables of one
// file, run by ctest under mpirun with 1, 2 and 4 processes.  Modes:
//   same DIR     each process writes its band of chunks of the compressed
//                variable and (collectively) of the record variable; the
//                file equals, byte for byte, a serial program's, and again
//                after the group reopens it and appends records.
//   evicted DIR  with no room for decoded chunks, each process writes its
//                band in two halves that split chunks: the chunks held
//                encoded in between keep the first half.
//   leaves DIR   more one-record chunks than an index keeps inline, records
//                shared out in turn: the commit that passes the limit
//                stores the index in leaves, and the file still equals one
//                process's, which must read every record back.
//   differ DIR   processes that define different layouts or codecs, or make
//                different commit calls, all fail with ZV_EMPIDIFF, and none
//                is left waiting; processes that write parts of one chunk
//                do not differ, and their commit merges them.
#include <mpi.h>
#include <sys/stat.h>
#include <zarvo_mpi.h>

#include <cstdlib>
#include <vector>

#include "chunk_job.h"
#include "mpi_main.h"
#include "serial_twin.h"

using namespace zvmpitest;

namespace {

int rank = 0, ranks = 1;

int Create(const std::string& path) {
  int id = -1;
  ZVT_CHECK(zvmpicreate(path.c_str(), ZV_EXTENT, MPI_COMM_WORLD, MPI_INFO_NULL, &id) == 0);
  return id;
}

void WriteTrackBand(int id, const ChunkIds& v, long from, long n) {
  long first = 0, count = 0;
  TrackBand(from, n, rank, ranks, &first, &count);
  PutTrack(id, v, first, count);
}

void Same(const std::string& dir) {
  const std::string path = dir + "/chunks.zv", serial = dir + "/serial.zv";
  int id = Create(path);
  ChunkIds v = DefineChunked(id, Variant::kSame);
  ZVT_CHECK(zvendef(id) == 0);
  long first = 0, count = 0;
  FieldBand(rank, ranks, &first, &count);
  PutField(id, v, first, count, 0, kFieldColumns, 0);
  ZVT_CHECK(zvsync(id) == 0);
  ZVT_CHECK(zvmpicollective(id, v.track, 1) == 0);
  WriteTrackBand(id, v, 0, kTrackRecords);
  ZVT_CHECK(zvclose(id) == 0);
  MPI_Barrier(MPI_COMM_WORLD);
  if (rank == 0) {
    WriteChunksSerially(serial);
    CheckChunkValues(path, kTrackRecords, 0);
    ExpectSameBytes(path, serial);
  }
  MPI_Barrier(MPI_COMM_WORLD);
  ZVT_CHECK(zvmpiopen(path.c_str(), ZV_WRITE, MPI_COMM_WORLD, MPI_INFO_NULL, &id) == 0);
  WriteTrackBand(id, v, kTrackRecords, kTrackAppended);
  ZVT_CHECK(zvclose(id) == 0);
  MPI_Barrier(MPI_COMM_WORLD);
  if (rank == 0) {
    AppendChunksSerially(serial, v);
    CheckChunkValues(path, kTrackRecords + kTrackAppended, 0);
    ExpectSameBytes(path, serial);
  }
}

void Evicted(const std::string& dir) {
  setenv("ZARVO_CHUNK_CACHE", "0", 1);  // every put sends all chunks but one out
  const std::string path = dir + "/evicted.zv";
  int id = Create(path);
  ChunkIds v = DefineChunked(id, Variant::kSame);
  ZVT_CHECK(zvendef(id) == 0);
  long first = 0, count = 0;
  FieldBand(rank, ranks, &first, &count);
  const long split = kFieldChunk[1] * 3 / 2;  // inside the second column of chunks
  PutField(id, v, first, count, 0, split, 0);
  PutField(id, v, first, count, split, kFieldColumns, 0);
  WriteTrackBand(id, v, 0, kTrackRecords);
  ZVT_CHECK(zvclose(id) == 0);
  MPI_Barrier(MPI_COMM_WORLD);
  if (rank == 0) CheckChunkValues(path, kTrackRecords, 0);
}

// Each case: one process defines its variables differently; zvendef fails
// everywhere and the file, never ended, goes.
void DifferingDefinitions(const std::string& dir) {
  const Variant variants[] = {Variant::kLengths, Variant::kCodec, Variant::kLevel,
                              Variant::kShuffle, Variant::kContiguous};
  for (Variant variant : variants) {
    const std::string path = dir + "/layout.zv";
    int id = Create(path);
    DefineChunked(id, rank == ranks - 1 ? variant : Variant::kSame);
    ZVT_CHECK(zvendef(id) == -1 && zverr == ZV_EMPIDIFF);
    ZVT_CHECK(zvabort(id) == 0);
    struct stat st;
    ZVT_CHECK(stat(path.c_str(), &st) != 0);
  }
}

enum class Call { kRedef, kSync, kClose, kAbort };

int Make(int id, Call call) {
  switch (call) {
    case Call::kRedef:
      return zvredef(id);
    case Call::kSync:
      return zvsync(id);
    case Call::kClose:
      return zvclose(id);
    case Call::kAbort:
      return zvabort(id);
  }
  return 0;
}

// Process 0 makes one call, the others another: all fail, all stay in data
// mode with the file open, and then close it together.
void DifferingCalls(const std::string& dir) {
  const struct {
    Call first, others;
  } cases[] = {{Call::kRedef, Call::kClose},
               {Call::kClose, Call::kRedef},
               {Call::kSync, Call::kClose},
               {Call::kAbort, Call::kClose},
               {Call::kClose, Call::kSync}};
  const std::string path = dir + "/calls.zv";
  int id = Create(path);
  ChunkIds v = DefineChunked(id, Variant::kSame);
  ZVT_CHECK(zvendef(id) == 0);
  long first = 0, count = 0;
  FieldBand(rank, ranks, &first, &count);
  PutField(id, v, first, count, 0, kFieldColumns, 0);
  for (const auto& c : cases) {
    ZVT_CHECK(Make(id, rank == 0 ? c.first : c.others) == -1 && zverr == ZV_EMPIDIFF);
    int ndims = 0;
    ZVT_CHECK(zvinquire(id, &ndims, nullptr, nullptr, nullptr) == 0 && ndims == 4);
  }
  // A rename in data mode commits: one that process 0 refuses on its own
  // checks (a name in use, no such variable), or that changes nothing there,
  // fails everywhere and renames nothing.
  char field[ZV_MAX_NAME + 1] = {}, track[ZV_MAX_NAME + 1] = {};
  ZVT_CHECK(zvvarinq(id, v.field, field, nullptr, nullptr, nullptr, nullptr) == 0);
  ZVT_CHECK(zvvarinq(id, v.track, track, nullptr, nullptr, nullptr, nullptr) == 0);
  const struct {
    int varid;
    const char* name;
  } firsts[] = {{v.field, track}, {-7, "f"}, {v.field, field}};
  for (const auto& first : firsts) {
    const int status =
        rank == 0 ? zvvarrename(id, first.varid, first.name) : zvvarrename(id, v.field, "f");
    ZVT_CHECK(status == -1 && (rank == 0 || zverr == ZV_EMPIDIFF));
    char now[ZV_MAX_NAME + 1] = {};
    ZVT_CHECK(zvvarinq(id, v.field, now, nullptr, nullptr, nullptr, nullptr) == 0);
    ZVT_CHECK(std::string(now) == field);
  }
  WriteTrackBand(id, v, 0, kTrackRecords);  // still in data mode
  ZVT_CHECK(zvclose(id) == 0);
  MPI_Barrier(MPI_COMM_WORLD);
  if (rank == 0) CheckChunkValues(path, kTrackRecords, 0);
}

// Processes 0 and 1 rewrite halves of the same chunks: the commit merges
// what each wrote over the stored chunks, and the other rows keep their
// values.
void SharedChunk(const std::string& dir) {
  const std::string path = dir + "/shared.zv";
  int id = Create(path);
  ChunkIds v = DefineChunked(id, Variant::kSame);
  ZVT_CHECK(zvendef(id) == 0);
  long first = 0, count = 0;
  FieldBand(rank, ranks, &first, &count);
  PutField(id, v, first, count, 0, kFieldColumns, 0);
  ZVT_CHECK(zvsync(id) == 0);
  const long half = kFieldChunk[0] / 2;
  if (rank < 2) PutField(id, v, rank * half, half, 0, kFieldColumns, 1);
  ZVT_CHECK(zvsync(id) == 0);
  ZVT_CHECK(zvclose(id) == 0);
  MPI_Barrier(MPI_COMM_WORLD);
  if (rank == 0) CheckChunkValues(path, 0, 0, ranks < 2 ? half : kFieldChunk[0]);
}

constexpr long kManyRecords = 3000, kManyWidth = 4;

// Records r with r % of == me, in two halves each ended by a commit.
void WriteMany(const std::string& path, MPI_Comm comm, int me, int of) {
  int id = -1;
  ZVT_CHECK(zvmpicreate(path.c_str(), ZV_EXTENT, comm, MPI_INFO_NULL, &id) == 0);
  int dims[2] = {zvdimdef(id, "t", ZV_UNLIMITED), zvdimdef(id, "w", kManyWidth)};
  ZVT_CHECK(zvvardef(id, "many", ZV_INT, 2, dims) == 0);
  const long lengths[2] = {1, kManyWidth};
  ZVT_CHECK(zvvardefchunk(id, 0, lengths) == 0);
  ZVT_CHECK(zvendef(id) == 0);
  for (long half = 0; half < 2; ++half) {
    for (long r = half * kManyRecords / 2; r < (half + 1) * kManyRecords / 2; ++r) {
      if (r % of != me) continue;
      int values[kManyWidth];
      for (long w = 0; w < kManyWidth; ++w) values[w] = static_cast<int>(r * 10 + w);
      long start[2] = {r, 0}, count[2] = {1, kManyWidth};
      ZVT_CHECK(zvvarput(id, 0, start, count, values) == 0);
    }
    ZVT_CHECK(zvsync(id) == 0);
  }
  ZVT_CHECK(zvclose(id) == 0);
}

void Leaves(const std::string& dir) {
  const std::string path = dir + "/leaves.zv", serial = dir + "/serial.zv";
  WriteMany(path, MPI_COMM_WORLD, rank, ranks);
  MPI_Barrier(MPI_COMM_WORLD);
  if (rank == 0) {
    WriteMany(serial, MPI_COMM_SELF, 0, 1);
    ExpectSameBytes(path, serial);
    int id = -1;
    ZVT_CHECK(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) == 0);
    std::vector<int> all(static_cast<size_t>(kManyRecords * kManyWidth));
    long start[2] = {0, 0}, count[2] = {kManyRecords, kManyWidth};
    ZVT_CHECK(zvvarget(id, 0, start, count, all.data()) == 0);
    for (long i = 0; i < kManyRecords * kManyWidth; ++i)
      ZVT_CHECK(all[static_cast<size_t>(i)] == i / kManyWidth * 10 + i % kManyWidth);
    ZVT_CHECK(zvclose(id) == 0);
  }
  MPI_Barrier(MPI_COMM_WORLD);
}

void Differ(const std::string& dir) {
  DifferingDefinitions(dir);
  DifferingCalls(dir);
  SharedChunk(dir);
}

}  // namespace

int main(int argc, char** argv) {
  return RunMode(argc, argv,
                 {{"same", Same}, {"evicted", Evicted}, {"differ", Differ}, {"leaves", Leaves}},
                 &rank, &ranks);
}
