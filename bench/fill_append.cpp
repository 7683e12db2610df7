// fill_append.cpp - W13: the price of fill mode when appending records one
// call per record, as a curve over the number of fixed variables beside the
// record variable (K = 0, 1,000, 8,000), and with ten record variables
// written in turn.  Each row compares fill on against fill off in the same
// round.  The file is created and ended before the clock starts (the fixed
// variables' fill values are written at endef, once); the clock covers the
// appends and the close.
#include <zarvo.h>

#include <string>
#include <vector>

#include "io.hpp"
#include "workloads.hpp"

namespace bench {
namespace {

constexpr long kAppended = 100000;
constexpr long kSliceLength = 8;  // floats per record variable per record

class FillAppend : public Trial {
 public:
  FillAppend(std::string path, int fixed_vars, int record_vars, bool fill)
      : path_(std::move(path)), fixed_(fixed_vars), record_vars_(record_vars), fill_(fill) {}

  void setup() override {
    remove_file(path_);
    zv_status_check(zv__create(path_.c_str(), create_flags(), 0, nullptr, &id_), "zv__create");
    zv_check(zvsetfill(id_, fill_ ? ZV_FILL : ZV_NOFILL), "zvsetfill");
    int dims[2] = {zvdimdef(id_, "time", ZV_UNLIMITED), zvdimdef(id_, "x", kSliceLength)};
    zv_check(dims[0], "zvdimdef");
    zv_check(dims[1], "zvdimdef");
    for (int v = 0; v < record_vars_; ++v)
      zv_check(zvvardef(id_, ("rec" + std::to_string(v)).c_str(), ZV_FLOAT, 2, dims), "zvvardef");
    for (int v = 0; v < fixed_; ++v)
      zv_check(zvvardef(id_, ("fixed" + std::to_string(v)).c_str(), ZV_INT, 1, dims + 1),
               "zvvardef");
    zv_check(zvendef(id_), "zvendef");
    slice_.assign(kSliceLength, 1.5f);
  }

  void run() override {
    long start[2] = {0, 0}, count[2] = {1, kSliceLength};
    for (long rec = 0; rec < kAppended; ++rec) {
      start[0] = rec;
      slice_[0] = static_cast<float>(rec);
      for (int v = 0; v < record_vars_; ++v)
        zv_check(zvvarput(id_, v, start, count, slice_.data()), "zvvarput");
    }
    zv_check(zvclose(id_), "zvclose");
  }

  void check() override {
    int id = -1;
    zv_status_check(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), "zv__open");
    long records = 0;
    zv_check(zvdiminq(id, 0, nullptr, &records), "zvdiminq");
    if (records != kAppended) fail("file holds " + std::to_string(records) + " records");
    std::vector<float> got(kSliceLength);
    long start[2] = {kAppended - 1, 0}, count[2] = {1, kSliceLength};
    zv_check(zvvarget(id, record_vars_ - 1, start, count, got.data()), "zvvarget");
    if (got[0] != static_cast<float>(kAppended - 1) || got[1] != 1.5f) fail("last record wrong");
    zv_check(zvclose(id), "zvclose");
    remove_file(path_);
  }

  long operations() const override { return kAppended; }

 private:
  std::string path_;
  int fixed_;
  int record_vars_;
  bool fill_;
  int id_ = -1;
  std::vector<float> slice_;
};

}  // namespace

Group fill_append_group(const std::string& dir) {
  Group g;
  g.name = "W13";
  struct Case {
    const char* label;
    int fixed;
    int record_vars;
  };
  const Case cases[] = {{"100k appends, K=0 fixed", 0, 1},
                        {"100k appends, K=1000 fixed", 1000, 1},
                        {"100k appends, K=8000 fixed", 8000, 1},
                        {"100k appends, 10 record vars", 0, 10}};
  std::string on = dir + "/w8_fill.zv", off = dir + "/w8_nofill.zv";
  for (const Case& c : cases) {
    int first = static_cast<int>(g.variants.size());
    std::string tag = std::to_string(c.fixed) + "/" + std::to_string(c.record_vars);
    g.variants.push_back({"fill " + tag, trial_of<FillAppend>(on, c.fixed, c.record_vars, true)});
    g.variants.push_back(
        {"nofill " + tag, trial_of<FillAppend>(off, c.fixed, c.record_vars, false)});
    Row row;
    row.label = std::string(c.label) + ", fill on/off";
    row.subject = {first};
    row.baselines = {{first + 1}};
    row.limit = 1.1;
    g.rows.push_back(row);
  }
  g.files = {on, off};
  return g;
}

}  // namespace bench
