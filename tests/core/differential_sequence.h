// differential_sequence.h - the state and helpers of one call sequence of
// the differential test (differential_test.cpp): the file's handles, the
// model, the seeded random source, the log of recent calls, and the data
// calls (hyperslab writes and reads) that the sequence makes in data mode.
//
// Not thread-safe; a sequence runs on one thread.
#ifndef ZARVO_TESTS_DIFFERENTIAL_SEQUENCE_H
#define ZARVO_TESTS_DIFFERENTIAL_SEQUENCE_H

#include <zarvo.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "differential_checks.h"
#include "differential_model.h"

namespace zvtest {

class SequenceState {
 protected:
  SequenceState(uint64_t seed, const std::string& path) : rng_(seed), path_(path) {}

  std::set<std::string> DimNames() const {
    std::set<std::string> s;
    for (auto& d : model_.dims) s.insert(d.name);
    return s;
  }
  std::set<std::string> VarNames() const {
    std::set<std::string> s;
    for (auto& v : model_.vars) s.insert(v.name);
    return s;
  }
  std::set<std::string> AttNames(int owner) {
    std::set<std::string> s;
    for (auto& a : model_.Atts(owner)) s.insert(a.name);
    return s;
  }
  std::string FreshName(const std::set<std::string>& used, size_t max_len = 0) {
    return zvtest::FreshName(rng_, used, max_len);
  }
  std::vector<unsigned char> RandomValues(int type, size_t n) {
    return zvtest::RandomValues(rng_, type, n);
  }

  static std::string Slab(const ModelVar& v, const std::vector<long>& start,
                          const std::vector<long>& count) {
    std::string s;
    for (size_t i = 0; i < v.dims.size(); ++i)
      s += "[" + std::to_string(start[i]) + "+" + std::to_string(count[i]) + "]";
    return s;
  }

  __attribute__((format(printf, 2, 3))) void Log(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log_.push_back(line);
    if (log_.size() > 60) log_.erase(log_.begin());
  }

  void Failed(const std::string& what) {
    if (!error_.empty()) return;
    error_ = what + "\nrecent calls (last one failed):";
    for (auto& line : log_) error_ += "\n  " + line;
  }

  void Mismatch(const std::string& what, int value) {
    Failed(what + " gave " + std::to_string(value) + " (zverr " + std::to_string(zverr) + ")");
  }

  // Whether a change to attribute `name` of owner must be refused because
  // the variable's fill value is fixed by its storage.
  bool FillValueFixed(int owner, const std::string& name) const {
    return owner >= 0 && model_.vars[static_cast<size_t>(owner)].committed && name == "_FillValue";
  }

  // Checks that a call refused for FillValueFixed said so.
  void ExpectFillValueRefusal(const char* call, int got) {
    if (got != -1 || zverr != ZV_EFILLVALUE)
      Mismatch(std::string(call) + " of a stored variable's _FillValue", got);
  }

  int RandomAttOwner() {
    if (model_.vars.empty() || rng_.Chance(3)) return -1;
    return static_cast<int>(rng_.Below(model_.vars.size()));
  }

  int RandomVar() {
    return model_.vars.empty() ? -1 : static_cast<int>(rng_.Below(model_.vars.size()));
  }

  Rng rng_;
  std::string path_;
  Model model_;
  Model at_redef_;
  bool redefined_ = false;
  int id_ = -1;
  int reader_ = -1;  // a read-only handle kept across syncs
  std::vector<std::string> log_;
  std::string error_;
};

// The data-mode calls: writes (some through the long transfer, some adding
// records), reads compared with the model, and a refused read past the end.
class DataCalls : protected SequenceState {
 protected:
  using SequenceState::SequenceState;

  // A random slab of v.  A write to a record variable may start past the
  // records (adding some) unless an edge is 0, so that no call is asked to
  // add records while moving no value.
  void RandomSlab(const ModelVar& v, bool for_write, std::vector<long>& start,
                  std::vector<long>& count) {
    size_t nd = v.dims.size();
    start.assign(nd + 1, 0);
    count.assign(nd + 1, 0);
    bool record = model_.IsRecordVar(v), any_zero = false;
    for (size_t i = 0; i < nd; ++i) {
      long size = model_.DimSize(v.dims[i]);
      if (i == 0 && record && for_write) {
        start[i] = static_cast<long>(rng_.Below(static_cast<size_t>(size) + 3));
        count[i] = static_cast<long>(rng_.Below(4));
      } else {
        start[i] = static_cast<long>(rng_.Below(static_cast<size_t>(size) + 1));
        long room = size - start[i];
        count[i] = static_cast<long>(rng_.Below(static_cast<size_t>(room) + 1));
        if (count[i] == 0 && room > 0 && !rng_.Chance(4))
          count[i] = 1 + static_cast<long>(rng_.Below(static_cast<size_t>(room)));
      }
      any_zero = any_zero || count[i] == 0;
    }
    if (record && for_write && any_zero) {
      start[0] = std::min(start[0], model_.numrecs);
      count[0] = std::min(count[0], model_.numrecs - start[0]);
    }
  }

