// refusal_type_cases.h - the wider element types (codes 7 to 11) are the
// extent format's own: a compact or large file refuses them in every call
// that takes a type, and no format knows a code past them.
#ifndef ZARVO_TESTS_REFUSAL_TYPE_CASES_H
#define ZARVO_TESTS_REFUSAL_TYPE_CASES_H

#include <zarvo.h>

#include <string>
#include <vector>

#include "refusal_fixture.h"

namespace zvtest {

inline std::vector<Refusal> WiderTypeRefusals() {
  static std::vector<std::string> labels;  // the table holds their c_str()
  labels.clear();
  labels.reserve(32);
  std::vector<Refusal> out;
  auto add = [&](std::string what, Start start, std::function<int(Context&)> call,
                 std::function<void(Context&)> prepare = nullptr) {
    labels.push_back(std::move(what));
    out.push_back({labels.back().c_str(), start, ZV_EBADTYPE, std::move(call), std::move(prepare)});
  };
  // A second file of the given create flags, left in define mode in c.other.
  auto open_other = [](int flags) {
    return [flags](Context& c) {
      zv__create((c.dir + "/other.zv").c_str(), flags, 0, nullptr, &c.other);
    };
  };
  const long long eight = 0x1234;  // room for one value of any type
  for (int type = ZV_INT8; type <= ZV_UINT64; ++type) {
    const std::string code = std::to_string(type);
    add("compact file: variable of type " + code, Start::kDefine, [type](Context& c) {
      const int x = kXDim;
      return zvvardef(c.id, "wide", type, 1, &x);
    });
    add("compact file: attribute of type " + code, Start::kDefine,
        [type, eight](Context& c) { return zvattput(c.id, kFixVar, "wide", type, 1, &eight); });
    add(
        "large file: variable of type " + code, Start::kNone,
        [type](Context& c) { return zvvardef(c.other, "wide", type, 0, nullptr); },
        open_other(ZV_LARGE));
    add(
        "large file: global attribute of type " + code, Start::kNone,
        [type, eight](Context& c) { return zvattput(c.other, -1, "wide", type, 1, &eight); },
        open_other(ZV_LARGE));
  }
  add(
      "extent file: variable of type 12", Start::kNone,
      [](Context& c) { return zvvardef(c.other, "wide", 12, 0, nullptr); }, open_other(ZV_EXTENT));
  add(
      "extent file: attribute of type 12", Start::kNone,
      [eight](Context& c) { return zvattput(c.other, -1, "wide", 12, 1, &eight); },
      open_other(ZV_EXTENT));
  add(
      "extent file: variable of type 0", Start::kNone,
      [](Context& c) { return zvvardef(c.other, "wide", 0, 0, nullptr); }, open_other(ZV_EXTENT));
  return out;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_REFUSAL_TYPE_CASES_H
