// record_append.cpp - W3: 200,000 records of 256 floats appended one call
// per record, then close, against fwrite of the same records.  The caller
// changes one value per record, alike in every variant.  Each trial removes
// its file once checked, so that no trial runs beside another's dirty pages.
#include <zarvo.h>

#include <cstdio>
#include <vector>

#include "io.hpp"
#include "records.hpp"
#include "workloads.hpp"

namespace bench {
namespace {

class ZarvoRecordAppend : public AppendTrial {
 public:
  using AppendTrial::AppendTrial;
  void run() override {
    int var = -1;
    int id = create_record_file(path_, &var);
    long start[2] = {0, 0}, count[2] = {1, kRecordLength};
    for (long rec = 0; rec < kRecords; ++rec) {
      stamp_appended_record(record_.data(), rec);
      start[0] = rec;
      zv_check(zvvarput(id, var, start, count, record_.data()), "zvvarput");
    }
    zv_check(zvclose(id), "zvclose");
  }
};

class StdioRecordAppend : public AppendTrial {
 public:
  using AppendTrial::AppendTrial;
  void run() override {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) fail("fopen " + path_);
    for (long rec = 0; rec < kRecords; ++rec) {
      stamp_appended_record(record_.data(), rec);
      if (std::fwrite(record_.data(), sizeof(float), kRecordLength, f) !=
          static_cast<size_t>(kRecordLength))
        fail("fwrite");
    }
    if (std::fclose(f) != 0) fail("fclose");
  }
  void check() override {
    if (file_size(path_) != kRecords * kRecordLength * static_cast<off_t>(sizeof(float)))
      fail("file of the wrong size");
    remove_file(path_);
  }
};

}  // namespace

Group record_append_group(const std::string& dir) {
  Group g;
  g.name = "W3";
  std::string zv = dir + "/w3.zv", cxx = dir + "/w3_cxx.zv", raw = dir + "/w3.raw";
  g.variants = {{"zvvarput", trial_of<ZarvoRecordAppend>(zv)},
                {"put_rec", object_record_append(cxx)},
                {"fwrite", trial_of<StdioRecordAppend>(raw)}};
  Row c_row;
  c_row.label = "append 200k x 1 KiB records, zvvarput";
  c_row.subject = {0};
  c_row.baselines = {{2}};
  c_row.limit = 1.25;
  c_row.memory_bound = true;
  Row cxx_row = c_row;
  cxx_row.label = "append 200k x 1 KiB records, ZvVar::put_rec";
  cxx_row.subject = {1};
  cxx_row.limit = 2.0;
  g.rows = {c_row, cxx_row};
  g.files = {zv, cxx, raw};
  return g;
}

}  // namespace bench