  static size_t SlabValues(size_t nd, const std::vector<long>& count) {
    size_t n = 1;
    for (size_t i = 0; i < nd; ++i) n *= static_cast<size_t>(count[i]);
    return n;
  }

  void Write() {
    int varid = RandomVar();
    if (varid < 0) return;
    ModelVar& v = model_.vars[varid];
    std::vector<long> start, count;
    RandomSlab(v, true, start, count);
    size_t n = SlabValues(v.dims.size(), count), len = static_cast<size_t>(zvtypelen(v.type));
    std::vector<unsigned char> values = RandomValues(v.type, n + 1);
    bool as_long = v.type == ZV_INT && rng_.Chance(3);
    Log("varput%s %d %s", as_long ? "long" : "", varid, Slab(v, start, count).c_str());
    int got = as_long ? zvvarputlong(id_, varid, start.data(), count.data(), Widen(values).data())
                      : zvvarput(id_, varid, start.data(), count.data(), values.data());
    if (got == -1) return Mismatch("varput", zverr);
    if (model_.IsRecordVar(v) && n > 0) model_.GrowRecords(start[0] + count[0]);
    ForEachSlabValue(model_, v, start, count, [&](size_t at, size_t i) {
      std::memcpy(&v.data[at * len], &values[i * len], len);
      v.known[at] = 1;
    });
  }

  void Read() {
    int varid = RandomVar();
    if (varid < 0) return;
    const ModelVar& v = model_.vars[varid];
    std::vector<long> start, count;
    RandomSlab(v, false, start, count);
    size_t n = SlabValues(v.dims.size(), count);
    bool as_long = v.type == ZV_INT && rng_.Chance(3);
    Log("varget%s %d %s", as_long ? "long" : "", varid, Slab(v, start, count).c_str());
    std::vector<unsigned char> got(n * static_cast<size_t>(zvtypelen(v.type)) + 1);
    if (as_long) {
      std::vector<long> wide(n + 1);
      if (zvvargetlong(id_, varid, start.data(), count.data(), wide.data()) == -1)
        return Mismatch("vargetlong", zverr);
      got = Narrow(wide);
    } else if (zvvarget(id_, varid, start.data(), count.data(), got.data()) == -1) {
      return Mismatch("varget", zverr);
    }
    if (std::string diff = CompareSlab(model_, varid, start, count, got.data()); !diff.empty())
      Failed("read: " + diff);
    CheckLayout(varid);
  }

  // The layout a variable was given, as the file reports it; a variable
  // with storage keeps it.
  void CheckLayout(int varid) {
    const ModelVar& v = model_.vars[static_cast<size_t>(varid)];
    int chunked = -1, codec = -1, level = -1, shuffle = -1;
    std::vector<long> lengths(v.dims.size() + 1, 0);
    if (zvvarinqchunk(id_, varid, &chunked, lengths.data()) == -1 ||
        zvvarinqcodec(id_, varid, &codec, &level, &shuffle) == -1)
      return Mismatch("varinqchunk", zverr);
    lengths.resize(v.chunks.size());
    if (chunked != !v.chunks.empty() || lengths != v.chunks || codec != v.codec ||
        level != v.level || shuffle != v.shuffle)
      return Failed("variable " + std::to_string(varid) + " reports another layout");
    if (model_.format == ZV_FORMAT_EXTENT && v.committed && rng_.Chance(8) &&
        zvvardefchunk(id_, varid, nullptr) != -1)
      Failed("vardefchunk in data mode succeeded");
  }

  // Reading the record just past the last is refused and changes nothing.
  void ReadOutsideRecords() {
    int varid = RandomVar();
    if (varid < 0 || !model_.IsRecordVar(model_.vars[varid])) return;
    const ModelVar& v = model_.vars[varid];
    std::vector<long> start(v.dims.size(), 0), count(v.dims.size(), 1);
    start[0] = model_.numrecs;
    Log("varget past the records %d", varid);
    std::vector<unsigned char> got(model_.ValuesPerRecord(v) * 8 + 8);
    if (zvvarget(id_, varid, start.data(), count.data(), got.data()) != -1 || zverr != ZV_EEDGE)
      return Mismatch("varget past the records (status)", zverr);
    long size = -1;
    if (zvdiminq(id_, model_.recdim, nullptr, &size) == -1 || size != model_.numrecs)
      return Mismatch("record count after a refused read", static_cast<int>(size));
  }
};

}  // namespace zvtest

#endif  // ZARVO_TESTS_DIFFERENTIAL_SEQUENCE_H
