// interface.cpp - W7: the cost of asking.  ZvVar::num_vals(), edges() and
// get_dim(i) on a 3-D variable, in calls per second, and beside them the
// core inquiries that those members are made of, each of which must stay
// under 50 ns.  The file is opened untimed; only the loop of calls is timed.
#include <zarvo.h>

#include <cstdint>
#include <memory>
#include <zarvo.hpp>

#include "io.hpp"
#include "workloads.hpp"

namespace bench {
namespace {

// Each count is both a loop bound and what operations() returns in the trial that uses it; the two
// must stay equal, or the time per call comes out wrong.
constexpr long kCoreCalls = 2000000;
constexpr long kObjectCalls = 500000;
// The edges of the variable, 10 x 20 x 30 = 6000 values; ask_num_vals and ask_edges compare their
// answers with this product.
constexpr long kRecordsWritten = 10, kRows = 20, kCols = 30;
// What an inquiry adds to the sum when it fails: enough to turn it negative.
constexpr long kFailed = -(1L << 40);

// Builds the one file that all the trials below open. They rely on its layout: variable 0 is
// "field" with three dimensions, one of them named "y", and it carries a "units" attribute.
class PrepareFieldFile : public Trial {
 public:
  explicit PrepareFieldFile(std::string path) : path_(std::move(path)) {}
  void run() override {
    int id = -1;
    zv_status_check(zv__create(path_.c_str(), create_flags(), 0, nullptr, &id), "zv__create");
    int dims[3] = {zvdimdef(id, "time", ZV_UNLIMITED), zvdimdef(id, "y", kRows),
                   zvdimdef(id, "x", kCols)};
    for (int d : dims) zv_check(d, "zvdimdef");
    int var = zvvardef(id, "field", ZV_FLOAT, 3, dims);
    zv_check(var, "zvvardef");
    zv_check(zvattput(id, var, "units", ZV_CHAR, 1, "K"), "zvattput");
    zv_check(zvendef(id), "zvendef");
    std::vector<float> values(kRecordsWritten * kRows * kCols, 1.f);
    long start[3] = {0, 0, 0}, count[3] = {kRecordsWritten, kRows, kCols};
    zv_check(zvvarput(id, var, start, count, values.data()), "zvvarput");
    zv_check(zvclose(id), "zvclose");
  }

 private:
  std::string path_;
};

// One core inquiry, called kCoreCalls times on the open file.
template <long (*Ask)(int id, long i)>
class CoreInquiry : public Trial {
 public:
  // Ask is a template argument rather than a stored pointer, so the loop in run() calls a function
  // known at compile time and adds no indirect call to the few nanoseconds being measured.
  explicit CoreInquiry(std::string path) : path_(std::move(path)) {}
  void setup() override {
    zv_status_check(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id_), "zv__open");
  }
  void run() override {
    for (long i = 0; i < kCoreCalls; ++i) sum_ += Ask(id_, i);
  }
  void check() override {
    // One failure is enough to show. The largest honest sum is about 2,000,000 x 20 = 40 million,
    // from ask_diminq, while kFailed takes away 2^40, about 1.1 trillion. Even if every call
    // failed, the sum would be near -2.2e18, which still fits a 64-bit long.
    if (sum_ < 0) fail("an inquiry failed");
    zv_check(zvclose(id_), "zvclose");
  }
  long operations() const override { return kCoreCalls; }

