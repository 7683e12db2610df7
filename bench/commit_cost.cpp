// commit_cost.cpp - W16: what one commit costs as a chunked record variable
// grows, as a curve over N = 1,000, 10,000 and 100,000 stored chunks.  An
// extent-format file holds one record variable of (records, 16) doubles in
// chunks of one record, so N records are N chunks.  Two commits are timed,
// each on an open file (the open and the close are untimed): one record
// appended and zvsync, and a scalar variable added (zvredef, zvvardef,
// zvendef).  A commit should cost what it changes, so the time at the
// largest N over the time at the smallest stays within 2x, and adding a
// variable stays under 20 ms at every N, as W8 asks beside 4 GiB of data.
#include <zarvo.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "io.hpp"
#include "workloads.hpp"

namespace bench {
namespace {

const long kChunkCounts[] = {1000, 10000, 100000};
constexpr long kRecordLength = 16;  // doubles per record, and per chunk
// Commits per trial: the first one in a fresh process also pays for
// faulting in what later ones reuse, and a single short commit is noisy.
constexpr long kCommitsPerTrial = 5;
// Records per put while the file is built, so that building stays short.
constexpr long kRecordsPerPut = 1024;

std::string chunked_file(const std::string& dir, long chunks) {
  return dir + "/w16_" + std::to_string(chunks) + ".zv";
}

inline double commit_value(long rec, long j) { return static_cast<double>(rec * 32 + j); }

void write_chunked_file(const std::string& path, long records) {
  int id = -1;
  zv_status_check(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), "zv__create");
  int dims[2] = {zvdimdef(id, "time", ZV_UNLIMITED), zvdimdef(id, "x", kRecordLength)};
  zv_check(dims[0], "zvdimdef");
  zv_check(dims[1], "zvdimdef");
  int var = zvvardef(id, "field", ZV_DOUBLE, 2, dims);
  zv_check(var, "zvvardef");
  const long one_record_per_chunk[2] = {1, kRecordLength};
  zv_check(zvvardefchunk(id, var, one_record_per_chunk), "zvvardefchunk");
  zv_check(zvendef(id), "zvendef");
  std::vector<double> block(static_cast<size_t>(kRecordsPerPut * kRecordLength));
  for (long first = 0; first < records; first += kRecordsPerPut) {
    long n = std::min(kRecordsPerPut, records - first);
    for (long r = 0; r < n; ++r)
      for (long j = 0; j < kRecordLength; ++j)
        block[static_cast<size_t>(r * kRecordLength + j)] = commit_value(first + r, j);
    long start[2] = {first, 0}, count[2] = {n, kRecordLength};
    zv_check(zvvarput(id, var, start, count, block.data()), "zvvarput");
  }
  // Durable before the clock starts: a timed zvsync must not also flush
  // the pages the build left dirty.
  zv_check(zvsync(id), "zvsync");
  zv_check(zvclose(id), "zvclose");
}

class PrepareChunkedFiles : public Trial {
 public:
  explicit PrepareChunkedFiles(std::string dir) : dir_(std::move(dir)) {}
  void run() override {
    for (long n : kChunkCounts) write_chunked_file(chunked_file(dir_, n), n);
  }

 private:
  std::string dir_;
};

// A writer open on the file before the clock starts, closed after it stops.
class CommitTrial : public Trial {
 public:
  explicit CommitTrial(std::string path) : path_(std::move(path)) {}
  void setup() override {
    zv_status_check(zv__open(path_.c_str(), ZV_WRITE, nullptr, &id_), "zv__open");
    int ndims = 0, ngatts = 0, recdim = -1;
    zv_check(zvinquire(id_, &ndims, &vars_before_, &ngatts, &recdim), "zvinquire");
    zv_check(zvdiminq(id_, recdim, nullptr, &records_before_), "zvdiminq");
  }
  long operations() const override { return kCommitsPerTrial; }

