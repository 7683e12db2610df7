// Fill values of records added by puts: whatever order the record
// variables' slices are written in, a slice nobody wrote reads as the fill
// value -- in the writing process before any commit, in a second handle
// after a sync, and after reopening -- and every slice written reads back
// as written.  Each case is a script of puts (and mode switches, syncs,
// redefinitions) checked against a model of what every value should be.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "temp_dir.h"

namespace {

// Record variables a (time, 4) float, b (time) short, c (time, 2) double,
// beside a fixed variable.
constexpr int kVars = 3;
const int kTypes[kVars] = {ZV_FLOAT, ZV_SHORT, ZV_DOUBLE};
const long kWidths[kVars] = {4, 1, 2};

struct Step {
  enum Kind { kPut, kFillOff, kFillOn, kSync, kRedef } kind;
  int var = 0;
  long rec = 0, nrecs = 0;  // records [rec, rec + nrecs)
  long col = 0, ncols = 0;  // columns; ncols 0: the whole slice
};

Step Put(int var, long rec, long nrecs = 1, long col = 0, long ncols = 0) {
  return Step{Step::kPut, var, rec, nrecs, col, ncols};
}
Step Do(Step::Kind kind) { return Step{kind}; }

double Written(int var, long rec, long col) { return 1000.0 * var + 10.0 * rec + col + 1; }
double FillOf(int type) { return type == ZV_SHORT ? -32767.0 : 9.969209968386869e36; }

// What each value should read as: written, fill, or (absent) unspecified.
using Model = std::map<std::tuple<int, long, long>, double>;

void ApplyPut(int id, const Step& s, Model* model, long* numrecs, bool fill) {
  const long ncols = s.ncols ? s.ncols : kWidths[s.var];
  // Records added by this put: fill where fill is on, then what is written.
  for (long r = *numrecs; r < s.rec + s.nrecs; ++r)
    for (int v = 0; v < kVars; ++v)
      for (long c = 0; c < kWidths[v]; ++c) {
        if (fill)
          (*model)[{v, r, c}] = FillOf(kTypes[v]);
        else
          model->erase({v, r, c});
      }
  if (s.rec + s.nrecs > *numrecs) *numrecs = s.rec + s.nrecs;
  std::vector<double> values;
  for (long r = s.rec; r < s.rec + s.nrecs; ++r)
    for (long c = s.col; c < s.col + ncols; ++c) {
      values.push_back(Written(s.var, r, c));
      (*model)[{s.var, r, c}] = Written(s.var, r, c);
    }
  long start[2] = {s.rec, s.col}, count[2] = {s.nrecs, ncols};
  int rc;
  if (kTypes[s.var] == ZV_DOUBLE) {
    rc = zvvarput(id, s.var, start, count, values.data());
  } else if (kTypes[s.var] == ZV_FLOAT) {
    std::vector<float> f(values.begin(), values.end());
    rc = zvvarput(id, s.var, start, count, f.data());
  } else {
    std::vector<short> h(values.begin(), values.end());
    rc = zvvarput(id, s.var, start, count, h.data());
  }
  ASSERT_EQ(rc, 0);
}

// Reads every record variable whole, in one call per variable, and
// compares with the model.
void CheckAll(int id, const Model& model, long numrecs, const std::string& when) {
  long records = -1;
  ASSERT_EQ(zvdiminq(id, 0, nullptr, &records), 0);
  ASSERT_EQ(records, numrecs) << when;
  for (int v = 0; v < kVars; ++v) {
    std::vector<double> got(static_cast<size_t>(numrecs * kWidths[v]) + 1);
    long start[2] = {0, 0}, count[2] = {numrecs, kWidths[v]};
    int rc;
    if (kTypes[v] == ZV_DOUBLE) {
      rc = zvvarget(id, v, start, count, got.data());
    } else if (kTypes[v] == ZV_FLOAT) {
      std::vector<float> f(got.size());
      rc = zvvarget(id, v, start, count, f.data());
      got.assign(f.begin(), f.end());
    } else {
      std::vector<short> h(got.size());
      rc = zvvarget(id, v, start, count, h.data());
      got.assign(h.begin(), h.end());
    }
    ASSERT_EQ(rc, 0);
    for (long r = 0; r < numrecs; ++r)
      for (long c = 0; c < kWidths[v]; ++c) {
        auto it = model.find({v, r, c});
        if (it == model.end()) continue;
        double value = got[static_cast<size_t>(r * kWidths[v] + c)];
        double want = it->second;
        if (kTypes[v] == ZV_FLOAT) want = static_cast<float>(want);
        ASSERT_EQ(value, want) << when << ": var " << v << " record " << r << " column " << c;
      }
    // One value at a time too: single-record reads take other paths.
    if (numrecs > 0) {
      long last[2] = {numrecs - 1, kWidths[v] - 1}, one[2] = {1, 1};
      double single = 0;
      if (kTypes[v] == ZV_DOUBLE) {
        ASSERT_EQ(zvvarget(id, v, last, one, &single), 0);
        auto it = model.find({v, numrecs - 1, kWidths[v] - 1});
        if (it != model.end()) {
          ASSERT_EQ(single, it->second) << when << ": last of var " << v;
        }
      }
    }
  }
}

int CreateFile(const std::string& path) {
  int id = -1;
  if (zv__create(path.c_str(), ZV_CLOBBER, 0, nullptr, &id) != 0) return -1;
  int t = zvdimdef(id, "time", ZV_UNLIMITED);
  int x4 = zvdimdef(id, "x4", 4);
  int x2 = zvdimdef(id, "x2", 2);
  int a_dims[2] = {t, x4}, c_dims[2] = {t, x2};
  zvvardef(id, "a", ZV_FLOAT, 2, a_dims);
  zvvardef(id, "b", ZV_SHORT, 1, &t);
  zvvardef(id, "c", ZV_DOUBLE, 2, c_dims);
  zvvardef(id, "fixed", ZV_INT, 1, &x4);
  return zvendef(id) == 0 ? id : -1;
}

struct Case {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RecordFill : public ::testing::TestWithParam<Case> {};

TEST_P(RecordFill, UnwrittenSlicesReadAsFill) {
  TempDir dir;
  const std::string path = dir.file("records.zv");
  int id = CreateFile(path);
  ASSERT_GE(id, 0);
  Model model;
  long numrecs = 0;
  bool fill = true;
  for (size_t i = 0; i < GetParam().steps.size(); ++i) {
    const Step& s = GetParam().steps[i];
    const std::string when = "after step " + std::to_string(i);
    switch (s.kind) {
      case Step::kPut:
        ApplyPut(id, s, &model, &numrecs, fill);
        break;
      case Step::kFillOff:
      case Step::kFillOn:
        fill = s.kind == Step::kFillOn;
        ASSERT_NE(zvsetfill(id, fill ? ZV_FILL : ZV_NOFILL), -1);
        break;
      case Step::kSync: {
        ASSERT_EQ(zvsync(id), 0);
        int reader = -1;
        ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader), 0);
        CheckAll(reader, model, numrecs, when + ", second handle");
        ASSERT_EQ(zvclose(reader), 0);
        break;
      }
      case Step::kRedef: {
        ASSERT_EQ(zvredef(id), 0);
        int t = zvdimid(id, "time");
        ASSERT_GE(zvvardef(id, ("late" + std::to_string(i)).c_str(), ZV_INT, 1, &t), 0);
        ASSERT_EQ(zvendef(id), 0);
        break;
      }
    }
    CheckAll(id, model, numrecs, when);
  }
  ASSERT_EQ(zvclose(id), 0);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  CheckAll(id, model, numrecs, "after reopening");
  ASSERT_EQ(zvclose(id), 0);
}

