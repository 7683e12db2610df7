// The fault-injection workload: the script and its log (what the log allows
// is in fault_workload_expectations.cpp).
#include "fault_workload.h"

#include <algorithm>

namespace zvtest {

namespace {

// Unique within rec because j stays below kX = 600, short of the 1000 between records: r = 2, j =
// 5 gives 2005.5. The half is exact in a double.
double RecValue(long r, long j) {
  return 1000.0 * static_cast<double>(r) + static_cast<double>(j) + 0.5;
}

}  // namespace

// Only builds the list; Run makes the calls later, so each stored lambda captures by value and
// keeps nothing of this frame.
std::vector<FaultWorkload::Call> FaultWorkload::Script(const std::string& path) const {
  std::vector<Call> s;
  // The reference returned is good only until the next add, since push_back may move the elements;
  // set a call's extra fields at once. The initializer is positional and must follow the field
  // order of Call.
  auto add = [&s](std::string name, CallKind kind, std::function<int(int*)> run) -> Call& {
    s.push_back({std::move(name), kind, std::move(run), {}, 0, false, 0, -1, false});
    return s.back();
  };
  unsigned hint = buffer_hint_;
  const int flags = create_flags_;
  add("create", CallKind::kOther, [path, hint, flags](int* id) {
    unsigned asked = hint;
    return zv__create(path.c_str(), flags, 0, &asked, id) == 0 ? 0 : -1;
  }).defining_after = 1;
  // The order of definition fixes the ids used as bare numbers below: time is dimension 0 and x is
  // 1, just as fix and rec become variables kFix and kRec.
  add("dimdef time", CallKind::kOther, [](int* id) { return zvdimdef(*id, "time", ZV_UNLIMITED); });
  add("dimdef x", CallKind::kOther, [](int* id) { return zvdimdef(*id, "x", kX); });
  add("vardef fix", CallKind::kOther, [](int* id) {
    int x = 1;
    return zvvardef(*id, "fix", ZV_INT, 1, &x);
  }).defines_vars = 1;
  add("vardef rec", CallKind::kOther, [](int* id) {
    int dims[2] = {0, 1};
    return zvvardef(*id, "rec", ZV_DOUBLE, 2, dims);
  }).defines_vars = 1;
  const bool chunked = chunked_;
  if (chunked) {
    add("chunk fix", CallKind::kOther, [](int* id) {
      // The 600 values take five chunks, the last holding only 88.
      const long lengths[1] = {128};
      return zvvardefchunk(*id, kFix, lengths) == 0 ? zvvardefcodec(*id, kFix, ZV_CODEC_LZ4, 0, 0)
                                                    : -1;
    });
    add("chunk rec", CallKind::kOther, [](int* id) {
      // Two records share a chunk, so putting record 3 touches chunks that record 2 filled before
      // sync 2.
      const long lengths[2] = {2, 256};
      return zvvardefchunk(*id, kRec, lengths) == 0 ? zvvardefcodec(*id, kRec, ZV_CODEC_ZSTD, 0, 1)
                                                    : -1;
    });
  }
  // A long attribute: the header spans several disk sectors, so that a torn
  // write can damage it.
  add("attput title", CallKind::kOther, [](int* id) {
    std::string title(3000, 't');
    return zvattput(*id, -1, "title", ZV_CHAR, static_cast<int>(title.size()), title.data());
  });
  add("endef", CallKind::kCommit, [](int* id) { return zvendef(*id); }).defining_after = 0;
  // Element i gets base + i: put_fix(1, 2, 200) writes 201 and 202 to elements 1 and 2. n must not
  // exceed kX, the size of v.
  auto put_fix = [&add](long first, long n, int base) {
    Call& c = add("put fix " + std::to_string(base), CallKind::kOther, [first, n, base](int* id) {
      int v[kX];
      for (long i = 0; i < n; ++i) v[i] = base + static_cast<int>(first + i);
      return zvvarput(*id, kFix, &first, &n, v);
    });
    for (long i = 0; i < n; ++i)
      c.writes.push_back({{kFix, first + i}, static_cast<double>(base + first + i)});
  };
  // Logs the same values the lambda writes, keyed by flat index. Record r makes the count at least
  // r + 1.
  auto put_rec = [&add](long r) {
    Call& c = add("put rec " + std::to_string(r), CallKind::kOther, [r](int* id) {
      double v[kX];
      for (long j = 0; j < kX; ++j) v[j] = RecValue(r, j);
      long start[2] = {r, 0}, count[2] = {1, kX};
      return zvvarput(*id, kRec, start, count, v);
    });
    for (long j = 0; j < kX; ++j) c.writes.push_back({{kRec, r * kX + j}, RecValue(r, j)});
    c.extends_records = r + 1;
  };
  put_fix(0, kX, 100);
  put_rec(0);
  put_rec(1);
  add("sync 1", CallKind::kSync, [](int* id) { return zvsync(*id); });
  put_rec(2);
  // Overwrites two elements that sync 1 already covered, so old and new values compete for the
  // same place.
  put_fix(1, 2, 200);
  add("sync 2", CallKind::kSync, [](int* id) { return zvsync(*id); });
  put_rec(3);
  add("redef", CallKind::kCommit, [](int* id) { return zvredef(*id); }).defining_after = 1;
  bool in_place = in_place_;
  add("vardef added", CallKind::kOther, [in_place](int* id) {
    int dim = in_place ? 1 : 0;
    return zvvardef(*id, "added", ZV_SHORT, 1, &dim);
  }).defines_vars = 1;
  if (chunked)
    add("chunk added", CallKind::kOther, [](int* id) {
      // The five values put below span two chunks, 0 to 2 and 3 to 4, when added is a record
      // variable.
      const long lengths[1] = {3};
      return zvvardefchunk(*id, kAdded, lengths) == 0
                 ? zvvardefcodec(*id, kAdded, ZV_CODEC_DEFLATE, 0, 1)
                 : -1;
    });
  add("attput units", CallKind::kOther, [](int* id) {
    return zvattput(*id, kRec, "units", ZV_CHAR, 1, "K");
  }).defines_units = true;
  add("endef again", CallKind::kCommit, [](int* id) { return zvendef(*id); }).defining_after = 0;
  put_rec(4);
  Call& added = add("put added", CallKind::kOther, [](int* id) {
    short v[5] = {300, 301, 302, 303, 304};
    long start = 0, count = 5;
    return zvvarput(*id, kAdded, &start, &count, v);
  });
  for (long r = 0; r < 5; ++r)
    added.writes.push_back({{kAdded, r}, 300.0 + static_cast<double>(r)});
  // In place the five values lie along x and add no record. Otherwise they reach record 4 by
  // themselves, which matters when the put of record 4 failed.
  added.extends_records = in_place ? 0 : 5;
  add("sync 3", CallKind::kSync, [](int* id) { return zvsync(*id); });
  put_rec(5);
  // A commit that changes the header's bytes past its first sector (every
  // name after "time" moves), so that a later rewrite of a slot can tear.
  add("rename time", CallKind::kCommit, [](int* id) {
    return zvdimrename(*id, 0, "t");
  }).commits_in_data_mode_only = true;
  add("close", CallKind::kCommit, [](int* id) { return zvclose(*id); });
  if (!second_session_) return s;
  add("reopen", CallKind::kOther, [path, hint](int* id) {
    unsigned asked = hint;
    return zv__open(path.c_str(), ZV_WRITE, &asked, id) == 0 ? 0 : -1;
  }).defining_after = 0;
  // No sync follows in this session, so the last close is the only commit point for these puts.
  put_rec(6);
  put_fix(0, 2, 300);
  add("close again", CallKind::kCommit, [](int* id) { return zvclose(*id); });
  return s;
}

void FaultWorkload::Run(const std::string& path, int* id, const std::function<long()>& operations) {
  FileState handle;
  long ok_extent = 0, tried_extent = 0;
  bool defining = false;
  std::vector<Call> script = Script(path);
  for (size_t i = 0; i < script.size(); ++i) {
    const Call& c = script[i];
    // Cleared so that a failure is not logged with the status of an earlier call.
    zverr = 0;
    int result = c.run(id);
    // Defining calls return an id on success, so anything but -1 counts as ok and is logged as 0.
    bool ok = result != -1;
    names_.push_back(c.name);
    results_.push_back(ok ? 0 : -1);
    statuses_.push_back(ok ? 0 : zverr);
    kinds_.push_back(c.kind);
    // Taken before the update below, so it tells the mode the call began in; a failed call leaves
    // the mode as it was.
    defining_before_.push_back(defining);
    commits_in_data_mode_only_.push_back(c.commits_in_data_mode_only);
    if (ok && c.defining_after >= 0) defining = c.defining_after == 1;
    ops_after_.push_back(operations());
    // Failed puts are logged too, marked not ok, since part of their data may have reached the
    // file.
    for (auto& w : c.writes) writes_[w.first].push_back({static_cast<int>(i), ok, w.second});
    // Grows even on failure: if record 2 fails after 0 and 1 succeeded, the range is 2 to 3; once
    // record 3 succeeds it is 4 to 4.
    tried_extent = std::max(tried_extent, c.extends_records);
    if (ok) {
      ok_extent = std::max(ok_extent, c.extends_records);
      handle.nvars += c.defines_vars;
      handle.has_units = handle.has_units || c.defines_units;
    }
    // Set for failed calls as well, so after_[i].call is i for each call, while the schema fields
    // count only definitions that succeeded.
    handle.call = static_cast<int>(i);
    handle.records_low = ok_extent;
    handle.records_high = tried_extent;
    after_.push_back(handle);
  }
}

// The totals never fall, so the first one to reach op marks the call. With totals 3, 3, 7,
// operation 4 belongs to call 2 and operation 8 to none; call 1 made no operation and is never
// chosen.
int FaultWorkload::CallOfOperation(long op) const {
  for (size_t i = 0; i < ops_after_.size(); ++i)
    if (ops_after_[i] >= op) return static_cast<int>(i);
  return -1;
}

}  // namespace zvtest
