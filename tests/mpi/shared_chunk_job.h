// shared_chunk_job.h - files whose chunks several processes write parts of
// between two commits: a record variable chunked one record at a time
// (zstd and shuffle) whose spatial domain the processes split, and a fixed
// 2-D chunked variable (lz4) each of whose chunks they split the same way.
// A step of a job says how: the split, the part of each process's box it
// writes, and what.  The group makes each process's own puts; the serial
// twin makes every process's puts in rank order, as does the model that the
// values are checked against, so that where boxes overlap the higher rank's
// values are the ones kept.
#ifndef ZARVO_TESTS_MPI_SHARED_CHUNK_JOB_H
#define ZARVO_TESTS_MPI_SHARED_CHUNK_JOB_H

#include <zarvo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mpi_job.h"

namespace zvmpitest {

// The plane's last column of chunks is narrower than the others.
constexpr long kFrameRows = 24, kFrameColumns = 40, kMostFrames = 12;
constexpr long kPlaneRows = 30, kPlaneColumns = 55;
constexpr long kPlaneChunk[2] = {10, 25};
constexpr int kFrames = 0, kPlane = 1;  // variable ids

struct Box {
  long y0, y1, x0, x1;  // rows [y0, y1), columns [x0, x1)
  bool empty() const { return y0 >= y1 || x0 >= x1; }
};

// The box of a rows-by-columns area that process `rank` of `ranks` writes.
using Split = std::function<Box(int rank, int ranks, long rows, long columns)>;

// Two rows of quarters for four processes, halves side by side for two.
inline Box Quarters(int rank, int ranks, long rows, long columns) {
  const int across = ranks >= 4 ? ranks / 2 : ranks, down = ranks / across;
  const int r = rank / across, c = rank % across;
  return Box{rows * r / down, rows * (r + 1) / down, columns * c / across,
             columns * (c + 1) / across};
}
// Bands of rows that grow with the rank.
inline Box Uneven(int rank, int ranks, long rows, long columns) {
  const long whole = static_cast<long>(ranks) * (ranks + 3);
  return Box{rows * rank * (rank + 3) / whole, rows * (rank + 1) * (rank + 4) / whole, 0, columns};
}
// The last process writes nothing; the others share the columns.
inline Box OneIdle(int rank, int ranks, long rows, long columns) {
  const int busy = ranks > 1 ? ranks - 1 : 1;
  if (rank >= busy) return Box{0, 0, 0, 0};
  return Box{0, rows, columns * rank / busy, columns * (rank + 1) / busy};
}
// Every process's box overlaps the next one's.
inline Box Overlapping(int rank, int ranks, long rows, long columns) {
  const long y = rows * rank / (2 * ranks), x = columns * rank / (2 * ranks);
  return Box{y, y + rows / 2 + 1, x, x + columns / 2 + 1};
}

enum class Part { kWhole, kTop, kBottom };

inline Box PartOf(Box b, Part part) {
  const long middle = b.y0 + (b.y1 - b.y0 + 1) / 2;
  if (part == Part::kTop) b.y1 = middle;
  if (part == Part::kBottom) b.y0 = middle;
  return b;
}

// What every process writes before one commit: records [first, first +
// records) of the frames (its box of the domain, one collective put), and,
// when pass >= 0, its part of its box of every chunk of the plane.
struct Step {
  long first, records;
  Part part;
  int pass;
};

// Values say who wrote them.
inline float FrameValue(long t, long y, long x, int rank) {
  return static_cast<float>(t * 100 + y + 0.01 * x + 10000.0 * rank);
}
inline float PlaneValue(long y, long x, int pass, int rank) {
  return static_cast<float>(std::sin(0.1 * x) * 50.0 + 0.5 * y + 1000.0 * pass + 10000.0 * rank);
}

inline void DefineShared(int id) {
  int time = -1, y = -1, x = -1, py = -1, px = -1;
  ZVT_CHECK((time = zvdimdef(id, "time", ZV_UNLIMITED)) >= 0);
  ZVT_CHECK((y = zvdimdef(id, "y", kFrameRows)) >= 0);
  ZVT_CHECK((x = zvdimdef(id, "x", kFrameColumns)) >= 0);
  ZVT_CHECK((py = zvdimdef(id, "py", kPlaneRows)) >= 0);
  ZVT_CHECK((px = zvdimdef(id, "px", kPlaneColumns)) >= 0);
  const int frames[3] = {time, y, x}, plane[2] = {py, px};
  ZVT_CHECK(zvvardef(id, "frames", ZV_FLOAT, 3, frames) == kFrames);
  ZVT_CHECK(zvvardef(id, "plane", ZV_FLOAT, 2, plane) == kPlane);
  const long one_record[3] = {1, kFrameRows, kFrameColumns};
  ZVT_CHECK(zvvardefchunk(id, kFrames, one_record) == 0);
  ZVT_CHECK(zvvardefcodec(id, kFrames, ZV_CODEC_ZSTD, 3, 1) == 0);
  ZVT_CHECK(zvvardefchunk(id, kPlane, kPlaneChunk) == 0);
  ZVT_CHECK(zvvardefcodec(id, kPlane, ZV_CODEC_LZ4, 1, 0) == 0);
}

// One put: values at [start, start + count) of a variable, written by rank.
struct Put {
  int var;
  long start[3], count[3];
  std::vector<float> values;
};

// Process rank's puts of a step: the frames first (always one, empty where
// its box is), then the plane's chunks in order.
inline std::vector<Put> PutsOf(const Step& s, const Split& split, int rank, int ranks) {
  std::vector<Put> puts;
  const Box f = split(rank, ranks, kFrameRows, kFrameColumns);
  const long n = f.empty() ? 0 : s.records;
  Put frames{kFrames,
             {s.first, f.empty() ? 0 : f.y0, f.empty() ? 0 : f.x0},
             {n, f.y1 - f.y0, f.x1 - f.x0},
             {}};
  if (n == 0) frames.count[1] = frames.count[2] = 0;
  for (long t = 0; t < n; ++t)
    for (long y = f.y0; y < f.y1; ++y)
      for (long x = f.x0; x < f.x1; ++x)
        frames.values.push_back(FrameValue(s.first + t, y, x, rank));
  puts.push_back(std::move(frames));
  for (long cy = 0; s.pass >= 0 && cy < kPlaneRows; cy += kPlaneChunk[0])
    for (long cx = 0; cx < kPlaneColumns; cx += kPlaneChunk[1]) {
      const long h = std::min(kPlaneChunk[0], kPlaneRows - cy);
      const long w = std::min(kPlaneChunk[1], kPlaneColumns - cx);
      const Box b = PartOf(split(rank, ranks, h, w), s.part);
      if (b.empty()) continue;
      Put p{kPlane, {cy + b.y0, cx + b.x0, 0}, {b.y1 - b.y0, b.x1 - b.x0, 0}, {}};
      for (long y = p.start[0]; y < p.start[0] + p.count[0]; ++y)
        for (long x = p.start[1]; x < p.start[1] + p.count[1]; ++x)
          p.values.push_back(PlaneValue(y, x, s.pass, rank));
      puts.push_back(std::move(p));
    }
  return puts;
}

inline void MakePut(int id, const Put& p) {
  ZVT_CHECK(zvvarput(id, p.var, p.start, p.count, p.values.data()) == 0);
}

// The variables' values after a job's steps, held in memory.
struct Model {
  long records = 0;
  std::vector<float> frames, plane;
  Model()
      : frames(static_cast<size_t>(kMostFrames * kFrameRows * kFrameColumns), kFill),
        plane(static_cast<size_t>(kPlaneRows * kPlaneColumns), kFill) {}
  static constexpr float kFill = 9.969209968386869e36f;

