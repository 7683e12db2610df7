// zarvo_chunk_bench: chunked variables through the C interface.
// W10: write and read back a smooth 256 MiB float32 field (time, y, x) =
// (512, 256, 512) in chunks of 8 x 256 x 512, zstd level 3 with shuffle;
// prints the times and stored/raw (target: at most 0.36).  Run it with
// ZARVO_THREADS=1 and ZARVO_THREADS=4 to compare the codec pool.
// W11: 10,000 random 1 x 16 x 16 reads of the same file, with the file's
// cache of decoded chunks (ZARVO_CHUNK_CACHE as set, default 64 MiB) and
// without (0).
//
// Usage: zarvo_chunk_bench DIRECTORY
#include <sys/stat.h>
#include <zarvo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long kTimes = 512, kNy = 256, kNx = 512, kChunkTimes = 8;

float Smooth(long t, long y, long x) {
  const double pi = 3.14159265358979323846;
  double v = 15.0 + 8.0 * std::sin(2 * pi * (x / 512.0 + t / 365.0)) +
             5.0 * std::cos(2 * pi * y / 256.0) +
             2.0 * std::sin(2 * pi * (3.0 * x / 512.0 + 2.0 * y / 256.0 + t / 97.0)) + 0.002 * t;
  return static_cast<float>(std::round(v * 100.0) / 100.0);
}

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Check(int r, const char* what) {
  if (r != 0) {
    std::fprintf(stderr, "%s: %s\n", what, zvstrerror(zverr));
    std::exit(1);
  }
}

double RandomReads(const std::string& path, const char* cache_mib) {
  setenv("ZARVO_CHUNK_CACHE", cache_mib, 1);
  int id = -1;
  Check(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), "open");
  std::mt19937 rng(7);
  std::vector<float> out(256);
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 10000; ++i) {
    // Reads cluster in time, as a viewer stepping through a field does.
    long start[3] = {static_cast<long>(rng() % 32), static_cast<long>(rng() % (kNy - 16)),
                     static_cast<long>(rng() % (kNx - 16))};
    long count[3] = {1, 16, 16};
    Check(zvvarget(id, 0, start, count, out.data()), "get");
  }
  double s = Since(t0);
  Check(zvclose(id), "close");
  unsetenv("ZARVO_CHUNK_CACHE");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/w10.zv";
  std::vector<float> slab(static_cast<size_t>(kChunkTimes * kNy * kNx));
  int id = -1;
  Check(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), "create");
  int dims[3] = {zvdimdef(id, "time", ZV_UNLIMITED), zvdimdef(id, "y", kNy),
                 zvdimdef(id, "x", kNx)};
  Check(zvvardef(id, "field", ZV_FLOAT, 3, dims) == 0 ? 0 : -1, "vardef");
  const long chunk[3] = {kChunkTimes, kNy, kNx};
  Check(zvvardefchunk(id, 0, chunk), "defchunk");
  Check(zvvardefcodec(id, 0, ZV_CODEC_ZSTD, 3, 1), "defcodec");
  Check(zvendef(id), "endef");
  double fill_time = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (long t0_step = 0; t0_step < kTimes; t0_step += kChunkTimes) {
    auto f0 = std::chrono::steady_clock::now();
    for (long t = 0; t < kChunkTimes; ++t)
      for (long y = 0; y < kNy; ++y)
        for (long x = 0; x < kNx; ++x)
          slab[static_cast<size_t>((t * kNy + y) * kNx + x)] = Smooth(t0_step + t, y, x);
    fill_time += Since(f0);
    long start[3] = {t0_step, 0, 0}, count[3] = {kChunkTimes, kNy, kNx};
    Check(zvvarput(id, 0, start, count, slab.data()), "put");
  }
  Check(zvclose(id), "close");
  const double write = Since(t0) - fill_time;
  struct stat st;
  ::stat(path.c_str(), &st);
  const double raw = static_cast<double>(kTimes * kNy * kNx * 4);

  Check(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), "open");
  std::vector<float> all(static_cast<size_t>(kTimes * kNy * kNx));
  t0 = std::chrono::steady_clock::now();
  long start[3] = {0, 0, 0}, count[3] = {kTimes, kNy, kNx};
  Check(zvvarget(id, 0, start, count, all.data()), "get");
  const double read = Since(t0);
  Check(zvclose(id), "close");
  for (long i = 0; i < kTimes * kNy * kNx; i += 9973)
    if (all[static_cast<size_t>(i)] != Smooth(i / (kNy * kNx), i / kNx % kNy, i % kNx)) {
      std::fprintf(stderr, "value %ld differs\n", i);
      return 1;
    }
  const char* threads = std::getenv("ZARVO_THREADS");
  std::printf(
      "W10 threads=%s: write %.3f s (%.0f MiB/s), read %.3f s (%.0f MiB/s), stored/raw %.3f\n",
      threads ? threads : "default", write, raw / write / 1048576, read, raw / read / 1048576,
      static_cast<double>(st.st_size) / raw);
  std::printf("W11: 10000 reads of 1x16x16: with the cache %.3f s, without %.3f s\n",
              RandomReads(path, "64"), RandomReads(path, "0"));
  return 0;
}
