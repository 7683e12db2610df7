// chunk_job.h - the chunked file that the MPI tests write: a compressed 2-D
// variable (zstd and shuffle) whose chunks the processes share out by row
// bands, and a chunked record variable written by bands of records.  Bands
// fall on chunk boundaries for 1, 2 and 4 processes.
#ifndef ZARVO_TESTS_MPI_CHUNK_JOB_H
#define ZARVO_TESTS_MPI_CHUNK_JOB_H

#include <zarvo.h>

#include <cmath>
#include <string>
#include <vector>

#include "mpi_job.h"

namespace zvmpitest {

// The last band of chunk rows is never written: it reads as fill and takes
// no space.
constexpr long kFieldRows = 80, kFieldWritten = 64, kFieldColumns = 300;
constexpr long kFieldChunk[2] = {16, 100};
constexpr long kTrackColumns = 500, kTrackRecords = 24, kTrackAppended = 12;
constexpr long kTrackChunk[2] = {3, 250};

struct ChunkIds {
  int field = -1, track = -1;
};

// What one process may define differently from the others.
enum class Variant { kSame, kLengths, kCodec, kLevel, kShuffle, kContiguous };

// Smooth, as measured data is, so that the codec has work to do; `pass`
// changes every value (a rewrite).
inline float FieldValue(long y, long x, int pass) {
  return static_cast<float>(std::sin(0.02 * x) * 100.0 + 0.25 * y + pass * 1000);
}
inline float TrackValue(long t, long x) { return static_cast<float>(t * 3 + x % 17) * 0.5f; }

inline ChunkIds DefineChunked(int id, Variant variant) {
  int time = -1, y = -1, x = -1, u = -1;
  ChunkIds v;
  ZVT_CHECK((time = zvdimdef(id, "time", ZV_UNLIMITED)) >= 0);
  ZVT_CHECK((y = zvdimdef(id, "y", kFieldRows)) >= 0);
  ZVT_CHECK((x = zvdimdef(id, "x", kFieldColumns)) >= 0);
  ZVT_CHECK((u = zvdimdef(id, "u", kTrackColumns)) >= 0);
  const int plane[2] = {y, x}, series[2] = {time, u};
  ZVT_CHECK((v.field = zvvardef(id, "field", ZV_FLOAT, 2, plane)) >= 0);
  ZVT_CHECK((v.track = zvvardef(id, "track", ZV_FLOAT, 2, series)) >= 0);
  const long other[2] = {kFieldChunk[0], kFieldChunk[1] / 2};
  if (variant != Variant::kContiguous)
    ZVT_CHECK(zvvardefchunk(id, v.field, variant == Variant::kLengths ? other : kFieldChunk) == 0);
  if (variant != Variant::kContiguous)
    ZVT_CHECK(zvvardefcodec(id, v.field, variant == Variant::kCodec ? ZV_CODEC_LZ4 : ZV_CODEC_ZSTD,
                            variant == Variant::kLevel ? 4 : 3,
                            variant == Variant::kShuffle ? 0 : 1) == 0);
  ZVT_CHECK(zvvardefchunk(id, v.track, kTrackChunk) == 0);
  ZVT_CHECK(zvvardefcodec(id, v.track, ZV_CODEC_ZSTD, 1, 0) == 0);
  return v;
}

// Rows (of the written part) and records of process `rank` of `ranks`.
inline void FieldBand(int rank, int ranks, long* first, long* count) {
  *first = kFieldWritten * rank / ranks;
  *count = kFieldWritten * (rank + 1) / ranks - *first;
}
inline void TrackBand(long from, long n, int rank, int ranks, long* first, long* count) {
  *first = from + n * rank / ranks;
  *count = from + n * (rank + 1) / ranks - *first;
}

// Columns [x0, x1) of rows [first, first + count).
inline void PutField(int id, const ChunkIds& v, long first, long count, long x0, long x1,
                     int pass) {
  std::vector<float> values(static_cast<size_t>(count * (x1 - x0)));
  for (long y = 0; y < count; ++y)
    for (long x = x0; x < x1; ++x) values[y * (x1 - x0) + x - x0] = FieldValue(first + y, x, pass);
  const long start[2] = {first, x0}, edge[2] = {count, x1 - x0};
  ZVT_CHECK(zvvarput(id, v.field, start, edge, values.data()) == 0);
}

inline void PutTrack(int id, const ChunkIds& v, long first, long count) {
  std::vector<float> values(static_cast<size_t>(count * kTrackColumns));
  for (long t = 0; t < count; ++t)
    for (long x = 0; x < kTrackColumns; ++x)
      values[t * kTrackColumns + x] = TrackValue(first + t, x);
  const long start[2] = {first, 0}, edge[2] = {count, kTrackColumns};
  ZVT_CHECK(zvvarput(id, v.track, start, edge, values.data()) == 0);
}

// Reads the file back serially: its layouts, `records` records, and the
// field as written by `pass` (its first `rewritten` rows by pass + 1).
inline void CheckChunkValues(const std::string& path, long records, int pass, long rewritten = 0) {
  int id = -1;
  ZVT_CHECK(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) == 0);
  int chunked = 0, codec = -1, level = -1, shuffle = -1;
  long lengths[2] = {0, 0};
  ZVT_CHECK(zvvarinqchunk(id, 0, &chunked, lengths) == 0);
  ZVT_CHECK(chunked == 1 && lengths[0] == kFieldChunk[0] && lengths[1] == kFieldChunk[1]);
  ZVT_CHECK(zvvarinqcodec(id, 0, &codec, &level, &shuffle) == 0);
  ZVT_CHECK(codec == ZV_CODEC_ZSTD && level == 3 && shuffle == 1);
  long n = -1;
  ZVT_CHECK(zvdiminq(id, 0, nullptr, &n) == 0 && n == records);
  const float fill = 9.969209968386869e36f;
  std::vector<float> plane(static_cast<size_t>(kFieldRows * kFieldColumns));
  const long start[2] = {0, 0}, edge[2] = {kFieldRows, kFieldColumns};
  ZVT_CHECK(zvvarget(id, 0, start, edge, plane.data()) == 0);
  for (long y = 0; y < kFieldRows; ++y)
    for (long x = 0; x < kFieldColumns; ++x)
      ZVT_CHECK(plane[y * kFieldColumns + x] ==
                (y >= kFieldWritten ? fill : FieldValue(y, x, y < rewritten ? pass + 1 : pass)));
  std::vector<float> track(static_cast<size_t>(records * kTrackColumns));
  const long all[2] = {records, kTrackColumns};
  ZVT_CHECK(zvvarget(id, 1, start, all, track.data()) == 0);
  for (long t = 0; t < records; ++t)
    for (long x = 0; x < kTrackColumns; ++x)
      ZVT_CHECK(track[t * kTrackColumns + x] == TrackValue(t, x));
  ZVT_CHECK(zvclose(id) == 0);
}

// The serial program the group's chunked file is compared with.
inline void WriteChunksSerially(const std::string& path) {
  int id = -1;
  ZVT_CHECK(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id) == 0);
  ChunkIds v = DefineChunked(id, Variant::kSame);
  ZVT_CHECK(zvendef(id) == 0);
  PutField(id, v, 0, kFieldWritten, 0, kFieldColumns, 0);
  ZVT_CHECK(zvsync(id) == 0);
  PutTrack(id, v, 0, kTrackRecords);
  ZVT_CHECK(zvclose(id) == 0);
}

inline void AppendChunksSerially(const std::string& path, const ChunkIds& v) {
  int id = -1;
  ZVT_CHECK(zv__open(path.c_str(), ZV_WRITE, nullptr, &id) == 0);
  PutTrack(id, v, kTrackRecords, kTrackAppended);
  ZVT_CHECK(zvclose(id) == 0);
}

}  // namespace zvmpitest

#endif  // ZARVO_TESTS_MPI_CHUNK_JOB_H