const Case kCases[] = {
    {"OneVariableAppended", {Put(0, 0), Put(0, 1), Put(0, 2, 3), Put(0, 5)}},
    {"AllVariablesInTurn", {Put(0, 0), Put(1, 0), Put(2, 0), Put(0, 1), Put(1, 1), Put(2, 1)}},
    {"OneVariableFallsBehind",
     {Put(0, 0), Put(1, 0), Put(0, 1), Put(0, 2), Put(1, 1), Put(2, 0, 2), Put(0, 3)}},
    {"GapInAVariable", {Put(0, 0, 3), Put(1, 2), Put(2, 0), Put(1, 0)}},
    {"PartialSliceOfAnOwedRecord", {Put(0, 0, 4), Put(2, 1, 2, 1, 1), Put(2, 0)}},
    {"PartialSliceThenAppend", {Put(0, 0), Put(0, 1, 1, 1, 2), Put(0, 2), Put(1, 0, 3)}},
    {"WriteBeyondTheEnd", {Put(0, 0), Put(1, 5), Put(0, 1), Put(2, 7)}},
    {"RewriteOfWrittenRecords", {Put(0, 0, 3), Put(0, 1), Put(0, 0, 1, 2, 2), Put(1, 0)}},
    {"FillTurnedOffWhileOwing", {Put(0, 0, 2), Do(Step::kFillOff), Put(0, 2), Put(1, 3)}},
    {"FillTurnedOnLater",
     {Do(Step::kFillOff), Put(0, 0, 2), Do(Step::kFillOn), Put(0, 2), Put(2, 2)}},
    {"SyncWhileOwing",
     {Put(0, 0), Put(1, 0), Do(Step::kSync), Put(0, 1), Do(Step::kSync), Put(2, 2)}},
    {"RedefineWhileOwing", {Put(0, 0, 2), Put(1, 0), Do(Step::kRedef), Put(0, 2), Put(2, 1)}},
    {"ManyRecordsOwed", {Put(0, 0, 300), Put(1, 0, 100), Do(Step::kSync), Put(2, 0, 50)}},
};

INSTANTIATE_TEST_SUITE_P(Scripts, RecordFill, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
