// time_series.cpp - W4: one value per record over the 200,000 records of a
// W3-shaped file, in one hyperslab call, against the faster of one pread
// per value and one pread of the whole region (then picking the values),
// wherever the format put the records.
#include <fcntl.h>
#include <unistd.h>
#include <zarvo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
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

// Where each record's bytes lie.  The compact format keeps the records one
// after another; the extent format stores a record variable in chunks of
// 1 MiB of records by default, each an uncompressed frame (a 12-byte header,
// the records, a check value) on pages of its own, found here by their
// first record's values.
std::vector<off_t> RecordPlaces(const std::string& path) {
  std::vector<off_t> places(static_cast<size_t>(kRecords));
  auto head_of = [](long r) {
    std::string head(4 * sizeof(float), '\0');
    for (long j = 0; j < 4; ++j) {
      const float v = record_value(r, j);
      std::memcpy(&head[static_cast<size_t>(j) * sizeof v], &v, sizeof v);
    }
    return head;
  };
  if (create_flags() != ZV_EXTENT) {
    const std::string head = head_of(0);
    const off_t first = variable_offset(path, kRecords * kRecordBytes, head.data(), head.size());
    for (long r = 0; r < kRecords; ++r) places[static_cast<size_t>(r)] = first + r * kRecordBytes;
    return places;
  }
  constexpr long kPerChunk = (1L << 20) / kRecordBytes;
  constexpr off_t kFrameHeader = 12, kPage = 4096;
  std::map<std::string, long> chunk_of;
  for (long c = 0; c * kPerChunk < kRecords; ++c) chunk_of[head_of(c * kPerChunk)] = c;
  std::vector<off_t> chunk_at(chunk_of.size(), -1);
  const off_t size = file_size(path);
  int fd = open_or_fail(path, O_RDONLY);
  // A frame's header: codec 0, filter 0, element width 4, a zero byte, then
  // equal decoded and payload lengths; pages inside a chunk can hold the
  // same first values (the values repeat every 100,000 records), no header.
  unsigned char bytes[kFrameHeader + 4 * sizeof(float)];
  for (off_t at = 0; at + static_cast<off_t>(sizeof bytes) <= size; at += kPage) {
    read_fully(fd, bytes, sizeof bytes, at);
    if (bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 4 || bytes[3] != 0 ||
        std::memcmp(bytes + 4, bytes + 8, 4) != 0)
      continue;
    auto found = chunk_of.find(
        std::string(reinterpret_cast<char*>(bytes) + kFrameHeader, 4 * sizeof(float)));
    if (found != chunk_of.end()) chunk_at[static_cast<size_t>(found->second)] = at + kFrameHeader;
  }
  close_or_fail(fd);
  for (long r = 0; r < kRecords; ++r) {
    const off_t chunk = chunk_at[static_cast<size_t>(r / kPerChunk)];
    if (chunk < 0) fail("a chunk of the record variable is on no page of the file");
    places[static_cast<size_t>(r)] = chunk + (r % kPerChunk) * kRecordBytes;
  }
  return places;
}

// The common part: the series buffer, the records' places and the check.
class SeriesTrial : public Trial {
 public:
  explicit SeriesTrial(std::string path) : path_(std::move(path)) {}
  void setup() override {
    series_.assign(static_cast<size_t>(kRecords), 0.f);
    places_ = RecordPlaces(path_);
  }
  void check() override {
    for (long r = 0; r < kRecords; ++r)
      if (series_[static_cast<size_t>(r)] != record_value(r, kColumn))
        fail("value of record " + std::to_string(r) + " reads back wrong");
  }

 protected:
  std::string path_;
  std::vector<float> series_;
  std::vector<off_t> places_;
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
    const off_t column = kColumn * static_cast<off_t>(sizeof(float));
    for (long r = 0; r < kRecords; ++r)
      read_fully(fd, &series_[static_cast<size_t>(r)], sizeof(float),
                 places_[static_cast<size_t>(r)] + column);
    close_or_fail(fd);
  }
};

// One pread from the first record to the end of the last (over the pages
// between chunks too, in the extent format), then the values picked out.
class PreadWholeRegion : public SeriesTrial {
 public:
  using SeriesTrial::SeriesTrial;
  void setup() override {
    SeriesTrial::setup();
    first_ = *std::min_element(places_.begin(), places_.end());
    const off_t end = *std::max_element(places_.begin(), places_.end()) + kRecordBytes;
    region_.assign(static_cast<size_t>(end - first_), '\0');
  }
  void run() override {
    int fd = open_or_fail(path_, O_RDONLY);
    read_fully(fd, region_.data(), region_.size(), first_);
    const off_t column = kColumn * static_cast<off_t>(sizeof(float));
    for (long r = 0; r < kRecords; ++r)
      std::memcpy(&series_[static_cast<size_t>(r)],
                  region_.data() + (places_[static_cast<size_t>(r)] - first_ + column),
                  sizeof(float));
    close_or_fail(fd);
  }

 private:
  off_t first_ = 0;
  std::vector<char> region_;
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
