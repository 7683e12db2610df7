// metadata.cpp - W5: create a file with N variables of three attributes
// each; reopen it and inquire every name, type, shape and attribute.
// Reported in time per variable at N = 1,000, 4,000 and 8,000: the cost per
// variable must stay flat (linear growth) and under 10 us.
#include <zarvo.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "io.hpp"
#include "workloads.hpp"

namespace bench {
namespace {

// Builds the W5 group, which times writing a file of many variables and then walking through what
// it defines. metadata_group adds a create variant and an inquire variant for each count; the
// first writes its own file, while the second opens one written beforehand by the group's prepare
// trial. Both sides derive a variable's type from its index, so the reader can check the file
// without a stored list. Rows name variants by their position in g.variants, so the order of the
// pushes and of kCounts matters.
const long kCounts[] = {1000, 4000, 8000};

std::string variable_name(long k) {
  char name[32];
  std::snprintf(name, sizeof name, "var%05ld", k);
  return name;
}

// Cycles through the type codes 1 to 6: k = 5 gives 6 and k = 6 gives 1 again. InquireCatalogue
// calls this with a variable id, which works because variables are defined in the order of k from
// 0.
int variable_type(long k) { return static_cast<int>(1 + k % 6); }

void create_catalogue(const std::string& path, long variables) {
  int id = -1;
  zv_status_check(zv__create(path.c_str(), create_flags(), 0, nullptr, &id), "zv__create");
  zv_check(zvsetfill(id, ZV_NOFILL), "zvsetfill");
  int time = zvdimdef(id, "time", ZV_UNLIMITED);
  int y = zvdimdef(id, "y", 10);
  int x = zvdimdef(id, "x", 20);
  zv_check(time, "zvdimdef");
  zv_check(y, "zvdimdef");
  zv_check(x, "zvdimdef");
  // Indexed by k % 3: 0 gives (time), 1 gives (time, x), 2 gives (y, x). The first shape is passed
  // with ndims 1, so its second entry is a filler and no dimension.
  const int shapes[3][2] = {{time, 0}, {time, x}, {y, x}};
  const float scale = 0.5f;
  const double range[2] = {-1.0, 1.0};
  for (long k = 0; k < variables; ++k) {
    std::string name = variable_name(k);
    int ndims = k % 3 == 0 ? 1 : 2;
    int var = zvvardef(id, name.c_str(), variable_type(k), ndims, shapes[k % 3]);
    zv_check(var, "zvvardef");
    // The length 5 counts the characters of "m s-1" without the terminating zero.
    zv_check(zvattput(id, var, "units", ZV_CHAR, 5, "m s-1"), "zvattput");
    zv_check(zvattput(id, var, "scale_factor", ZV_FLOAT, 1, &scale), "zvattput");
    zv_check(zvattput(id, var, "valid_range", ZV_DOUBLE, 2, range), "zvattput");
  }
  // No values are written after the definitions, so the trial's cost is that of the metadata.
  zv_check(zvendef(id), "zvendef");
  zv_check(zvclose(id), "zvclose");
}

class CreateCatalogue : public Trial {
 public:
  CreateCatalogue(std::string path, long variables)
      : path_(std::move(path)), variables_(variables) {}
  void setup() override { remove_file(path_); }
  void run() override { create_catalogue(path_, variables_); }
  // combo_time divides a trial's seconds by this count, which turns the result into time per
  // variable.
  long operations() const override { return variables_; }

