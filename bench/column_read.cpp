// column_read.cpp - W14: one column of an N x N double variable, N = 1024 ..
// 8192, in one zvvarget, against the faster of two plain strategies: one
// pread per row (a system call per value) and covering reads (the whole
// region read in pieces of 1 MiB, the values picked out).  Which one wins
// depends on the machine's cost of a system call against its cost per byte
// copied; the row asks zarvo to be near the better one at every size.
#include <fcntl.h>
#include <unistd.h>
#include <zarvo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io.hpp"
#include "workloads.hpp"

namespace bench {
namespace {

constexpr size_t kCoveringPiece = size_t{1} << 20;

inline double column_value(long row, long col) { return static_cast<double>(row * 3 + col); }

class PrepareSquare : public Trial {
 public:
  PrepareSquare(std::string path, long side) : path_(std::move(path)), side_(side) {}
  void run() override {
    int id = -1;
    // Always the compact format: the baselines read the variable's bytes where
    // the contiguous layout puts them, at the end of the file.
    zv_status_check(zv__create(path_.c_str(), ZV_CLOBBER, 0, nullptr, &id), "zv__create");
    zv_check(zvsetfill(id, ZV_NOFILL), "zvsetfill");
    int dims[2] = {zvdimdef(id, "row", side_), zvdimdef(id, "col", side_)};
    zv_check(dims[0], "zvdimdef");
    zv_check(dims[1], "zvdimdef");
    int var = zvvardef(id, "square", ZV_DOUBLE, 2, dims);
    zv_check(var, "zvvardef");
    zv_check(zvendef(id), "zvendef");
    const long rows = std::max(1L, (long{1} << 20) / side_);
    std::vector<double> block(static_cast<size_t>(rows * side_));
    for (long first = 0; first < side_; first += rows) {
      long n = std::min(rows, side_ - first);
      for (long r = 0; r < n; ++r)
        for (long c = 0; c < side_; ++c)
          block[static_cast<size_t>(r * side_ + c)] = column_value(first + r, c);
      long start[2] = {first, 0}, count[2] = {n, side_};
      zv_check(zvvarput(id, var, start, count, block.data()), "zvvarput");
    }
    zv_check(zvclose(id), "zvclose");
  }

 private:
  std::string path_;
  long side_;
};

class ColumnTrial : public Trial {
 public:
  ColumnTrial(std::string path, long side) : path_(std::move(path)), side_(side) {}
  void setup() override {
    column_.assign(static_cast<size_t>(side_), 0.0);
    const off_t bytes = static_cast<off_t>(side_ * side_) * static_cast<off_t>(sizeof(double));
    // The variable is the file's only data: it ends the file.
    first_ = file_size(path_) - bytes;
    if (first_ < 0) fail("file shorter than its variable");
  }
  void check() override {
    for (long r = 0; r < side_; ++r)
      if (column_[static_cast<size_t>(r)] != column_value(r, col()))
        fail("row " + std::to_string(r) + " reads back wrong");
  }

 protected:
  long col() const { return side_ / 2; }
  off_t at(long row) const {
    return first_ + static_cast<off_t>((row * side_ + col()) * static_cast<long>(sizeof(double)));
  }
  std::string path_;
  long side_;
  std::vector<double> column_;
  off_t first_ = 0;
};

class ZarvoColumn : public ColumnTrial {
 public:
  using ColumnTrial::ColumnTrial;
  void run() override {
    int id = -1;
    zv_status_check(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), "zv__open");
    long start[2] = {0, col()}, count[2] = {side_, 1};
    zv_check(zvvarget(id, 0, start, count, column_.data()), "zvvarget");
    zv_check(zvclose(id), "zvclose");
  }
};

class PreadPerRow : public ColumnTrial {
 public:
  using ColumnTrial::ColumnTrial;
  void run() override {
    int fd = open_or_fail(path_, O_RDONLY);
    for (long r = 0; r < side_; ++r)
      read_fully(fd, &column_[static_cast<size_t>(r)], sizeof(double), at(r));
    close_or_fail(fd);
  }
};

class CoveringReads : public ColumnTrial {
 public:
  using ColumnTrial::ColumnTrial;
  void setup() override {
    ColumnTrial::setup();
    piece_.assign(kCoveringPiece, 0);
  }
  void run() override {
    int fd = open_or_fail(path_, O_RDONLY);
    const off_t row_bytes = static_cast<off_t>(side_) * static_cast<off_t>(sizeof(double));
    // Whole rows per piece, so that no value straddles two pieces.
    const long rows = std::max<long>(1, static_cast<long>(kCoveringPiece / row_bytes));
    for (long first = 0; first < side_; first += rows) {
      long n = std::min(rows, side_ - first);
      size_t bytes = static_cast<size_t>((n - 1) * row_bytes) + sizeof(double);
      read_fully(fd, piece_.data(), bytes, at(first));
      for (long r = 0; r < n; ++r)
        column_[static_cast<size_t>(first + r)] =
            *reinterpret_cast<const double*>(piece_.data() + r * row_bytes);
    }
    close_or_fail(fd);
  }

 private:
  std::vector<unsigned char> piece_;
};

}  // namespace

Group column_group(const std::string& dir) {
  Group g;
  g.name = "W14";
  const long sides[] = {1024, 2048, 4096, 8192};
  std::vector<TrialMaker> prepares;
  for (long side : sides) {
    std::string path = dir + "/w9_" + std::to_string(side) + ".zv";
    std::string tag = std::to_string(side);
    int first = static_cast<int>(g.variants.size());
    prepares.push_back(trial_of<PrepareSquare>(path, side));
    g.variants.push_back({"zvvarget " + tag, trial_of<ZarvoColumn>(path, side)});
    g.variants.push_back({"pread per row " + tag, trial_of<PreadPerRow>(path, side)});
    g.variants.push_back({"covering reads " + tag, trial_of<CoveringReads>(path, side)});
    Row row;
    row.label = "one column of " + tag + "^2 doubles";
    row.subject = {first};
    row.baselines = {{first + 1}, {first + 2}};
    row.limit = 1.1;
    g.rows.push_back(row);
    g.files.push_back(path);
  }
  g.prepare = [prepares] {
    struct All : Trial {
      std::vector<std::unique_ptr<Trial>> parts;
      void run() override {
        for (auto& p : parts) p->run();
      }
    };
    auto all = std::unique_ptr<All>(new All());
    for (const TrialMaker& m : prepares) all->parts.push_back(m());
    return std::unique_ptr<Trial>(std::move(all));
  };
  g.round_scale = 2;
  return g;
}

}  // namespace bench
