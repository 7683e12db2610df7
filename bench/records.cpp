// records.cpp - the record file's schema and its check.
#include "records.hpp"

#include <zarvo.h>

#include <vector>

#include "io.hpp"

namespace bench {

// Defines the record file, fills the pattern that goes into it and verifies the file after an
// appending trial. AppendTrial::setup prepares the buffer and clears the path, a subclass's run
// stamps and appends the records, and AppendTrial::check reads some of them back. Writer and
// checker share the same fill and stamp helpers, so a change to the pattern reaches both.
int create_record_file(const std::string& path, int* var) {
  int id = -1;
  zv_status_check(zv__create(path.c_str(), create_flags(), 0, nullptr, &id), "zv__create");
  zv_check(zvsetfill(id, ZV_NOFILL), "zvsetfill");
  int dims[2];
  dims[0] = zvdimdef(id, "time", ZV_UNLIMITED);
  zv_check(dims[0], "zvdimdef time");
  dims[1] = zvdimdef(id, "x", kRecordLength);
  zv_check(dims[1], "zvdimdef x");
  *var = zvvardef(id, "rec", ZV_FLOAT, 2, dims);
  zv_check(*var, "zvvardef");
  zv_check(zvendef(id), "zvendef");
  return id;
}

void fill_appended_record(float* values) {
  for (long j = 0; j < kRecordLength; ++j) values[j] = record_value(0, j);
}

void check_appended_file(const std::string& path) {
  int id = -1;
  zv_status_check(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), "zv__open");
  long records = 0;
  // Dimension 0 is "time", the first one create_record_file defines, so its size is the number of
  // records.
  zv_check(zvdiminq(id, 0, nullptr, &records), "zvdiminq");
  if (records != kRecords) fail("file holds " + std::to_string(records) + " records");
  std::vector<float> expected(kRecordLength), got(kRecordLength);
  fill_appended_record(expected.data());
  // Samples both ends and the middle: records 0, 1, 100,000 and 199,999. These numbers are exact
  // as floats, so the comparison below can ask for equality.
  for (long rec : {0L, 1L, kRecords / 2, kRecords - 1}) {
    stamp_appended_record(expected.data(), rec);
    long start[2] = {rec, 0}, count[2] = {1, kRecordLength};
    zv_check(zvvarget(id, 0, start, count, got.data()), "zvvarget");
    if (got != expected) fail("record " + std::to_string(rec) + " reads back wrong");
  }
  zv_check(zvclose(id), "zvclose");
}

void AppendTrial::setup() {
  record_.resize(kRecordLength);
  fill_appended_record(record_.data());
  // A file left by an earlier run would otherwise be there when run creates its own.
  remove_file(path_);
}

void AppendTrial::check() {
  check_appended_file(path_);
  remove_file(path_);
}

}  // namespace bench
