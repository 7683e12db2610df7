// Reopening a file after a fault-injection trial and comparing it with the
// states the workload allows.
#include "fault_reopen_check.h"

#include <zarvo.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zvtest {
namespace {

// Why the open file id does not hold state s ("" when it does).
std::string Mismatch(int id, const FaultWorkload& w, const FileState& s, bool durable_only) {
  int ndims = 0, nvars = 0, ngatts = 0, recdim = -1;
  if (zvinquire(id, &ndims, &nvars, &ngatts, &recdim) == -1) return "inquire failed";
  // A state from before the first commit asks only that a file which opens has no variables; it
  // returns here because such a file need not have a record dimension.
  if (s.call < 0) return nvars == 0 ? "" : "variables in a file never committed";
  if (nvars != s.nvars) return std::to_string(nvars) + " variables";
  long records = -1;
  if (recdim != 0 || zvdiminq(id, 0, nullptr, &records) == -1) return "no record dimension";
  // A put that failed may or may not have grown the count, so a range is accepted. This comes
  // before the buffers below are sized from records.
  if (records < s.records_low || records > s.records_high)
    return std::to_string(records) + " records";
  int type, count;
  bool units = zvattinq(id, kRec, "units", &type, &count) == 0;
  if (units != s.has_units) return units ? "an attribute too many" : "an attribute lost";
  int reference = w.ReferenceCall(s, durable_only);
  auto check = [&](int var, long n, auto* values) -> std::string {
    bool fixed = var == kFix || (var == kAdded && w.added_is_fixed());
    // Two entries for rec, which has two dimensions; fix and added have one, so only the first
    // entry counts for them.
    long start[2] = {0, 0}, edge[2] = {fixed ? kX : n, kX};
    if (zvvarget(id, var, start, edge, values) == -1)
      return "read of variable " + std::to_string(var) + " failed: " + zvstrerror(zverr);
    // The flat index i matches the keys the script logs: value 5 of record 2 in rec is 2 * 600 + 5
    // = 1205.
    long values_in_all = var == kRec ? n * kX : fixed ? kX : n;
    for (long i = 0; i < values_in_all; ++i) {
      double v = static_cast<double>(values[i]);
      if (!w.ValueAllowed({var, i}, v, reference, durable_only))
        return "variable " + std::to_string(var) + " value " + std::to_string(i) + " is " +
               std::to_string(v);
    }
    return "";
  };
  std::vector<int> fix(kX);
  // The extra element keeps the buffer non-empty when there are no records.
  std::vector<double> rec(static_cast<size_t>(records * kX) + 1);
  // Large enough for either form of added: kX values when fixed, one per record otherwise.
  std::vector<short> added(static_cast<size_t>(std::max(records, kX)) + 1);
  if (std::string e = check(kFix, kX, fix.data()); !e.empty()) return e;
  if (std::string e = check(kRec, records, rec.data()); !e.empty()) return e;
  if (nvars > kAdded) return check(kAdded, records, added.data());
  return "";
}

}  // namespace

std::string CheckReopened(const std::string& path, const FaultWorkload& w,
                          const std::vector<FileState>& states, bool durable_only) {
  int id = -1;
  // The status is returned directly here, so the message is made from st, not zverr.
  if (int st = zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id); st != 0) {
    if (states.front().call < 0) return "";  // nothing was committed: no file is fine
    return std::string("does not open: ") + zvstrerror(st);
  }
  std::string why;
  // One open handle serves every candidate; the first match wins, and the reasons of those tried
  // before it are dropped.
  for (const FileState& s : states) {
    std::string e = Mismatch(id, w, s, durable_only);
    if (e.empty()) {
      zvclose(id);
      return "";
    }
    why +=
        "\n    not the state after " + (s.call < 0 ? "nothing" : w.call_names()[s.call]) + ": " + e;
  }
  zvclose(id);
  return "the file is in no allowed state:" + why;
}

}  // namespace zvtest