  void Apply(const Put& p) {
    const long columns = p.var == kFrames ? kFrameColumns : kPlaneColumns;
    const long rows = p.var == kFrames ? kFrameRows : 1;  // records of the frames
    const int d = p.var == kFrames ? 1 : 0;               // first dimension of the box
    std::vector<float>& to = p.var == kFrames ? frames : plane;
    const long n = p.var == kFrames ? p.count[0] : 1;
    size_t i = 0;
    for (long t = 0; t < n; ++t)
      for (long y = 0; y < p.count[d]; ++y)
        for (long x = 0; x < p.count[d + 1]; ++x) {
          const long record = p.var == kFrames ? p.start[0] + t : 0;
          const size_t at =
              static_cast<size_t>((record * rows + p.start[d] + y) * columns + p.start[d + 1] + x);
          to[at] = p.values[i++];
        }
    if (p.var == kFrames && n > 0) records = std::max(records, p.start[0] + n);
  }

  // The file, read back serially, holds the model's values.
  void Check(const std::string& path) const {
    int id = -1;
    ZVT_CHECK(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id) == 0);
    long n = -1;
    ZVT_CHECK(zvdiminq(id, 0, nullptr, &n) == 0 && n == records);
    std::vector<float> got(frames.size());
    const long start[3] = {0, 0, 0}, all[3] = {records, kFrameRows, kFrameColumns};
    ZVT_CHECK(zvvarget(id, kFrames, start, all, got.data()) == 0);
    const size_t written = static_cast<size_t>(records * kFrameRows * kFrameColumns);
    for (size_t i = 0; i < written; ++i) ZVT_CHECK(got[i] == frames[i]);
    got.assign(plane.size(), 0);
    const long whole[2] = {kPlaneRows, kPlaneColumns};
    ZVT_CHECK(zvvarget(id, kPlane, start, whole, got.data()) == 0);
    for (size_t i = 0; i < plane.size(); ++i) ZVT_CHECK(got[i] == plane[i]);
    ZVT_CHECK(zvclose(id) == 0);
  }
};

// Every process's puts of a step, in rank order.
inline void ForEveryRank(const Step& s, const Split& split, int ranks,
                         const std::function<void(const Put&)>& fn) {
  for (int r = 0; r < ranks; ++r)
    for (const Put& p : PutsOf(s, split, r, ranks)) fn(p);
}

}  // namespace zvmpitest

#endif  // ZARVO_TESTS_MPI_SHARED_CHUNK_JOB_H
