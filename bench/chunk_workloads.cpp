// chunk_workloads.cpp - W10: a compressed 256 MiB float32 field, written and
// read back whole, on one codec thread and on four.  The rows bound how the
// pool scales (four threads at least 3x one), what is stored (at most 0.36
// of raw) and the memory the pipeline holds beside the caller's buffers.
//
// The pool's size is fixed per process at its first use; every trial is a
// process of its own and sets ZARVO_THREADS before it touches a chunk.  The
// four-thread trials need four cores to run on (run the bench under taskset
// with four cores chosen), else they fail rather than report a false figure.
#include <sched.h>
#include <sys/stat.h>
#include <zarvo.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "io.hpp"
#include "workloads.hpp"

namespace bench {
namespace {

constexpr long kTimes = 512, kNy = 256, kNx = 512, kChunkTimes = 8;
constexpr size_t kValues = static_cast<size_t>(kTimes * kNy * kNx);
constexpr double kStoredLimit = 0.36;

// The smooth field of the codec table (docs/performance.md), rounded to
// 0.01 as measured data often is.
float smooth(long t, long y, long x) {
  const double pi = 3.14159265358979323846;
  double v = 15.0 + 8.0 * std::sin(2 * pi * (x / 512.0 + t / 365.0)) +
             5.0 * std::cos(2 * pi * y / 256.0) +
             2.0 * std::sin(2 * pi * (3.0 * x / 512.0 + 2.0 * y / 256.0 + t / 97.0)) + 0.002 * t;
  return static_cast<float>(std::round(v * 100.0) / 100.0);
}

void make_field(std::vector<float>* field) {
  field->resize(kValues);
  size_t i = 0;
  for (long t = 0; t < kTimes; ++t)
    for (long y = 0; y < kNy; ++y)
      for (long x = 0; x < kNx; ++x) (*field)[i++] = smooth(t, y, x);
}

void use_threads(int threads) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) < threads)
    fail("fewer cores than codec threads: run under taskset with " + std::to_string(threads));
  setenv("ZARVO_THREADS", std::to_string(threads).c_str(), 1);
}

// One put per chunk, then the close, as a model writing a step at a time.
void write_field(const std::string& path, const std::vector<float>& field) {
  int id = -1;
  zv_status_check(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), "zv__create");
  int dims[3] = {zvdimdef(id, "time", ZV_UNLIMITED), zvdimdef(id, "y", kNy),
                 zvdimdef(id, "x", kNx)};
  zv_check(zvvardef(id, "field", ZV_FLOAT, 3, dims), "zvvardef");
  const long chunk[3] = {kChunkTimes, kNy, kNx};
  zv_check(zvvardefchunk(id, 0, chunk), "zvvardefchunk");
  zv_check(zvvardefcodec(id, 0, ZV_CODEC_ZSTD, 3, 1), "zvvardefcodec");
  zv_check(zvendef(id), "zvendef");
  for (long t = 0; t < kTimes; t += kChunkTimes) {
    long start[3] = {t, 0, 0}, count[3] = {kChunkTimes, kNy, kNx};
    zv_check(zvvarput(id, 0, start, count, field.data() + t * kNy * kNx), "zvvarput");
  }
  zv_check(zvclose(id), "zvclose");
}

void check_field(const std::vector<float>& values) {
  for (size_t i = 0; i < kValues; i += 4099) {
    const long t = static_cast<long>(i) / (kNy * kNx), y = static_cast<long>(i) / kNx % kNy;
    if (values[i] != smooth(t, y, static_cast<long>(i) % kNx)) fail("a value read back differs");
  }
}

class PrepareField : public Trial {
 public:
  explicit PrepareField(std::string path) : path_(std::move(path)) {}
  void run() override {
    std::vector<float> field;
    make_field(&field);
    write_field(path_, field);
  }

 private:
  std::string path_;
};

class WriteField : public Trial {
 public:
  WriteField(std::string path, int threads) : path_(std::move(path)), threads_(threads) {}
  void setup() override {
    use_threads(threads_);
    remove_file(path_);
    make_field(&field_);
  }
  void run() override { write_field(path_, field_); }
  void check() override {
    const double stored = static_cast<double>(file_size(path_)) / (kValues * sizeof(float));
    if (stored > kStoredLimit) fail("stored/raw " + std::to_string(stored) + " above 0.36");
  }

 private:
  std::string path_;
  int threads_;
  std::vector<float> field_;
};

class ReadField : public Trial {
 public:
  ReadField(std::string path, int threads) : path_(std::move(path)), threads_(threads) {}
  void setup() override {
    use_threads(threads_);
    values_.assign(kValues, -1.0f);
  }
  void run() override {
    int id = -1;
    zv_status_check(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), "zv__open");
    long start[3] = {0, 0, 0}, count[3] = {kTimes, kNy, kNx};
    zv_check(zvvarget(id, 0, start, count, values_.data()), "zvvarget");
    zv_check(zvclose(id), "zvclose");
  }
  void check() override { check_field(values_); }

 private:
  std::string path_;
  int threads_;
  std::vector<float> values_;
};

Row scaling_row(const char* label, int four, int one) {
  Row row;
  row.label = label;
  row.subject = {four};
  row.baselines = {{one}};
  row.limit = 1.0 / 3.0;
  row.memory_bound = true;
  row.memory_limit = 64L << 20;
  return row;
}

}  // namespace

Group chunk_field_group(const std::string& dir) {
  Group g;
  g.name = "W10";
  const std::string input = dir + "/w10_input.zv", output = dir + "/w10_output.zv";
  g.prepare = trial_of<PrepareField>(input);
  g.variants.push_back({"write, 1 thread", trial_of<WriteField>(output, 1)});
  g.variants.push_back({"write, 4 threads", trial_of<WriteField>(output, 4)});
  g.variants.push_back({"read, 1 thread", trial_of<ReadField>(input, 1)});
  g.variants.push_back({"read, 4 threads", trial_of<ReadField>(input, 4)});
  Row write_one;
  write_one.label = "zstd-3+shuffle 256 MiB write, 1 thread";
  write_one.subject = {0};
  Row read_one;
  read_one.label = "zstd-3+shuffle 256 MiB read, 1 thread";
  read_one.subject = {2};
  g.rows = {write_one, scaling_row("write, 4 threads / 1 (>= 3x)", 1, 0), read_one,
            scaling_row("read, 4 threads / 1 (>= 3x)", 3, 2)};
  g.files = {input, output};
  return g;
}

}  // namespace bench
