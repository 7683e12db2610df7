// Random schemas and random call sequences, each applied to a real file and
// to a plain in-memory model (differential_model.h); every answer of the
// file must match the model, before and after closing and reopening.
//
// Deterministic per seed.  ZARVO_DIFF_SEQUENCES raises the number of
// sequences for long local runs; ZARVO_DIFF_SEED replays a single seed (or,
// with ZARVO_DIFF_SEQUENCES, starts there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core_testing.h"
#include "differential_lifecycle.h"
#include "engine/extent_store.h"

namespace zvtest {
namespace {

// One random call sequence against one file.
class Sequence : private LifecycleCalls {
 public:
  Sequence(uint64_t seed, const std::string& path) : LifecycleCalls(seed, path) {}

  // Returns "" on success, or what went wrong with the recent call log.
  std::string Run() {
    // The format is drawn first because later steps depend on it: it picks the create flag here,
    // the range of types in RandomType and whether AddVar sets up chunks.
    model_.format = rng_.Pick<int>({ZV_FORMAT_COMPACT, ZV_FORMAT_LARGE, ZV_FORMAT_EXTENT});
    const int flags = model_.format == ZV_FORMAT_LARGE    ? ZV_LARGE
                      : model_.format == ZV_FORMAT_EXTENT ? ZV_EXTENT
                                                          : ZV_CLOBBER;
    size_t reserve = rng_.Pick<size_t>({0, 0, 256, 8192});
    unsigned hint = rng_.Pick<unsigned>({0, 0, 512, 65536});
    Log("create flags=%d reserve=%zu hint=%u", flags, reserve, hint);
    if (int st = zv__create(path_.c_str(), flags, reserve, &hint, &id_); st != 0) {
      Mismatch("create", st);
      return error_;
    }
    // Gives 20 to 59 steps. The loop ends at the first mismatch, since after it the file and the
    // model no longer describe the same state.
    int steps = 20 + static_cast<int>(rng_.Below(40));
    for (int i = 0; i < steps && error_.empty(); ++i) Step();
    if (error_.empty()) CloseAndCheck();
    // Both handles are closed here even after a mismatch, so a failing sequence leaves no file
    // open for the next one. The results are ignored because error_ already holds the verdict.
    if (id_ >= 0) zvclose(id_);
    if (reader_ >= 0) zvclose(reader_);
    return error_;
  }

 private:
  // Draws one call that suits the current mode; the case labels act as weights. In define mode 5
  // of the 20 numbers reach Endef, so definitions come in short bursts. In data mode 9 of 20 reach
  // Write, through the first six cases and the default. A step whose method finds nothing to work
  // on makes no call but still counts.
  void Step() {
    if (model_.define_mode) {
      switch (rng_.Below(20)) {
        case 0:
        case 1:
        case 2:
          return AddDim();
        case 3:
        case 4:
        case 5:
        case 6:
          return AddVar();
        case 7:
        case 8:
        case 9:
          return PutAtt();
        case 10:
          return DelAtt();
        case 11:
          return Rename(false);
        case 12:
          return SetFill();
        case 13:
          return AbortRedefinition();
        case 14:
          return CloseAndCheck();
        default:
          return Endef();
      }
    }
    switch (rng_.Below(20)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
        return Write();
      case 6:
      case 7:
      case 8:
      case 9:
        return Read();
      case 10:
        return Rename(true);
      case 11:
        return SetFill();
      case 12:
        return Sync();
      case 13:
      case 14:
        return Redef();
      case 15:
        return rng_.Chance(4) ? AbortInDataMode() : CloseAndCheck();
      case 16:
        return ReadOutsideRecords();
      default:
        return Write();
    }
  }

  // The classic formats know six types; the extent format eleven.
  int RandomType() {
    const size_t types = model_.format == ZV_FORMAT_EXTENT ? 11 : 6;
    // Type codes run without gaps from 1, so the draw is shifted by one: 1 to 6, or 1 to 11 in the
    // extent format.
    return 1 + static_cast<int>(rng_.Below(types));
  }

