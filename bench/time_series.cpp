// time_series.cpp - W4: one value per record over the 200,000 records of a
// W3-shaped file, in one hyperslab call, against the faster of one pread
// per value and one pread of the whole region (then picking the values).
#include <fcntl.h>
#include <unistd.h>
#include <zarvo.h>

#include <vector>

#include "io.hpp"
#include "records.hpp"
#include "workloads.hpp"

namespace bench {
namespace {

constexpr long kColumn = 100;
constexpr long kRecordBytes = kRecordLength * static_cast<long>(sizeof(float));

class PrepareSeriesFile : public Trial {
 public:
  explicit PrepareSeriesFile(std::string path) : path_(std::move(path)) {}
  void run() override {
    constexpr long kChunk = 1000;
    std::vector<float> values(static_cast<size_t>(kChunk * kRecordLength));
    int var = -1;
    int id = create_record_file(path_, &var);
    for (long first = 0; first < kRecords; first += kChunk) {
      for (long r = 0; r < kChunk; ++r)
        for (long j = 0; j < kRecordLength; ++j)
          values[static_cast<size_t>(r * kRecordLength + j)] = record_value(first + r, j);
      long start[2] = {first, 0}, count[2] = {kChunk, kRecordLength};
      zv_check(zvvarput(id, var, start, count, values.data()), "zvvarput");
    }
    zv_check(zvclose(id), "zvclose");
  }

 private:
  std::string path_;
};

// The common part: the series buffer, the region's place and the check.
class SeriesTrial : public Trial {
 public:
  explicit SeriesTrial(std::string path) : path_(std::move(path)) {}
  void setup() override {
    series_.assign(static_cast<size_t>(kRecords), 0.f);
    // The record variable is the file's only data, its records one after
    // another.
    const float head[4] = {record_value(0, 0), record_value(0, 1), record_value(0, 2),
                           record_value(0, 3)};
    first_record_ = variable_offset(path_, kRecords * kRecordBytes, head, sizeof head);
  }
  void check() override {
    for (long r = 0; r < kRecords; ++r)
      if (series_[static_cast<size_t>(r)] != record_value(r, kColumn))
        fail("value of record " + std::to_string(r) + " reads back wrong");
  }

 protected:
  std::string path_;
  std::vector<float> series_;
  off_t first_record_ = 0;
};

class ZarvoSeries : public SeriesTrial {
 public:
  using SeriesTrial::SeriesTrial;
  void run() override {
    int id = -1;
    zv_status_check(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), "zv__open");
    int var = zvvarid(id, "rec");
    zv_check(var, "zvvarid");
    long start[2] = {0, kColumn}, count[2] = {kRecords, 1};
    zv_check(zvvarget(id, var, start, count, series_.data()), "zvvarget");
    zv_check(zvclose(id), "zvclose");
  }
};

class PreadPerValue : public SeriesTrial {
 public:
  using SeriesTrial::SeriesTrial;
  void run() override {
    int fd = open_or_fail(path_, O_RDONLY);
    off_t at = first_record_ + kColumn * static_cast<off_t>(sizeof(float));
    for (long r = 0; r < kRecords; ++r, at += kRecordBytes)
      read_fully(fd, &series_[static_cast<size_t>(r)], sizeof(float), at);
    close_or_fail(fd);
  }
};

class PreadWholeRegion : public SeriesTrial {
 public:
  using SeriesTrial::SeriesTrial;
  void setup() override {
    SeriesTrial::setup();
    region_.assign(static_cast<size_t>(kRecords * kRecordLength), 0.f);
  }
  void run() override {
    int fd = open_or_fail(path_, O_RDONLY);
    read_fully(fd, region_.data(), region_.size() * sizeof(float), first_record_);
    for (long r = 0; r < kRecords; ++r)
      series_[static_cast<size_t>(r)] = region_[static_cast<size_t>(r * kRecordLength + kColumn)];
    close_or_fail(fd);
  }

 private:
  std::vector<float> region_;
};

}  // namespace

Group time_series_group(const std::string& dir) {
  Group g;
  g.name = "W4";
  std::string zv = dir + "/w4.zv";
  g.prepare = trial_of<PrepareSeriesFile>(zv);
  g.variants = {{"zvvarget", trial_of<ZarvoSeries>(zv)},
                {"pread per value", trial_of<PreadPerValue>(zv)},
                {"pread whole region", trial_of<PreadWholeRegion>(zv)}};
  Row row;
  row.label = "one value per record, 200k records";
  row.subject = {0};
  row.baselines = {{1}, {2}};
  row.limit = 1.2;
  g.rows = {row};
  g.files = {zv};
  return g;
}

}  // namespace bench
