// zarvo_mpi_bench (row W12 of docs/performance.md): the processes of an MPI
// job write 1 GiB in total into one file, each its own block of rows of a
// 2-D float variable, through zarvo_mpi (independent and collective puts,
// contiguous; and into chunks of 64 rows compressed with zstd-3 and
// shuffle, each process compressing its own) and straight through
// MPI_File_write_at_all; each trial ends with the data synced and the file
// closed.  The values are smooth, as the chunk bench makes them.  Run: mpirun -n N zarvo_mpi_bench
// DIR [MiB] [trials].  The figure is the job's time (the slowest process), median of the trials and
// best trial, variants interleaved.
#include <mpi.h>
#include <zarvo_mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr long kColumns = 4096;  // 16 KiB rows
constexpr long kChunkRows = 64;  // 1 MiB chunks; blocks of 1, 2, 4 processes fall on them

struct Job {
  int rank = 0, ranks = 1;
  long rows = 0;  // of the whole variable
  long first = 0, count = 0;
  std::vector<float> block;
};

double Now() { return MPI_Wtime(); }

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "zarvo_mpi_bench: %s failed (zverr %d)\n", what, zverr);
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
}

float Smooth(long y, long x) {
  const double pi = 3.14159265358979323846;
  double v = 15.0 + 8.0 * std::sin(2 * pi * x / 4096.0) + 5.0 * std::cos(2 * pi * y / 997.0) +
             2.0 * std::sin(2 * pi * (3.0 * x / 4096.0 + 2.0 * y / 331.0));
  return static_cast<float>(std::round(v * 100.0) / 100.0);
}

double Zarvo(const Job& job, const std::string& path, bool collective, bool compressed = false) {
  MPI_Barrier(MPI_COMM_WORLD);
  const double t0 = Now();
  int id = -1;
  Check(zvmpicreate(path.c_str(), ZV_EXTENT, MPI_COMM_WORLD, MPI_INFO_NULL, &id) == 0, "create");
  const int dims[2] = {zvdimdef(id, "y", job.rows), zvdimdef(id, "x", kColumns)};
  const int var = zvvardef(id, "field", ZV_FLOAT, 2, dims);
  if (compressed) {
    const long chunk[2] = {kChunkRows, kColumns};
    Check(zvvardefchunk(id, var, chunk) == 0 && zvvardefcodec(id, var, ZV_CODEC_ZSTD, 3, 1) == 0,
          "chunks");
  }
  Check(var >= 0 && zvendef(id) == 0, "define");
  if (collective) Check(zvmpicollective(id, var, 1) == 0, "collective");
  const long start[2] = {job.first, 0}, count[2] = {job.count, kColumns};
  Check(zvvarput(id, var, start, count, job.block.data()) == 0, "put");
  Check(zvclose(id) == 0, "close");
  return Now() - t0;
}

double Direct(const Job& job, const std::string& path) {
  MPI_Barrier(MPI_COMM_WORLD);
  const double t0 = Now();
  MPI_File file;
  Check(MPI_File_open(MPI_COMM_WORLD, path.c_str(), MPI_MODE_CREATE | MPI_MODE_WRONLY,
                      MPI_INFO_NULL, &file) == MPI_SUCCESS,
        "MPI_File_open");
  const long bytes = job.count * kColumns * 4;
  MPI_Offset at = static_cast<MPI_Offset>(job.first) * kColumns * 4;
  for (long done = 0; done < bytes;) {  // counts are ints
    const int k = static_cast<int>(std::min<long>(bytes - done, 1L << 30));
    MPI_Status st;
    Check(MPI_File_write_at_all(file, at + done, const_cast<float*>(job.block.data()) + done / 4, k,
                                MPI_BYTE, &st) == MPI_SUCCESS,
          "MPI_File_write_at_all");
    done += k;
  }
  Check(MPI_File_sync(file) == MPI_SUCCESS, "MPI_File_sync");
  MPI_File_close(&file);
  return Now() - t0;
}

double Slowest(double t) {
  MPI_Allreduce(MPI_IN_PLACE, &t, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: zarvo_mpi_bench DIR [MiB] [trials]\n");
    MPI_Abort(MPI_COMM_WORLD, 2);
  }
  const std::string dir = argv[1];
  const long mib = argc > 2 ? std::atol(argv[2]) : 1024;
  const int trials = argc > 3 ? std::atoi(argv[3]) : 3;
  Job job;
  MPI_Comm_rank(MPI_COMM_WORLD, &job.rank);
  MPI_Comm_size(MPI_COMM_WORLD, &job.ranks);
  job.rows = mib * (1L << 20) / (kColumns * 4);
  job.first = job.rows * job.rank / job.ranks;
  job.count = job.rows * (job.rank + 1) / job.ranks - job.first;
  job.block.resize(static_cast<size_t>(job.count * kColumns));
  for (long y = 0; y < job.count; ++y)
    for (long x = 0; x < kColumns; ++x) job.block[y * kColumns + x] = Smooth(job.first + y, x);
  std::vector<double> independent, collective, direct, compressed;
  const std::string zv = dir + "/w12.zv", raw = dir + "/w12.raw";
  // Every trial starts without its file, so that each allocates its blocks
  // anew (cutting or overwriting an old file would cost another amount).
  auto fresh = [&](const std::string& path) {
    if (job.rank == 0) MPI_File_delete(path.c_str(), MPI_INFO_NULL);
    MPI_Barrier(MPI_COMM_WORLD);
  };
  // The variants take turns in a rotating order: on this filesystem the
  // trial right after another's large write and delete is slowed by that
  // write's aftermath, whichever variant it is.
  auto run = [&](int variant) {
    switch (variant) {
      case 0:
        fresh(raw);
        direct.push_back(Slowest(Direct(job, raw)));
        break;
      case 1:
        fresh(zv);
        independent.push_back(Slowest(Zarvo(job, zv, false)));
        break;
      case 2:
        fresh(zv);
        collective.push_back(Slowest(Zarvo(job, zv, true)));
        break;
      default:
        fresh(zv);
        compressed.push_back(Slowest(Zarvo(job, zv, false, true)));
    }
  };
  for (int t = 0; t < trials; ++t)
    for (int v = 0; v < 4; ++v) run((t + v) % 4);
  if (job.rank == 0) {
    // The best trial as well: on a shared machine it shows the cost of the
    // work itself, the median that of the work among the neighbours'.
    for (bool best : {false, true}) {
      auto pick = [&](const std::vector<double>& v) {
        return best ? *std::min_element(v.begin(), v.end()) : Median(v);
      };
      const double d = pick(direct), i = pick(independent), c = pick(collective);
      const double z = pick(compressed);
      std::printf(
          "W12 %d ranks, %ld MiB, %s of %d: write_at_all %.3f s (%.0f MiB/s); zarvo "
          "independent %.3f s (%.2fx); zarvo collective %.3f s (%.2fx); zstd-3+shuffle "
          "chunks %.3f s (%.0f MiB/s of values)\n",
          job.ranks, mib, best ? "best" : "median", trials, d, mib / d, i, i / d, c, c / d, z,
          mib / z);
    }
  }
  MPI_Finalize();
  return 0;
}