  void AddDim() {
    if (model_.dims.size() >= 6) return;
    // At most one dimension may be unlimited; once recdim is set, this stays false.
    bool unlimited = model_.recdim < 0 && rng_.Chance(3);
    // Mostly tiny sizes (many runs per slab), sometimes one long enough that
    // a run outgrows the smallest I/O buffer.
    long size = rng_.Chance(8) ? 200 + static_cast<long>(rng_.Below(800))
                               : 1 + static_cast<long>(rng_.Below(4));
    // The model keeps an unlimited dimension with size 0, which is also the size passed to
    // zvdimdef. Code that multiplies sizes must therefore skip it.
    ModelDim d{FreshName(DimNames()), unlimited ? 0 : size};
    Log("dimdef %s %ld", d.name.c_str(), d.size);
    int got = zvdimdef(id_, d.name.c_str(), d.size);
    // Ids are handed out in order of definition, so with two dimensions known the next must be 2.
    // A failed call returns another number and is caught by the same test.
    if (got != static_cast<int>(model_.dims.size())) return Mismatch("dimdef id", got);
    if (unlimited) model_.recdim = got;
    model_.dims.push_back(d);
  }

  void AddVar() {
    if (model_.vars.size() >= 7) return;
    ModelVar v;
    v.name = FreshName(VarNames());
    v.type = RandomType();
    int nd = static_cast<int>(rng_.Below(5));
    std::vector<int> fixed;
    for (size_t d = 0; d < model_.dims.size(); ++d)
      if (static_cast<int>(d) != model_.recdim) fixed.push_back(static_cast<int>(d));
    // Only the first dimension may be the record dimension, so a record variable needs at least
    // one. The others come from fixed, possibly the same one twice; if fixed is empty they are
    // left out, and the variable ends up with fewer than nd dimensions.
    bool record = model_.recdim >= 0 && nd > 0 && rng_.Chance(2);
    for (int i = 0; i < nd; ++i) {
      if (i == 0 && record)
        v.dims.push_back(model_.recdim);
      else if (!fixed.empty())
        v.dims.push_back(fixed[rng_.Below(fixed.size())]);
    }
    // At most 4096 values per record (or in all), so that the model stays small.
    auto values = [&] {
      long n = 1;
      // Starts past the record dimension, whose size of 0 would make the product 0.
      for (size_t i = record ? 1 : 0; i < v.dims.size(); ++i) n *= model_.dims[v.dims[i]].size;
      return n;
    };
    while (values() > 4096) v.dims.pop_back();
    Log("vardef %s type=%d ndims=%zu", v.name.c_str(), v.type, v.dims.size());
    int got = zvvardef(id_, v.name.c_str(), v.type, static_cast<int>(v.dims.size()),
                       v.dims.empty() ? nullptr : v.dims.data());
    if (got != static_cast<int>(model_.vars.size())) return Mismatch("vardef id", got);
    if (model_.format == ZV_FORMAT_EXTENT && record) {
      // Unless chunked otherwise: as many records as fill 1 MiB, the rest whole.
      v.chunks.push_back(std::max(1L, (1L << 20) / (values() * zvtypelen(v.type))));
      for (size_t i = 1; i < v.dims.size(); ++i) v.chunks.push_back(model_.dims[v.dims[i]].size);
    }
    if (model_.format == ZV_FORMAT_EXTENT && !v.dims.empty() && rng_.Chance(2)) {
      // ChooseChunks appends one length per dimension, so the default lengths must go first.
      v.chunks.clear();
      ChooseChunks(&v, got);
    }
    // ChooseChunks reports trouble only through error_; the variable then stays out of the model.
    if (!error_.empty()) return;
    model_.vars.push_back(v);
  }

  // Random chunk shapes (some past their dimension), codecs and shuffle.
  void ChooseChunks(ModelVar* v, int varid) {
    for (size_t i = 0; i < v->dims.size(); ++i) {
      const long size = model_.dims[v->dims[i]].size;
      // Lengths run from 1 to size + 2, so a dimension of 4 gets 1 to 6. The record dimension has
      // size 0 in the model and is treated as 3, giving 1 to 5.
      v->chunks.push_back(
          1 + static_cast<long>(rng_.Below(static_cast<size_t>(size > 0 ? size : 3) + 2)));
    }
    static const int kLevels[][2] = {{ZV_CODEC_NONE, 0}, {ZV_CODEC_ZSTD, 1}, {ZV_CODEC_ZSTD, 0},
                                     {ZV_CODEC_LZ4, 1},  {ZV_CODEC_LZ4, 9},  {ZV_CODEC_DEFLATE, 0}};
    const auto& pick = kLevels[rng_.Below(6)];
    v->codec = pick[0];
    v->shuffle = static_cast<int>(rng_.Below(2));
    Log("vardefchunk %d codec=%d level=%d shuffle=%d", varid, v->codec, pick[1], v->shuffle);
    if (zvvardefchunk(id_, varid, v->chunks.data()) == -1) return Mismatch("vardefchunk", zverr);
    if (zvvardefcodec(id_, varid, v->codec, pick[1], v->shuffle) == -1)
      return Mismatch("vardefcodec", zverr);
    // The model takes the level that the library reports, not the one asked for in pick[1]. The
    // query must follow zvvardefcodec, which sets it.
    if (zvvarinqcodec(id_, varid, nullptr, &v->level, nullptr) == -1)
      return Mismatch("varinqcodec", zverr);
  }

