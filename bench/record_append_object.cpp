// record_append_object.cpp - W3 through the object interface: the same
// schema and records as the C variant, one ZvVar::put_rec per record.
#include <zarvo.hpp>

#include <vector>

#include "io.hpp"
#include "records.hpp"

namespace bench {
namespace {

class ObjectRecordAppend : public Trial {
 public:
  explicit ObjectRecordAppend(std::string path) : path_(std::move(path)) {}
  void setup() override {
    record_.resize(kRecordLength);
    fill_appended_record(record_.data());
    remove_file(path_);
  }
  void run() override {
    ZvFile file(path_.c_str(), ZvFile::zvCreateWithFormat);
    if (!file.is_valid()) fail("ZvFile create failed");
    if (!file.set_fill(ZvFile::zvFillModeOff)) fail("set_fill failed");
    ZvDim* time = file.add_dim("time");
    ZvDim* x = file.add_dim("x", kRecordLength);
    ZvVar* var = file.add_var("rec", zvTypeFloat, time, x);
    if (!time->is_valid() || !x->is_valid() || !var->is_valid())
      fail("definitions refused");
    for (long rec = 0; rec < kRecords; ++rec) {
      stamp_appended_record(record_.data(), rec);
      if (!var->put_rec(record_.data(), rec)) fail("put_rec failed");
    }
    if (!file.close()) fail("close failed");
  }
  void check() override {
    check_appended_file(path_);
    remove_file(path_);
  }

 private:
  std::string path_;
  std::vector<float> record_;
};

}  // namespace

TrialMaker object_record_append(const std::string& path) {
  return trial_of<ObjectRecordAppend>(path);
}

}  // namespace bench