 private:
  std::string path_;
  long variables_;
};

class InquireCatalogue : public Trial {
 public:
  InquireCatalogue(std::string path, long variables)
      : path_(std::move(path)), variables_(variables) {}
  void run() override {
    int id = -1;
    zv_status_check(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), "zv__open");
    int ndims = 0, nvars = 0, ngatts = 0, recdim = -1;
    zv_check(zvinquire(id, &ndims, &nvars, &ngatts, &recdim), "zvinquire");
    if (nvars != variables_) fail("wrong number of variables");
    char name[ZV_MAX_NAME + 1], other[ZV_MAX_NAME + 1];
    std::vector<int> dimids(ZV_MAX_VAR_DIMS);
    // Room for 64 bytes; the largest attribute that create_catalogue writes, valid_range, takes
    // 16.
    double values[8];
    for (int v = 0; v < nvars; ++v) {
      int type = 0, vdims = 0, natts = 0;
      zv_check(zvvarinq(id, v, name, &type, &vdims, dimids.data(), &natts), "zvvarinq");
      // The variable was reached by index; looking its name up again must lead back to the same
      // index, so lookup by name is timed and checked too.
      if (zvvarid(id, name) != v) fail("zvvarid does not find its variable");
      if (type != variable_type(v) || natts != 3) fail("wrong variable");
      for (int d = 0; d < vdims; ++d) {
        long size = 0;
        zv_check(zvdiminq(id, dimids[static_cast<size_t>(d)], other, &size), "zvdiminq");
      }
      for (int a = 0; a < natts; ++a) {
        int atype = 0, count = 0;
        zv_check(zvattname(id, v, a, other), "zvattname");
        zv_check(zvattinq(id, v, other, &atype, &count), "zvattinq");
        // Of the three attributes only the text may have more than two values: units has 5,
        // scale_factor 1 and valid_range 2.
        if (count > 2 && atype != ZV_CHAR) fail("wrong attribute");
        zv_check(zvattget(id, v, other, values), "zvattget");
      }
    }
    zv_check(zvclose(id), "zvclose");
  }
  long operations() const override { return variables_; }

 private:
  std::string path_;
  long variables_;
};

class PrepareCatalogues : public Trial {
 public:
  explicit PrepareCatalogues(std::string dir) : dir_(std::move(dir)) {}
  void run() override {
    // These paths must match the ones metadata_group builds for its inquire variants.
    for (long n : kCounts) create_catalogue(dir_ + "/w5_" + std::to_string(n) + ".zv", n);
  }

 private:
  std::string dir_;
};

}  // namespace

Group metadata_group(const std::string& dir) {
  Group g;
  g.name = "W5";
  g.prepare = trial_of<PrepareCatalogues>(dir);
  std::vector<Row> totals, parts;
  for (long n : kCounts) {
    std::string made = dir + "/w5_create_" + std::to_string(n) + ".zv";
    std::string read = dir + "/w5_" + std::to_string(n) + ".zv";
    // Taken before the pushes, so it is the index of the create variant and create + 1 that of the
    // inquire variant: 0 and 1 for 1,000 variables, 2 and 3 for 4,000, 4 and 5 for 8,000.
    int create = static_cast<int>(g.variants.size());
    g.variants.push_back({"create " + std::to_string(n), trial_of<CreateCatalogue>(made, n)});
    g.variants.push_back({"inquire " + std::to_string(n), trial_of<InquireCatalogue>(read, n)});
    std::string label = std::to_string(n) + " vars x 3 atts";
    Row total;
    total.label = label + ", create+inquire/var";
    // A combo of two variants: their times per variable are added within a round.
    total.subject = {create, create + 1};
    total.limit = 10e-6;
    totals.push_back(total);
    Row c;
    c.label = label + ", create/var";
    c.subject = {create};
    parts.push_back(c);
    Row q;
    q.label = label + ", reopen+inquire/var";
    q.subject = {create + 1};
    parts.push_back(q);
    g.files.push_back(made);
    g.files.push_back(read);
  }
  g.rows = totals;
  g.rows.insert(g.rows.end(), parts.begin(), parts.end());
  Row linear;
  linear.label = "per var, 8000 vs 1000 vars (linear)";
  // Positions 4, 5 and 0, 1 are the pairs for 8,000 and 1,000 variables, so a change to kCounts
  // must be carried over here. Both sides are per variable, so exactly linear growth gives a ratio
  // of 1.0.
  linear.subject = {4, 5};
  linear.baselines = {{0, 1}};
  linear.limit = 1.5;
  g.rows.push_back(linear);
  return g;
}

}  // namespace bench