 protected:
  std::string path_;
  int id_ = -1;
  int vars_before_ = 0;
  long records_before_ = 0;
};

class AppendAndSync : public CommitTrial {
 public:
  using CommitTrial::CommitTrial;
  void setup() override {
    CommitTrial::setup();
    record_.resize(kRecordLength);
  }
  void run() override {
    for (long k = 0; k < kCommitsPerTrial; ++k) {
      const long rec = records_before_ + k;
      for (long j = 0; j < kRecordLength; ++j)
        record_[static_cast<size_t>(j)] = commit_value(rec, j);
      long start[2] = {rec, 0}, count[2] = {1, kRecordLength};
      zv_check(zvvarput(id_, 0, start, count, record_.data()), "zvvarput");
      zv_check(zvsync(id_), "zvsync");
    }
  }
  void check() override {
    zv_check(zvclose(id_), "zvclose");
    int id = -1;
    zv_status_check(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), "zv__open");
    long records = 0;
    zv_check(zvdiminq(id, 0, nullptr, &records), "zvdiminq");
    if (records != records_before_ + kCommitsPerTrial) fail("the appended records are missing");
    const long last = records - 1;
    long start[2] = {last, 0}, count[2] = {1, kRecordLength};
    zv_check(zvvarget(id, 0, start, count, record_.data()), "zvvarget");
    if (record_[kRecordLength - 1] != commit_value(last, kRecordLength - 1))
      fail("the last appended record reads wrong");
    zv_check(zvclose(id), "zvclose");
  }

 private:
  std::vector<double> record_;
};

class AddScalar : public CommitTrial {
 public:
  using CommitTrial::CommitTrial;
  void run() override {
    for (long k = 0; k < kCommitsPerTrial; ++k) {
      std::string name = "added" + std::to_string(vars_before_ + k);
      zv_check(zvredef(id_), "zvredef");
      zv_check(zvvardef(id_, name.c_str(), ZV_INT, 0, nullptr), "zvvardef");
      zv_check(zvendef(id_), "zvendef");
    }
  }
  void check() override {
    int ndims = 0, nvars = 0, ngatts = 0, recdim = -1;
    zv_check(zvinquire(id_, &ndims, &nvars, &ngatts, &recdim), "zvinquire");
    if (nvars != vars_before_ + kCommitsPerTrial) fail("the added variables are missing");
    zv_check(zvclose(id_), "zvclose");
  }
};

std::string thousands(long n) {
  std::string digits = std::to_string(n), text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace

Group commit_cost_group(const std::string& dir) {
  Group g;
  g.name = "W16";
  g.prepare = trial_of<PrepareChunkedFiles>(dir);
  std::vector<Row> appends, scalars;
  for (long n : kChunkCounts) {
    const std::string path = chunked_file(dir, n), tag = thousands(n);
    const int append = static_cast<int>(g.variants.size());
    g.variants.push_back({"append+sync " + tag, trial_of<AppendAndSync>(path)});
    g.variants.push_back({"add scalar " + tag, trial_of<AddScalar>(path)});
    Row a;
    a.label = "append 1 record + zvsync, " + tag + " chunks";
    a.subject = {append};
    appends.push_back(a);
    Row s;
    s.label = "add a scalar variable, " + tag + " chunks";
    s.subject = {append + 1};
    s.limit = 20e-3;
    scalars.push_back(s);
    g.files.push_back(path);
  }
  g.rows = appends;
  g.rows.insert(g.rows.end(), scalars.begin(), scalars.end());
  // Per-round ratios of the largest N to the smallest: the last pair of
  // variants over the first.
  const int largest = static_cast<int>(g.variants.size()) - 2;
  const std::string span =
      thousands(kChunkCounts[std::size(kChunkCounts) - 1]) + " vs " + thousands(kChunkCounts[0]);
  Row append_growth;
  append_growth.label = "append + zvsync, " + span + " chunks";
  append_growth.subject = {largest};
  append_growth.baselines = {{0}};
  append_growth.limit = 2.0;
  Row scalar_growth;
  scalar_growth.label = "add a scalar, " + span + " chunks";
  scalar_growth.subject = {largest + 1};
  scalar_growth.baselines = {{1}};
  scalar_growth.limit = 2.0;
  g.rows.push_back(append_growth);
  g.rows.push_back(scalar_growth);
  return g;
}

}  // namespace bench
