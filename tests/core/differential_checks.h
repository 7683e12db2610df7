// differential_checks.h - the pieces of the differential test that do not
// depend on the call sequence: a seeded random source whose results do not
// depend on the standard library, random values and names, and the
// comparison of an open file with the model (schema, attribute order and
// every known value).
//
// Not thread-safe; each sequence has its own random source.
#ifndef ZARVO_TESTS_DIFFERENTIAL_CHECKS_H
#define ZARVO_TESTS_DIFFERENTIAL_CHECKS_H

#include <zarvo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "differential_model.h"

namespace zvtest {

// splitmix64: the same numbers for a seed on every platform and library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
  bool Chance(unsigned one_in) { return Below(one_in) == 0; }
  template <typename T>
  T Pick(std::initializer_list<T> choices) {
    return *(choices.begin() + Below(choices.size()));
  }

 private:
  uint64_t state_;
};

// count random values of a type, as bytes in host order.  Floating values
// are finite, so that they compare bit for bit.
inline std::vector<unsigned char> RandomValues(Rng& rng, int type, size_t count) {
  size_t len = static_cast<size_t>(zvtypelen(type));
  std::vector<unsigned char> out(count * len);
  for (size_t i = 0; i < count; ++i) {
    uint64_t r = rng.Next();
    unsigned char* p = &out[i * len];
    if (type == ZV_FLOAT) {
      float f = static_cast<float>(static_cast<int32_t>(r)) / 1024.0f;
      std::memcpy(p, &f, len);
    } else if (type == ZV_DOUBLE) {
      double d = static_cast<double>(static_cast<int64_t>(r)) / 3.0;
      std::memcpy(p, &d, len);
    } else {
      std::memcpy(p, &r, len);
    }
  }
  return out;
}

inline std::vector<long> Widen(const std::vector<unsigned char>& ints) {
  std::vector<long> out(ints.size() / 4);
  for (size_t i = 0; i < out.size(); ++i) {
    int32_t v;
    std::memcpy(&v, &ints[i * 4], 4);
    out[i] = v;
  }
  return out;
}

inline std::vector<unsigned char> Narrow(const std::vector<long>& wide) {
  std::vector<unsigned char> out(wide.size() * 4);
  for (size_t i = 0; i < wide.size(); ++i) {
    int32_t v = static_cast<int32_t>(wide[i]);
    std::memcpy(&out[i * 4], &v, 4);
  }
  return out;
}

// A name not in used; longest max_len bytes when max_len > 0 (an empty
// string when no such name was found).  Some names carry multi-byte UTF-8.
inline std::string FreshName(Rng& rng, const std::set<std::string>& used, size_t max_len) {
  static const char* const kPieces[] = {"a", "b", "t", "x",        "_",           "7",
                                        "Z", ".", "-", "\xc3\xa9", "\xe6\xb8\xa9"};
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::string name = rng.Chance(2) ? "v" : "";
    size_t pieces = 1 + rng.Below(rng.Chance(10) ? 40 : 6);
    for (size_t i = 0; i < pieces; ++i)
      name += kPieces[rng.Below(sizeof kPieces / sizeof *kPieces)];
    if (name[0] == '.' || name[0] == '-') name[0] = 'n';
    if (name.size() > ZV_MAX_NAME) name.resize(ZV_MAX_NAME / 2);
    if (max_len > 0 && name.size() > max_len) continue;
    if (!used.count(name)) return name;
  }
  return "";
}

// Compares the values of a slab read from variable varid with the model;
// returns "" or the first difference.
inline std::string CompareSlab(const Model& m, int varid, const std::vector<long>& start,
                               const std::vector<long>& count, const unsigned char* got) {
  const ModelVar& v = m.vars[varid];
  size_t len = static_cast<size_t>(zvtypelen(v.type));
  std::string diff;
  ForEachSlabValue(m, v, start, count, [&](size_t at, size_t i) {
    if (!diff.empty() || !v.known[at]) return;
    if (std::memcmp(&v.data[at * len], got + i * len, len) != 0)
      diff = "var " + v.name + " value " + std::to_string(at) + " differs";
  });
  return diff;
}

