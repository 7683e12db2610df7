// differential_model.h - a plain in-memory picture of one zarvo file: its
// dimensions, variables, attributes (in order), record count and every
// value, with a "known" flag per value.  A value is known once written, or
// once filled while fill mode was on; the rest reads back unspecified and is
// not compared.  The differential test applies each call to the file and to
// this model and compares what the file answers with what the model says.
//
// Not thread-safe; one model belongs to one test sequence.
#ifndef ZARVO_TESTS_DIFFERENTIAL_MODEL_H
#define ZARVO_TESTS_DIFFERENTIAL_MODEL_H

#include <zarvo.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_testing.h"

namespace zvtest {

struct ModelAtt {
  std::string name;
  int type = 0;
  int count = 0;
  std::vector<unsigned char> bytes;
};

struct ModelDim {
  std::string name;
  long size = 0;  // 0: the record dimension
};

struct ModelVar {
  std::string name;
  int type = 0;
  std::vector<int> dims;
  std::vector<ModelAtt> atts;
  std::vector<unsigned char> data;  // every value, row-major, records first
  std::vector<char> known;          // one flag per value
  bool committed = false;           // storage given by an endef already: _FillValue is fixed
  std::vector<long> chunks;         // empty: contiguous
  int codec = 0, level = 0, shuffle = 0;
};

struct Model {
  std::vector<ModelDim> dims;
  std::vector<ModelVar> vars;
  std::vector<ModelAtt> gatts;
  int recdim = -1;
  long numrecs = 0;
  bool define_mode = true;
  int fill = ZV_FILL;
  int format = ZV_FORMAT_COMPACT;

  bool IsRecordVar(const ModelVar& v) const { return !v.dims.empty() && v.dims[0] == recdim; }

  long DimSize(int d) const { return d == recdim ? numrecs : dims[d].size; }

  // Values of one record of a record variable, or of the whole of a fixed one.
  size_t ValuesPerRecord(const ModelVar& v) const {
    size_t n = 1;
    for (size_t i = IsRecordVar(v) ? 1 : 0; i < v.dims.size(); ++i)
      n *= static_cast<size_t>(dims[v.dims[i]].size);
    return n;
  }

  size_t ValueCount(const ModelVar& v) const {
    return ValuesPerRecord(v) * (IsRecordVar(v) ? static_cast<size_t>(numrecs) : 1);
  }

  std::vector<ModelAtt>& Atts(int var) { return var < 0 ? gatts : vars[var].atts; }

  // A variable's fill value: one _FillValue of its own type, else the type's.
  static std::vector<unsigned char> FillOf(const ModelVar& v) {
    for (const ModelAtt& a : v.atts)
      if (a.name == "_FillValue" && a.type == v.type && a.count == 1) return a.bytes;
    return FillBytes(v.type);
  }

  // Whether values never written read as fill: in fill mode, and always in
  // the extent format.
  bool Fills() const { return fill == ZV_FILL || format == ZV_FORMAT_EXTENT; }

  // Gives storage to the variables defined since the last endef, as endef
  // does: filled when fill mode is on now, unknown otherwise.
  void CommitNewVariables() {
    for (auto& v : vars) {
      if (v.committed) continue;
      v.committed = true;
      ResizeValues(v, ValueCount(v), Fills());
    }
  }

  // Adds records up to new_count to every record variable, as a write past
  // the end does.
  void GrowRecords(long new_count) {
    if (new_count <= numrecs) return;
    numrecs = new_count;
    for (auto& v : vars)
      if (v.committed && IsRecordVar(v)) ResizeValues(v, ValueCount(v), Fills());
  }

  void ResizeValues(ModelVar& v, size_t count, bool filled) {
    size_t len = static_cast<size_t>(zvtypelen(v.type));
    size_t old = v.known.size();
    v.data.resize(count * len);
    v.known.resize(count, filled ? 1 : 0);
    if (!filled) return;
    std::vector<unsigned char> fill_value = FillOf(v);
    for (size_t i = old; i < count; ++i) std::memcpy(&v.data[i * len], fill_value.data(), len);
  }
};

// Calls fn(value_index_in_variable, value_index_in_slab) for every value of
// the hyperslab start/count of variable v, in row-major order.
template <typename Fn>
void ForEachSlabValue(const Model& m, const ModelVar& v, const std::vector<long>& start,
                      const std::vector<long>& count, Fn fn) {
  size_t nd = v.dims.size();
  for (size_t i = 0; i < nd; ++i)
    if (count[i] == 0) return;
  std::vector<long> at(start.begin(), start.begin() + static_cast<long>(nd));
  size_t slab_index = 0;
  for (;;) {
    size_t var_index = 0;
    for (size_t i = 0; i < nd; ++i)
      var_index =
          var_index * static_cast<size_t>(m.DimSize(v.dims[i])) + static_cast<size_t>(at[i]);
    fn(var_index, slab_index++);
    size_t i = nd;
    while (i > 0) {
      --i;
      if (++at[i] < start[i] + count[i]) break;
      at[i] = start[i];
      if (i == 0) return;
    }
    if (nd == 0) return;
  }
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_DIFFERENTIAL_MODEL_H