 private:
  std::string path_;
  int id_ = -1;
  long sum_ = 0;
};

long ask_varinq(int id, long) {
  // The buffers are static so that no call sets up large arrays on the stack; their contents are
  // overwritten by each call and not read.
  static char name[ZV_MAX_NAME + 1];
  static int dimids[ZV_MAX_VAR_DIMS];
  int type = 0, ndims = 0, natts = 0;
  if (zvvarinq(id, 0, name, &type, &ndims, dimids, &natts) < 0) return kFailed;
  return ndims;
}
long ask_diminq(int id, long i) {
  static char name[ZV_MAX_NAME + 1];
  long size = 0;
  // i % 3 walks through the three dimensions in turn, so calls 0, 1 and 2 add 10, 20 and 30 to the
  // sum.
  if (zvdiminq(id, static_cast<int>(i % 3), name, &size) < 0) return kFailed;
  return size;
}
long ask_inquire(int id, long) {
  int ndims = 0, nvars = 0, ngatts = 0, recdim = 0;
  if (zvinquire(id, &ndims, &nvars, &ngatts, &recdim) < 0) return kFailed;
  return ndims;
}
// An id of 0 is a valid answer, so success counts as 1 instead of adding the id itself.
long ask_varid(int id, long) { return zvvarid(id, "field") < 0 ? kFailed : 1; }
long ask_dimid(int id, long) { return zvdimid(id, "y") < 0 ? kFailed : 1; }
long ask_attinq(int id, long) {
  int type = 0, count = 0;
  return zvattinq(id, 0, "units", &type, &count) < 0 ? kFailed : count;
}

// One member of the object interface, called kObjectCalls times.
template <long (*Ask)(ZvVar* var, long i)>
class ObjectInquiry : public Trial {
 public:
  explicit ObjectInquiry(std::string path) : path_(std::move(path)) {}
  void setup() override {
    // The handle comes from file_, so the file has to stay open for the whole timed loop; check()
    // closes it only afterwards.
    file_.reset(new ZvFile(path_.c_str()));
    if (!file_->is_valid()) fail("ZvFile open failed");
    var_ = file_->get_var(0);
    if (!var_) fail("no variable 0");
  }
  void run() override {
    for (long i = 0; i < kObjectCalls; ++i) sum_ += Ask(var_, i);
  }
  void check() override {
    // A good call adds exactly 1, so a clean run ends at 500,000, and a single kFailed pulls the
    // sum far below zero.
    if (sum_ <= 0) fail("an inquiry failed");
    file_.reset();
  }
  long operations() const override { return kObjectCalls; }

 private:
  std::string path_;
  std::unique_ptr<ZvFile> file_;
  ZvVar* var_ = nullptr;
  long sum_ = 0;
};

long ask_num_vals(ZvVar* var, long) {
  long n = var->num_vals();
  return n == kRecordsWritten * kRows * kCols ? 1 : kFailed;
}
long ask_edges(ZvVar* var, long) {
  // The caller owns the array that edges() returns, so the delete[] is part of the price being
  // timed.
  long* edges = var->edges();
  if (!edges) return kFailed;
  long n = edges[0] * edges[1] * edges[2];
  delete[] edges;
  return n == kRecordsWritten * kRows * kCols ? 1 : kFailed;
}
long ask_get_dim(ZvVar* var, long i) { return var->get_dim(static_cast<int>(i % 3)) ? 1 : kFailed; }

}  // namespace

Group interface_group(const std::string& dir) {
  Group g;
  g.name = "W7";
  std::string path = dir + "/w7.zv";
  g.prepare = trial_of<PrepareFieldFile>(path);
  g.variants = {
      {"ZvVar::num_vals", trial_of<ObjectInquiry<ask_num_vals>>(path)},
      {"ZvVar::edges", trial_of<ObjectInquiry<ask_edges>>(path)},
      {"ZvVar::get_dim", trial_of<ObjectInquiry<ask_get_dim>>(path)},
      {"zvvarinq", trial_of<CoreInquiry<ask_varinq>>(path)},
      {"zvdiminq", trial_of<CoreInquiry<ask_diminq>>(path)},
      {"zvinquire", trial_of<CoreInquiry<ask_inquire>>(path)},
      {"zvvarid", trial_of<CoreInquiry<ask_varid>>(path)},
      {"zvdimid", trial_of<CoreInquiry<ask_dimid>>(path)},
      {"zvattinq", trial_of<CoreInquiry<ask_attinq>>(path)},
  };
  // Matched to g.variants by position: a variant added above needs its label at the same index
  // here.
  const char* labels[] = {"ZvVar::num_vals() on 3-D",
                          "ZvVar::edges() on 3-D",
                          "ZvVar::get_dim(i) on 3-D",
                          "core zvvarinq",
                          "core zvdiminq",
                          "core zvinquire",
                          "core zvvarid",
                          "core zvdimid",
                          "core zvattinq"};
  for (int v = 0; v < static_cast<int>(g.variants.size()); ++v) {
    Row row;
    row.label = labels[v];
    row.subject = {v};
    row.show_rate = true;
    // Indexes 0 to 2 are the ZvVar members; from 3 on they are core inquiries, held to 50e-9
    // seconds a call. Moving or inserting a member means changing the 3 as well.
    row.limit = v >= 3 ? 50e-9 : 0;
    g.rows.push_back(row);
  }
  g.files = {path};
  return g;
}

}  // namespace bench
