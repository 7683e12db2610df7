// Appending whole records to chunked record variables takes a shorter path
// than other puts.  Each script here runs twice: as written, and with every
// whole-record put cut into two puts of half a record each, which take the
// general path.  Both files must read as the model says (records nobody
// wrote read as the fill value), in the writing handle and after reopening.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core_testing.h"
#include "record_append_scripts.h"

namespace zvtest {
namespace {

// Var, record, column and step each get their own decimal places, so a wrong value tells where it
// came from: var 1, record 7, j 2 at step 3 gives 100723. The step digit tells a rewrite from the
// values it replaced, and no result is negative, so none equals kFill.
int Value(int var, long record, long j, int step) {
  return static_cast<int>(var * 100000 + record * 100 + j * 10 + step % 10);
}

// The values each record of each variable should read as.
struct Model {
  // Shared by both variables: a put to one lengthens the other too, whose new records then read as
  // fill.
  long records = 0;
  std::map<long, std::vector<int>> values[2];
  // Starts from all fill and lays the written rows over it. With 12 records and only record 7
  // written, 48 ints come back, of which 28 to 31 are not fill. Each key must be below `records`,
  // which Run ensures by raising it after a put.
  std::vector<int> Expected(int var) const {
    std::vector<int> all(static_cast<size_t>(records * kWidth), kFill);
    for (const auto& r : values[var])
      std::copy(r.second.begin(), r.second.end(), all.begin() + r.first * kWidth);
    return all;
  }
};

class Writer {
 public:
  // Uses EXPECT throughout, since the ASSERT macros return from the function and cannot stand in a
  // constructor.
  Writer(const std::string& path, int codec, bool split) : path_(path), split_(split) {
    EXPECT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id_), 0);
    int dims[2] = {zvdimdef(id_, "t", ZV_UNLIMITED), zvdimdef(id_, "w", kWidth)};
    for (int v = 0; v < 2; ++v) {
      EXPECT_EQ(zvvardef(id_, v == 0 ? "a" : "b", ZV_INT, 2, dims), v);
      EXPECT_EQ(zvattput(id_, v, "_FillValue", ZV_INT, 1, &kFill), 0);
      const long lengths[2] = {kChunkRecords[v], kWidth};
      EXPECT_EQ(zvvardefchunk(id_, v, lengths), 0);
      if (codec != ZV_CODEC_NONE) {
        EXPECT_EQ(zvvardefcodec(id_, v, codec, 0, 1), 0);
      }
    }
    EXPECT_EQ(zvendef(id_), 0);
  }
  ~Writer() {
    if (id_ >= 0) zvclose(id_);
  }
  // A kReopen step replaces the handle, so fetch it again after Run.
  int id() const { return id_; }

  // Carries out one step on the file and mirrors it in the model; `index` becomes the last digit
  // of the values written.
  void Run(const Step& s, int index, Model* model) {
    switch (s.op) {
      case Op::kSync:
        ASSERT_EQ(zvsync(id_), 0);
        return;
      case Op::kReopen:
        ASSERT_EQ(zvclose(id_), 0);
        ASSERT_EQ(zv__open(path_.c_str(), ZV_WRITE, nullptr, &id_), 0);
        return;
      case Op::kPart: {
        std::vector<int> part(static_cast<size_t>(s.count));
        auto& row = model->values[s.var][s.first];
        // Fills only a row that is new; an existing one keeps the values outside the part. Writing
        // values 1 and 2 of record 2 at step 1 turns 200, 210, 220, 230 into 200, 211, 221, 230.
        row.resize(kWidth, kFill);
        for (long j = 0; j < s.count; ++j)
          row[s.first_value + j] = part[j] = Value(s.var, s.first, s.first_value + j, index);
        const long start[2] = {s.first, s.first_value}, count[2] = {1, s.count};
        ASSERT_EQ(zvvarput(id_, s.var, start, count, part.data()), 0);
        break;
      }
      case Op::kRecords:
      case Op::kLongs: {
        std::vector<int> ints;
        for (long r = s.first; r < s.first + s.count; ++r) {
          auto& row = model->values[s.var][r];
          row.assign(kWidth, 0);
          for (long j = 0; j < kWidth; ++j) ints.push_back(row[j] = Value(s.var, r, j, index));
        }
        // A fatal failure inside Put returns from Put alone; the wrapper makes Run stop too.
        ASSERT_NO_FATAL_FAILURE(Put(s, ints));
        break;
      }
    }
    // For kPart the count is in values, so the step reaches just one record. The maximum keeps
    // rewrites of early records from shrinking the model.
    model->records = std::max(model->records, s.first + (s.op == Op::kPart ? 1 : s.count));
  }

