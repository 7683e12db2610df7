// small_slabs.cpp - W6: 100,000 random 4x4 reads from a 2048x2048 double
// variable, against four preads of 32 bytes per slab.  Both variants visit
// the same corners, drawn from one fixed seed.
#include <fcntl.h>
#include <unistd.h>
#include <zarvo.h>

#include <vector>

#include "io.hpp"
#include "workloads.hpp"

namespace bench {
namespace {

// Compares reading small blocks out of a large grid through the library with reading the same
// bytes by plain preads. PrepareGridFile writes the grid once, and both variants then open that
// file. SlabTrial::setup draws the corners and finds where the grid starts in the file, run adds
// up the values it reads, and check compares that sum with one computed from grid_value. Setup
// must therefore come before run, and run before check.
constexpr long kSide = 2048;
constexpr long kSlab = 4;
constexpr long kSlabs = 100000;
// 2048 * 2048 * 8 = 33,554,432 bytes, or 32 MiB.
constexpr size_t kGridBytes = static_cast<size_t>(kSide * kSide) * sizeof(double);

class PrepareGridFile : public Trial {
 public:
  explicit PrepareGridFile(std::string path) : path_(std::move(path)) {}
  void run() override {
    std::vector<double> grid(static_cast<size_t>(kSide * kSide));
    // Row-major order, the layout that PreadSlabs assumes when it computes offsets.
    for (long r = 0; r < kSide; ++r)
      for (long c = 0; c < kSide; ++c) grid[static_cast<size_t>(r * kSide + c)] = grid_value(r, c);
    int id = -1;
    zv_status_check(zv__create(path_.c_str(), create_flags(), 0, nullptr, &id), "zv__create");
    zv_check(zvsetfill(id, ZV_NOFILL), "zvsetfill");
    int dims[2] = {zvdimdef(id, "row", kSide), zvdimdef(id, "col", kSide)};
    zv_check(dims[0], "zvdimdef");
    zv_check(dims[1], "zvdimdef");
    int var = zvvardef(id, "grid", ZV_DOUBLE, 2, dims);
    zv_check(var, "zvvardef");
    zv_check(zvendef(id), "zvendef");
    long start[2] = {0, 0}, count[2] = {kSide, kSide};
    zv_check(zvvarput(id, var, start, count, grid.data()), "zvvarput");
    zv_check(zvclose(id), "zvclose");
  }

 private:
  std::string path_;
};

class SlabTrial : public Trial {
 public:
  explicit SlabTrial(std::string path) : path_(std::move(path)) {}
  void setup() override {
    Xorshift random;
    corners_.resize(static_cast<size_t>(2 * kSlabs));
    // The remainder by 2045 gives corners from 0 to 2044, so a slab's last row or column is at
    // most 2044 + 3 = 2047, still inside the grid.
    for (long& c : corners_) c = static_cast<long>(random.next() % (kSide - kSlab + 1));
    // The first four values of row 0, which are the ones the grid's data begins with.
    const double head[4] = {grid_value(0, 0), grid_value(0, 1), grid_value(0, 2), grid_value(0, 3)};
    grid_offset_ = variable_offset(path_, static_cast<off_t>(kGridBytes), head, sizeof head);
  }
  void check() override {
    // Adds in the same order as add() does, slab by slab and row by row, so that rounding is alike
    // and the sums can be compared exactly. Changing the order on one side could break the
    // equality.
    double expected = 0;
    for (long s = 0; s < kSlabs; ++s)
      for (long a = 0; a < kSlab; ++a)
        for (long b = 0; b < kSlab; ++b) expected += grid_value(corner(s, 0) + a, corner(s, 1) + b);
    if (sum_ != expected) fail("slabs read back wrong");
  }

 protected:
  // Corners lie in pairs, row then column: slab 3 has its row at index 6 and its column at index
  // 7.
  long corner(long slab, int axis) const { return corners_[static_cast<size_t>(2 * slab + axis)]; }
  void add(const double* slab) {
    for (long k = 0; k < kSlab * kSlab; ++k) sum_ += slab[k];
  }

  std::string path_;
  std::vector<long> corners_;
  off_t grid_offset_ = 0;
  // Starts at zero with the object and is not reset by setup, so a second run on the same object
  // would add to the first sum.
  double sum_ = 0;
};

class ZarvoSlabs : public SlabTrial {
 public:
  using SlabTrial::SlabTrial;
  void run() override {
    int id = -1;
    zv_status_check(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), "zv__open");
    int var = zvvarid(id, "grid");
    zv_check(var, "zvvarid");
    double slab[kSlab * kSlab];
    long count[2] = {kSlab, kSlab};
    for (long s = 0; s < kSlabs; ++s) {
      long start[2] = {corner(s, 0), corner(s, 1)};
      zv_check(zvvarget(id, var, start, count, slab), "zvvarget");
      add(slab);
    }
    zv_check(zvclose(id), "zvclose");
  }
};

class PreadSlabs : public SlabTrial {
 public:
  using SlabTrial::SlabTrial;
  void run() override {
    int fd = open_or_fail(path_, O_RDONLY);
    double slab[kSlab * kSlab];
    for (long s = 0; s < kSlabs; ++s) {
      for (long a = 0; a < kSlab; ++a) {
        // Byte position of row a of the slab. For corner (10, 20) and a = 1 it is (11 * 2048 + 20)
        // * 8 = 180,384 bytes past grid_offset_.
        off_t at = grid_offset_ +
                   static_cast<off_t>(((corner(s, 0) + a) * kSide + corner(s, 1)) * sizeof(double));
        // One row of the slab is contiguous in the file, but the next lies a whole grid row
        // further on, hence one read per row.
        read_fully(fd, slab + a * kSlab, kSlab * sizeof(double), at);
      }
      add(slab);
    }
    close_or_fail(fd);
  }
};

}  // namespace

Group small_slab_group(const std::string& dir) {
  Group g;
  g.name = "W6";
  std::string zv = dir + "/w6.zv";
  g.prepare = trial_of<PrepareGridFile>(zv);
  g.variants = {{"zvvarget", trial_of<ZarvoSlabs>(zv)}, {"4 preads", trial_of<PreadSlabs>(zv)}};
  Row row;
  row.label = "100k random 4x4 double slabs";
  row.subject = {0};
  row.baselines = {{1}};
  // The median ratio may not exceed 1.0, so zvvarget must be at least as fast as the four preads.
  row.limit = 1.0;
  g.rows = {row};
  g.files = {zv};
  return g;
}

}  // namespace bench
