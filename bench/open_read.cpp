// open_read.cpp - W15: open a record file read-only, read its last record,
// close it; against a plain open, one pread of the same bytes and a close.
// What the row shows is the fixed cost of opening: the system calls and
// the header decoding that every short-lived reader pays.
#include <fcntl.h>
#include <unistd.h>
#include <zarvo.h>

#include <string>
#include <vector>

#include "io.hpp"
#include "records.hpp"
#include "workloads.hpp"

namespace bench {
namespace {

// Few records: the file stays small, as a short reader's file often is.
constexpr long kFileRecords = 1000;
// Opens per trial: each takes microseconds, so one trial loops.
constexpr long kOpens = 20000;

class PrepareRecordFile : public Trial {
 public:
  explicit PrepareRecordFile(std::string path) : path_(std::move(path)) {}
  void run() override {
    int var = -1;
    int id = create_record_file(path_, &var);
    std::vector<float> record(kRecordLength);
    fill_appended_record(record.data());
    for (long rec = 0; rec < kFileRecords; ++rec) {
      stamp_appended_record(record.data(), rec);
      long start[2] = {rec, 0}, count[2] = {1, kRecordLength};
      zv_check(zvvarput(id, var, start, count, record.data()), "zvvarput");
    }
    zv_check(zvclose(id), "zvclose");
  }

 private:
  std::string path_;
};

class OpenReadTrial : public Trial {
 public:
  explicit OpenReadTrial(std::string path) : path_(std::move(path)) {}
  void setup() override { record_.resize(kRecordLength); }
  void check() override {
    if (record_[0] != static_cast<float>(kFileRecords - 1)) fail("the last record reads wrong");
  }
  long operations() const override { return kOpens; }

 protected:
  std::string path_;
  std::vector<float> record_;
};

class ZarvoOpenRead : public OpenReadTrial {
 public:
  using OpenReadTrial::OpenReadTrial;
  void run() override {
    for (long i = 0; i < kOpens; ++i) {
      int id = -1;
      zv_status_check(zv__open(path_.c_str(), ZV_NOWRITE, nullptr, &id), "zv__open");
      long records = 0;
      zv_check(zvdiminq(id, 0, nullptr, &records), "zvdiminq");
      long start[2] = {records - 1, 0}, count[2] = {1, kRecordLength};
      zv_check(zvvarget(id, 0, start, count, record_.data()), "zvvarget");
      zv_check(zvclose(id), "zvclose");
    }
  }
};

class RawOpenRead : public OpenReadTrial {
 public:
  using OpenReadTrial::OpenReadTrial;
  // The record variable is the file's last data: its last record ends
  // where the file ends.
  void setup() override {
    OpenReadTrial::setup();
    offset_ = file_size(path_) - static_cast<off_t>(kRecordLength * sizeof(float));
  }
  void run() override {
    for (long i = 0; i < kOpens; ++i) {
      int fd = open_or_fail(path_, O_RDONLY);
      read_fully(fd, record_.data(), kRecordLength * sizeof(float), offset_);
      close_or_fail(fd);
    }
  }

 private:
  off_t offset_ = 0;
};

}  // namespace

Group open_read_group(const std::string& dir) {
  const std::string path = dir + "/w8_records.zv";
  Group g;
  g.name = "W15";
  g.prepare = trial_of<PrepareRecordFile>(path);
  g.files = {path};
  g.variants = {{"zarvo open+read+close", trial_of<ZarvoOpenRead>(path)},
                {"open+pread+close", trial_of<RawOpenRead>(path)}};
  Row row;
  row.label = "open + read last record";
  row.subject = {0};
  row.baselines = {{1}};
  row.limit = 1.5;
  g.rows = {row};
  return g;
}

}  // namespace bench