  // Adds or replaces an attribute of a variable or, with a negative owner, of the file. Picking an
  // existing name now and then exercises replacement.
  void PutAtt() {
    int owner = RandomAttOwner();
    auto& atts = model_.Atts(owner);
    ModelAtt a;
    a.type = RandomType();
    a.count = static_cast<int>(rng_.Below(6));
    if (owner >= 0 && rng_.Chance(3)) {
      // Mostly one value of the variable's own type, which fills it.
      a.name = "_FillValue";
      if (!rng_.Chance(4)) a.type = model_.vars[static_cast<size_t>(owner)].type;
      if (!rng_.Chance(4)) a.count = 1;
    } else if (!atts.empty() && rng_.Chance(3)) {
      a.name = atts[rng_.Below(atts.size())].name;
    } else {
      a.name = FreshName(AttNames(owner));
    }
    a.bytes = RandomValues(a.type, static_cast<size_t>(a.count));
    // zvattputlong takes no type, so it is tried only where the model expects ZV_INT. The model
    // keeps the int bytes either way.
    bool as_long = a.type == ZV_INT && rng_.Chance(3);
    Log("attput%s var=%d %s type=%d count=%d", as_long ? "long" : "", owner, a.name.c_str(), a.type,
        a.count);
    int got;
    // One spare value, so that no call sees a null pointer for count 0.
    std::vector<unsigned char> padded = a.bytes;
    // Only the copy is padded. The call still passes a.count, and a.bytes enters the model at its
    // exact length.
    padded.resize(padded.size() + 8);
    if (as_long) {
      std::vector<long> wide = Widen(padded);
      got = zvattputlong(id_, owner, a.name.c_str(), a.count, wide.data());
    } else {
      got = zvattput(id_, owner, a.name.c_str(), a.type, a.count, padded.data());
    }
    // This test comes before the one for -1 because here a refusal is the right answer. The model
    // is left unchanged.
    if (FillValueFixed(owner, a.name)) return ExpectFillValueRefusal("attput", got);
    if (got == -1) return Mismatch("attput", zverr);
    for (auto& old : atts)
      if (old.name == a.name) {
        // A replaced attribute keeps its place in the list, while a new one goes to the end.
        old = a;
        return;
      }
    atts.push_back(a);
  }

  void DelAtt() {
    int owner = RandomAttOwner();
    auto& atts = model_.Atts(owner);
    if (atts.empty()) return;
    size_t which = rng_.Below(atts.size());
    Log("attdel var=%d %s", owner, atts[which].name.c_str());
    int got = zvattdel(id_, owner, atts[which].name.c_str());
    // The name is looked up before the erase below, which would shift another attribute into this
    // index.
    if (FillValueFixed(owner, atts[which].name)) return ExpectFillValueRefusal("attdel", got);
    if (got == -1) return Mismatch("attdel", zverr);
    atts.erase(atts.begin() + static_cast<long>(which));
  }

