// record_append_object.cpp - W3 through the object interface: the same
// schema and records as the C variant, one ZvVar::put_rec per record.
#include <zarvo.hpp>

#include <vector>

#include "io.hpp"
#include "records.hpp"

namespace bench {
namespace {

class ObjectRecordAppend : public AppendTrial {
 public:
  using AppendTrial::AppendTrial;
  void run() override {
    ZvFile file(path_.c_str(), ZvFile::zvCreateWithFormat);
    if (!file.is_valid()) fail("ZvFile create failed");
    if (!file.set_fill(ZvFile::zvFillModeOff)) fail("set_fill failed");
    ZvDim* time = file.add_dim("time");
    ZvDim* x = file.add_dim("x", kRecordLength);
    ZvVar* var = file.add_var("rec", zvTypeFloat, time, x);
    if (!time->is_valid() || !x->is_valid() || !var->is_valid()) fail("definitions refused");
    for (long rec = 0; rec < kRecords; ++rec) {
      stamp_appended_record(record_.data(), rec);
      if (!var->put_rec(record_.data(), rec)) fail("put_rec failed");
    }
    if (!file.close()) fail("close failed");
  }
};

}  // namespace

TrialMaker object_record_append(const std::string& path) {
  return trial_of<ObjectRecordAppend>(path);
}

}  // namespace bench
