// bulk_workloads.cpp - W1 and W2: one 256 MiB float variable written in one
// call and read in one call, against one pwrite and one pread of the same
// bytes.  Every variant includes opening (or creating) and closing its file.
// zarvo runs with fill off: a variable written whole needs no fill values.
#include <fcntl.h>
#include <unistd.h>
#include <zarvo.h>

#include <vector>

#include "io.hpp"
#include "workloads.hpp"

namespace bench {
namespace {

// 64L << 20 is 67,108,864 values; at 4 bytes each that makes kBytes 268,435,456. The count is a
// long because the zarvo calls take start and count as longs.
constexpr long kValues = 64L << 20;  // 256 MiB of float
constexpr size_t kBytes = static_cast<size_t>(kValues) * sizeof(float);

// Each value depends on its index alone, so a reader in another trial can recompute what to expect
// without keeping this buffer.
std::vector<float> pattern_buffer() {
  std::vector<float> values(static_cast<size_t>(kValues));
  for (long i = 0; i < kValues; ++i) values[static_cast<size_t>(i)] = bulk_value(i);
  return values;
}

// Covers everything from create to close, so the W1 trial and the preparation of the W2 input
// write the same layout through the same calls.
void zarvo_write_bulk(const std::string& path, const float* values) {
  int id = -1;
  zv_status_check(zv__create(path.c_str(), create_flags(), 0, nullptr, &id), "zv__create");
  zv_check(zvsetfill(id, ZV_NOFILL), "zvsetfill");
  int dim = zvdimdef(id, "x", kValues);
  // The returned id doubles as the status, so it is checked before zvvardef takes its address as
  // the one-entry dimension list.
  zv_check(dim, "zvdimdef");
  int var = zvvardef(id, "data", ZV_FLOAT, 1, &dim);
  zv_check(var, "zvvardef");
  zv_check(zvendef(id), "zvendef");
  long start = 0, count = kValues;
  zv_check(zvvarput(id, var, &start, &count, values), "zvvarput");
  zv_check(zvclose(id), "zvclose");
}

// The comparison is exact, with no tolerance: the floats are stored and read as floats, so a
// single changed bit in a value must count as an error.
void check_pattern(const std::vector<float>& values) {
  for (long i = 0; i < kValues; ++i)
    if (values[static_cast<size_t>(i)] != bulk_value(i))
      fail("value " + std::to_string(i) + " read back wrong");
}

class ZarvoBulkWrite : public Trial {
 public:
  explicit ZarvoBulkWrite(std::string path) : path_(std::move(path)) {}
  // Filling the buffer and removing a leftover file happen here, so that run() holds only the
  // create, write and close.
  void setup() override {
    values_ = pattern_buffer();
    remove_file(path_);
  }
  void run() override { zarvo_write_bulk(path_, values_.data()); }
  // The written file goes at once, so that its dirty pages do not weigh
  // on the trials that follow.
  void check() override {
    // The file holds metadata besides the values, so its size may exceed kBytes but not fall below
    // it. Only the length is tested here, not the contents.
    if (file_size(path_) < static_cast<off_t>(kBytes)) fail("file too short");
    remove_file(path_);
  }

 private:
  std::string path_;
  std::vector<float> values_;
};

class PosixBulkWrite : public Trial {
 public:
  explicit PosixBulkWrite(std::string path) : path_(std::move(path)) {}
  void setup() override {
    values_ = pattern_buffer();
    remove_file(path_);
  }
  void run() override {
    int fd = open_or_fail(path_, O_WRONLY | O_CREAT | O_TRUNC);
    write_fully(fd, values_.data(), kBytes, 0);
    close_or_fail(fd);
  }
  void check() override { remove_file(path_); }

 private:
  std::string path_;
  std::vector<float> values_;
};

class ZarvoBulkRead : public Trial {
 public:
  explicit ZarvoBulkRead(std::string path) : path_(std::move(path)) {}
  // assign writes every element, so the buffer's pages are already touched before run() and their
  // first-use faults do not fall into the read.
  void setup() override { values_.assign(static_cast<size_t>(kValues), 0.f); }
  void run() override {
    int id = -1;
    zv_status_check(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), "zv__open");
    int var = zvvarid(id, "data");
    zv_check(var, "zvvarid");
    long start = 0, count = kValues;
    zv_check(zvvarget(id, var, &start, &count, values_.data()), "zvvarget");
    zv_check(zvclose(id), "zvclose");
  }
  void check() override { check_pattern(values_); }

 private:
  std::string path_;
  std::vector<float> values_;
};

// Reads the same bytes of the same file, the file's only data.
class PosixBulkRead : public Trial {
 public:
  explicit PosixBulkRead(std::string path) : path_(std::move(path)) {}
  void setup() override {
    values_.assign(static_cast<size_t>(kValues), 0.f);
    const float head[4] = {bulk_value(0), bulk_value(1), bulk_value(2), bulk_value(3)};
    // The values do not start at byte 0 of a zarvo file. The lookup gets the data size and the
    // first four values, 16 bytes, to locate them, and stays out of run().
    offset_ = variable_offset(path_, static_cast<off_t>(kBytes), head, sizeof head);
  }
  void run() override {
    int fd = open_or_fail(path_, O_RDONLY);
    read_fully(fd, values_.data(), kBytes, offset_);
    close_or_fail(fd);
  }
  void check() override { check_pattern(values_); }

 private:
  std::string path_;
  std::vector<float> values_;
  off_t offset_ = 0;
};

// Leaves its file in place, since both read variants open it afterwards.
class PrepareBulkFile : public Trial {
 public:
  explicit PrepareBulkFile(std::string path) : path_(std::move(path)) {}
  void setup() override { values_ = pattern_buffer(); }
  void run() override { zarvo_write_bulk(path_, values_.data()); }

 private:
  std::string path_;
  std::vector<float> values_;
};

}  // namespace

Group bulk_write_group(const std::string& dir) {
  Group g;
  g.name = "W1";
  std::string zv = dir + "/w1.zv", raw = dir + "/w1.raw";
  g.variants = {{"zvvarput", trial_of<ZarvoBulkWrite>(zv)},
                {"pwrite", trial_of<PosixBulkWrite>(raw)}};
  Row row;
  row.label = "bulk write 256 MiB, one call + close";
  // Subject and baselines are indices into g.variants: 0 is zvvarput, 1 is pwrite. Reordering the
  // variants means changing these too.
  row.subject = {0};
  row.baselines = {{1}};
  row.limit = 1.1;
  row.memory_bound = true;
  g.rows = {row};
  g.files = {zv, raw};
  g.round_scale = 2;
  return g;
}

Group bulk_read_group(const std::string& dir) {
  Group g;
  g.name = "W2";
  std::string zv = dir + "/w2.zv";
  g.prepare = trial_of<PrepareBulkFile>(zv);
  // Both variants get the path that prepare writes, so they read identical bytes from one file.
  g.variants = {{"zvvarget", trial_of<ZarvoBulkRead>(zv)}, {"pread", trial_of<PosixBulkRead>(zv)}};
  Row row;
  row.label = "bulk read 256 MiB, one call";
  row.subject = {0};
  row.baselines = {{1}};
  row.limit = 1.1;
  row.memory_bound = true;
  g.rows = {row};
  g.files = {zv};
  g.round_scale = 2;
  return g;
}

}  // namespace bench
