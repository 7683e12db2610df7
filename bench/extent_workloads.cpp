// extent_workloads.cpp - the extent format's two promises about cost.
// W8: add one record variable to a file holding a 4 GiB variable (open,
// redefine, define, end, close): in the extent format under 20 ms,
// beside the classic large format, which rewrites the file.  W9: define a
// 64 GiB variable and close: under 10 ms and under 1 MiB of disk, as values
// never written are not stored.
#include <sys/stat.h>
#include <zarvo.h>

#include <string>
#include <vector>

#include "io.hpp"
#include "workloads.hpp"

namespace bench {
namespace {

// The 4 GiB variable is a record variable (1024 records of 4 MiB), so that
// adding a record variable changes the classic record layout and makes the
// large format rewrite the whole file; the extent format moves nothing.
constexpr long kRecordValues = 1L << 20;  // floats per record
constexpr long kRecords = 1024;
constexpr long kRecordsPerPut = 4;

void write_big_file(const std::string& path, int flags) {
  int id = -1;
  zv_status_check(zv__create(path.c_str(), flags, 0, nullptr, &id), "zv__create");
  zv_check(zvsetfill(id, ZV_NOFILL), "zvsetfill");
  int dims[2] = {zvdimdef(id, "time", ZV_UNLIMITED), zvdimdef(id, "n", kRecordValues)};
  zv_check(zvvardef(id, "big", ZV_FLOAT, 2, dims), "zvvardef");
  zv_check(zvendef(id), "zvendef");
  std::vector<float> values(static_cast<size_t>(kRecordValues * kRecordsPerPut));
  for (long r = 0; r < kRecords; r += kRecordsPerPut) {
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = bulk_value(r * kRecordValues + static_cast<long>(i));
    long start[2] = {r, 0}, count[2] = {kRecordsPerPut, kRecordValues};
    zv_check(zvvarput(id, 0, start, count, values.data()), "zvvarput");
  }
  zv_check(zvclose(id), "zvclose");
}

class PrepareBigFiles : public Trial {
 public:
  explicit PrepareBigFiles(std::string dir) : dir_(std::move(dir)) {}
  void run() override {
    write_big_file(dir_ + "/w8_extent.zv", ZV_EXTENT);
    write_big_file(dir_ + "/w8_large.zv", ZV_LARGE);
  }

 private:
  std::string dir_;
};

class AddVariable : public Trial {
 public:
  explicit AddVariable(std::string path) : path_(std::move(path)) {}
  void run() override {
    int id = -1;
    zv_status_check(zv__open(path_.c_str(), ZV_WRITE, nullptr, &id), "zv__open");
    int ndims = 0, nvars = 0, ngatts = 0, recdim = -1;
    zv_check(zvinquire(id, &ndims, &nvars, &ngatts, &recdim), "zvinquire");
    zv_check(zvredef(id), "zvredef");
    std::string name = "added" + std::to_string(nvars);
    int time = 0;
    zv_check(zvvardef(id, name.c_str(), ZV_DOUBLE, 1, &time), "zvvardef");
    zv_check(zvendef(id), "zvendef");
    zv_check(zvclose(id), "zvclose");
  }

 private:
  std::string path_;
};

class DefineHugeVariable : public Trial {
 public:
  explicit DefineHugeVariable(std::string path) : path_(std::move(path)) {}
  void setup() override { remove_file(path_); }
  void run() override {
    int id = -1;
    zv_status_check(zv__create(path_.c_str(), ZV_EXTENT, 0, nullptr, &id), "zv__create");
    int n = zvdimdef(id, "n", 8L << 30);
    zv_check(zvvardef(id, "huge", ZV_DOUBLE, 1, &n), "zvvardef");
    zv_check(zvclose(id), "zvclose");
  }
  void check() override {
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) fail("the file is missing");
    if (st.st_size >= (1L << 20) || st.st_blocks * 512L >= (1L << 20))
      fail("a 64 GiB variable never written took 1 MiB or more");
  }

 private:
  std::string path_;
};

}  // namespace

Group extent_redefine_group(const std::string& dir) {
  Group g;
  g.name = "W8";
  g.prepare = trial_of<PrepareBigFiles>(dir);
  g.variants.push_back({"extent: add a variable", trial_of<AddVariable>(dir + "/w8_extent.zv")});
  g.variants.push_back({"large: add a variable", trial_of<AddVariable>(dir + "/w8_large.zv")});
  Row extent;
  extent.label = "add a variable beside 4 GiB, extent format";
  extent.subject = {0};
  extent.limit = 20e-3;
  Row large;
  large.label = "add a variable beside 4 GiB, large format (rewrites the file)";
  large.subject = {1};
  g.rows = {extent, large};
  g.files = {dir + "/w8_extent.zv", dir + "/w8_large.zv"};
  return g;
}

Group extent_lazy_fill_group(const std::string& dir) {
  Group g;
  g.name = "W9";
  g.variants.push_back({"define 64 GiB, close", trial_of<DefineHugeVariable>(dir + "/w9.zv")});
  Row row;
  row.label = "define a 64 GiB variable and close, extent format (< 1 MiB on disk)";
  row.subject = {0};
  row.limit = 10e-3;
  g.rows = {row};
  g.files = {dir + "/w9.zv"};
  return g;
}

}  // namespace bench