 private:
  // Sends the same values either in one call or, when split, as columns 0-1 and then 2-3 of each
  // record, so three records take six calls.
  void Put(const Step& s, const std::vector<int>& ints) {
    const std::vector<long> longs(ints.begin(), ints.end());
    auto put = [&](long record, long count, long value, long values, size_t at) {
      const long start[2] = {record, value}, edges[2] = {count, values};
      return s.op == Op::kLongs ? zvvarputlong(id_, s.var, start, edges, longs.data() + at)
                                : zvvarput(id_, s.var, start, edges, ints.data() + at);
    };
    if (!split_) {
      ASSERT_EQ(put(s.first, s.count, 0, kWidth, 0), 0);
      return;
    }
    const long half = kWidth / 2;
    for (long r = 0; r < s.count; ++r) {
      const size_t at = static_cast<size_t>(r * kWidth);
      ASSERT_EQ(put(s.first + r, 1, 0, half, at), 0);
      ASSERT_EQ(put(s.first + r, 1, half, kWidth - half, at + half), 0);
    }
  }

  std::string path_;
  bool split_;
  int id_ = -1;
};

std::vector<int> ReadAll(int id, int var, long records) {
  // Zeros rather than kFill, so that values a read leaves untouched do not pass for fill.
  std::vector<int> got(static_cast<size_t>(records * kWidth), 0);
  const long start[2] = {0, 0}, count[2] = {records, kWidth};
  EXPECT_EQ(zvvarget(id, var, start, count, got.data()), 0);
  return got;
}

void ExpectReads(int id, const Model& model, const std::string& when) {
  long records = -1;
  ASSERT_EQ(zvdiminq(id, 0, nullptr, &records), 0);
  // Checked fatally first, because this count sizes the reads compared below.
  ASSERT_EQ(records, model.records) << when;
  for (int v = 0; v < 2; ++v)
    EXPECT_EQ(ReadAll(id, v, records), model.Expected(v)) << "variable " << v << ", " << when;
}

class RecordAppends : public ::testing::TestWithParam<int> {};

TEST_P(RecordAppends, WholeRecordPutsReadAsTheGeneralPathsDo) {
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.what);
    if (script.tiny_buffers) setenv("ZARVO_CHUNK_CACHE", "0", 1);
    for (bool split : {false, true}) {
      SCOPED_TRACE(split ? "split into half records" : "whole records");
      TempDir dir;
      const std::string path = dir.file("r.zv");
      Model model;
      {
        // The inner block ends the Writer's life, closing its handle before the file is opened
        // again for reading.
        Writer writer(path, GetParam(), split);
        for (size_t i = 0; i < script.steps.size(); ++i)
          ASSERT_NO_FATAL_FAILURE(writer.Run(script.steps[i], static_cast<int>(i), &model));
        ExpectReads(writer.id(), model, "in the writing handle");
      }
      int id = -1;
      ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
      ExpectReads(id, model, "after reopening");
      ASSERT_EQ(zvclose(id), 0);
    }
    unsetenv("ZARVO_CHUNK_CACHE");
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, RecordAppends, ::testing::Values(ZV_CODEC_NONE, ZV_CODEC_LZ4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == ZV_CODEC_NONE ? "Uncompressed" : "Compressed";
                         });

}  // namespace
}  // namespace zvtest