  // In data mode only to a name no longer than the current one.
  void Rename(bool data_mode) {
    // If a dimension or variable is drawn but none is defined, the last branch renames an
    // attribute instead.
    int kind = static_cast<int>(rng_.Below(3));
    if (kind == 0 && !model_.dims.empty()) {
      auto& d = model_.dims[rng_.Below(model_.dims.size())];
      // A limit of 0 means any length. An empty result means that no fresh name fits, and the step
      // makes no call.
      std::string name = FreshName(DimNames(), data_mode ? d.name.size() : 0);
      if (name.empty()) return;
      int dimid = static_cast<int>(&d - model_.dims.data());
      Log("dimrename %d %s", dimid, name.c_str());
      if (zvdimrename(id_, dimid, name.c_str()) == -1) return Mismatch("dimrename", zverr);
      d.name = name;
    } else if (kind == 1 && !model_.vars.empty()) {
      auto& v = model_.vars[rng_.Below(model_.vars.size())];
      std::string name = FreshName(VarNames(), data_mode ? v.name.size() : 0);
      if (name.empty()) return;
      int varid = static_cast<int>(&v - model_.vars.data());
      Log("varrename %d %s", varid, name.c_str());
      if (zvvarrename(id_, varid, name.c_str()) == -1) return Mismatch("varrename", zverr);
      v.name = name;
    } else {
      int owner = RandomAttOwner();
      auto& atts = model_.Atts(owner);
      if (atts.empty()) return;
      auto& a = atts[rng_.Below(atts.size())];
      std::string name = FreshName(AttNames(owner), data_mode ? a.name.size() : 0);
      const std::string fill_name = "_FillValue";
      // Tries the special name only where the variable lacks it. In data mode the old name must
      // have at least 10 characters, the length of _FillValue. This can also fill in for an empty
      // fresh name, so the check for empty comes after it.
      if (owner >= 0 && rng_.Chance(4) && AttNames(owner).count(fill_name) == 0 &&
          (!data_mode || fill_name.size() <= a.name.size()))
        name = fill_name;
      if (name.empty()) return;
      Log("attrename var=%d %s %s", owner, a.name.c_str(), name.c_str());
      int got = zvattrename(id_, owner, a.name.c_str(), name.c_str());
      // Both names count: renaming an attribute away from _FillValue can be refused just as
      // renaming one to it can.
      if (FillValueFixed(owner, a.name) || FillValueFixed(owner, name))
        return ExpectFillValueRefusal("attrename", got);
      if (got == -1) return Mismatch("attrename", zverr);
      a.name = name;
    }
  }

  void SetFill() {
    int mode = rng_.Chance(2) ? ZV_FILL : ZV_NOFILL;
    Log("setfill %d", mode);
    int old = zvsetfill(id_, mode);
    // zvsetfill returns the mode it replaces, so each call checks the mode that the model
    // remembered from before.
    if (old != model_.fill) return Mismatch("setfill previous", old);
    model_.fill = mode;
  }
};

int EnvCount(const char* name, int fallback) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return v && *v ? std::atoi(v) : fallback;
}

TEST(Differential, RandomSequencesMatchTheModel) {
  TempDir dir;
  ScopedOptions quiet(0);
  const char* one = std::getenv("ZARVO_DIFF_SEED");
  uint64_t first = one && *one ? std::strtoull(one, nullptr, 10) : 1;
  // A given seed runs alone unless a number of sequences is also set; without either, seeds 1 to
  // 1000 run.
  int sequences = EnvCount("ZARVO_DIFF_SEQUENCES", one && *one ? 1 : 1000);
  int failures = 0;
  // Stops after three failing seeds, so that one broken call does not flood the output.
  for (int i = 0; i < sequences && failures < 3; ++i) {
    uint64_t seed = first + static_cast<uint64_t>(i);
    std::string path = dir.file("seq.zv");
    // Every other sequence keeps its chunk indexes in leaves of one to four
    // chunks from the first entry on, so that every path through leaves
    // (split, emptied, rewritten, read back by a reader) meets the model.
    zarvo::internal::IndexPagingForTests() =
        seed % 2 == 0 ? zarvo::internal::IndexPaging{0, static_cast<uint32_t>(1 + seed / 2 % 4)}
                      : zarvo::internal::IndexPaging{};
    // The paging set above is shared state, so it must be in place before Run creates the file.
    // Seeds 2, 4, 6 and 8 give leaves of 2, 3, 4 and 1 chunks; odd seeds put the default back.
    std::string error = Sequence(seed, path).Run();
    if (!error.empty()) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << " (replay with ZARVO_DIFF_SEED=" << seed
                    << (seed % 2 == 0 ? ", chunk indexes in leaves" : "") << "): " << error;
    }
    ::remove(path.c_str());
  }
}

}  // namespace
}  // namespace zvtest