inline std::string CompareAtts(int id, int var, const std::vector<ModelAtt>& atts) {
  for (size_t a = 0; a < atts.size(); ++a) {
    const ModelAtt& want = atts[a];
    std::string where = "att " + std::to_string(var) + "/" + want.name + ": ";
    char name[ZV_MAX_NAME + 1] = "";
    if (zvattname(id, var, static_cast<int>(a), name) == -1 || want.name != name)
      return where + "wrong name at place " + std::to_string(a) + " (" + name + ")";
    int type = 0, count = -1;
    if (zvattinq(id, var, name, &type, &count) == -1 || type != want.type || count != want.count)
      return where + "type/count " + std::to_string(type) + "/" + std::to_string(count);
    std::vector<unsigned char> got(want.bytes.size() + 1);
    if (zvattget(id, var, name, got.data()) == -1 ||
        (!want.bytes.empty() && std::memcmp(got.data(), want.bytes.data(), want.bytes.size()) != 0))
      return where + "values differ";
  }
  char name[ZV_MAX_NAME + 1];
  if (zvattname(id, var, static_cast<int>(atts.size()), name) != -1 || zverr != ZV_ENOTATT)
    return "att " + std::to_string(var) + ": one attribute too many";
  return "";
}

// The whole file against the model: schema, names both ways, attributes in
// order, and every known value.
inline std::string CompareWholeFile(int id, const Model& m) {
  int ndims, nvars, ngatts, recdim;
  if (zvinquire(id, &ndims, &nvars, &ngatts, &recdim) == -1) return "inquire failed";
  if (ndims != static_cast<int>(m.dims.size()) || nvars != static_cast<int>(m.vars.size()) ||
      ngatts != static_cast<int>(m.gatts.size()) || recdim != m.recdim)
    return "inquire: " + std::to_string(ndims) + " dims " + std::to_string(nvars) + " vars " +
           std::to_string(ngatts) + " gatts rec " + std::to_string(recdim);
  int format = 0;
  if (zv_inq_format(id, &format) == -1 || format != m.format) return "format";
  for (int d = 0; d < ndims; ++d) {
    char name[ZV_MAX_NAME + 1] = "";
    long size = -1;
    if (zvdiminq(id, d, name, &size) == -1 || m.dims[d].name != name || size != m.DimSize(d))
      return "dim " + std::to_string(d) + ": " + name + " " + std::to_string(size);
    if (zvdimid(id, name) != d) return "dimid of " + m.dims[d].name;
  }
  if (std::string diff = CompareAtts(id, -1, m.gatts); !diff.empty()) return diff;
  for (int v = 0; v < nvars; ++v) {
    const ModelVar& want = m.vars[v];
    char name[ZV_MAX_NAME + 1] = "";
    int type = 0, nd = -1, natts = -1;
    std::vector<int> dimids(ZV_MAX_VAR_DIMS, -1);
    if (zvvarinq(id, v, name, &type, &nd, dimids.data(), &natts) == -1 || want.name != name ||
        type != want.type || nd != static_cast<int>(want.dims.size()) ||
        natts != static_cast<int>(want.atts.size()) ||
        !std::equal(want.dims.begin(), want.dims.end(), dimids.begin()))
      return "var " + std::to_string(v) + ": schema differs (" + name + ")";
    if (zvvarid(id, name) != v) return "varid of " + want.name;
    if (std::string diff = CompareAtts(id, v, want.atts); !diff.empty()) return diff;
    std::vector<long> start(want.dims.size() + 1, 0), count(want.dims.size() + 1, 0);
    for (size_t i = 0; i < want.dims.size(); ++i) count[i] = m.DimSize(want.dims[i]);
    std::vector<unsigned char> got(m.ValueCount(want) * static_cast<size_t>(zvtypelen(type)) + 1);
    if (zvvarget(id, v, start.data(), count.data(), got.data()) == -1)
      return "var " + want.name + ": whole read failed with " + std::to_string(zverr);
    if (std::string diff = CompareSlab(m, v, start, count, got.data()); !diff.empty()) return diff;
  }
  return "";
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_DIFFERENTIAL_CHECKS_H
