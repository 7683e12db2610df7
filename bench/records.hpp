// records.hpp - the record file of W3 and W4: a record dimension "time", a
// dimension "x" of 256, and one float record variable "rec" over both, so
// that a record is 1 KiB.  Helpers shared by the appending variants.
#ifndef ZARVO_BENCH_RECORDS_HPP
#define ZARVO_BENCH_RECORDS_HPP

#include <string>
#include <utility>
#include <vector>

#include "trial.hpp"

namespace bench {

constexpr long kRecords = 200000;
constexpr long kRecordLength = 256;

// Creates the schema, fill off, and enters data mode; returns the file id
// and stores the variable id.
int create_record_file(const std::string& path, int* var);

// The record that W3 appends as record rec: a fixed pattern whose first
// value is the record number, so that misplaced records show.
void fill_appended_record(float* values);
inline void stamp_appended_record(float* values, long rec) { values[0] = static_cast<float>(rec); }

// Fails the trial unless the file holds the appended records.
void check_appended_file(const std::string& path);

// What every appending variant shares: the record buffer, a fresh file at
// the start, and the check of what was appended (removing the file after).
class AppendTrial : public Trial {
 public:
  explicit AppendTrial(std::string path) : path_(std::move(path)) {}
  void setup() override;
  void check() override;

 protected:
  std::string path_;
  std::vector<float> record_;
};

// W3 through the object interface: one ZvVar::put_rec per record.
TrialMaker object_record_append(const std::string& path);

}  // namespace bench

#endif
