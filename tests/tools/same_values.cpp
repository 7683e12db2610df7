// same_values IN OUT [FIRST COUNT] [NAME...]
// Checks that OUT is a copy of IN: the same dimensions (those the copied
// variables use), the same global attributes, and for each variable of OUT
// (exactly the NAMEs when given, else every variable of IN) the same type,
// dimensions, attributes and values, byte for byte; record variables hold
// IN's records FIRST .. FIRST + COUNT - 1 (all records without FIRST COUNT).
// Prints the first difference and exits 1; 0 when OUT is such a copy.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zarvo.h>

namespace {

int differ(const std::string& what) {
  std::fprintf(stderr, "same_values: %s\n", what.c_str());
  return 1;
}

bool same_attributes(int a, int av, int b, int bv, std::string& why) {
  int na = 0, nb = 0;
  if (av == -1) {
    zvinquire(a, nullptr, nullptr, &na, nullptr);
    zvinquire(b, nullptr, nullptr, &nb, nullptr);
  } else {
    zvvarinq(a, av, nullptr, nullptr, nullptr, nullptr, &na);
    zvvarinq(b, bv, nullptr, nullptr, nullptr, nullptr, &nb);
  }
  if (na != nb) return why = "attribute counts differ", false;
  for (int k = 0; k < na; ++k) {
    char name_a[ZV_MAX_NAME + 1], name_b[ZV_MAX_NAME + 1];
    int ta, ca, tb, cb;
    zvattname(a, av, k, name_a);
    zvattname(b, bv, k, name_b);
    zvattinq(a, av, name_a, &ta, &ca);
    if (std::strcmp(name_a, name_b) != 0 || zvattinq(b, bv, name_b, &tb, &cb) == -1 || ta != tb ||
        ca != cb)
      return why = std::string("attribute ") + name_a + " differs", false;
    std::vector<char> va(ca * zvtypelen(ta) + 1), vb(va.size());
    zvattget(a, av, name_a, va.data());
    zvattget(b, bv, name_b, vb.data());
    if (va != vb) return why = std::string("attribute ") + name_a + " values differ", false;
  }
  return true;
}

// One position of the first dimension at a time keeps big files in bounds.
bool same_var(int a, int av, int b, int bv, long first, std::string& why) {
  char name[ZV_MAX_NAME + 1];
  int type, nd, dims[ZV_MAX_VAR_DIMS], recdim;
  zvvarinq(a, av, name, &type, &nd, dims, nullptr);
  zvinquire(a, nullptr, nullptr, nullptr, &recdim);
  int tb, ndb, dimsb[ZV_MAX_VAR_DIMS];
  zvvarinq(b, bv, nullptr, &tb, &ndb, dimsb, nullptr);
  if (type != tb || nd != ndb) return why = std::string(name) + ": type or rank differs", false;
  std::vector<long> start_a(nd, 0), start_b(nd, 0), count(nd, 1);
  long rows = 1;
  size_t row_values = 1;
  for (int d = 0; d < nd; ++d) {
    char da[ZV_MAX_NAME + 1], db[ZV_MAX_NAME + 1];
    long sa, sb;
    zvdiminq(a, dims[d], da, &sa);
    zvdiminq(b, dimsb[d], db, &sb);
    bool record = dims[d] == recdim;
    if (std::strcmp(da, db) != 0 || (!record && sa != sb) || (record && first + sb > sa))
      return why = std::string(name) + ": dimension " + da + " differs", false;
    if (d == 0) rows = sb;
    if (d > 0) count[d] = sb, row_values *= static_cast<size_t>(sb);
  }
  if (!same_attributes(a, av, b, bv, why)) return why = std::string(name) + ": " + why, false;
  bool record = nd > 0 && dims[0] == recdim;
  std::vector<char> va(row_values * zvtypelen(type)), vb(va.size());
  for (long r = 0; r < rows; ++r) {
    if (nd > 0) start_a[0] = r + (record ? first : 0), start_b[0] = r;
    if (zvvarget(a, av, nd ? start_a.data() : nullptr, nd ? count.data() : nullptr, va.data()) ||
        zvvarget(b, bv, nd ? start_b.data() : nullptr, nd ? count.data() : nullptr, vb.data()) ||
        va != vb)
      return why = std::string(name) + ": values differ at " + std::to_string(r), false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return differ("usage: same_values IN OUT [FIRST COUNT] [NAME...]");
  int a = -1, b = -1;
  if (zv__open(argv[1], ZV_NOWRITE, nullptr, &a) || zv__open(argv[2], ZV_NOWRITE, nullptr, &b))
    return differ("cannot open the files");
  int next = 3, recdim_b = -1;
  long first = 0, count = -1;
  if (argc >= 5 && std::strspn(argv[3], "0123456789") == std::strlen(argv[3])) {
    first = std::atol(argv[3]);
    count = std::atol(argv[4]);
    next = 5;
  }
  std::vector<std::string> names(argv + next, argv + argc);
  int nvars_a = 0, nvars_b = 0;
  zvinquire(a, nullptr, &nvars_a, nullptr, nullptr);
  zvinquire(b, nullptr, &nvars_b, nullptr, &recdim_b);
  if (names.empty()) {
    for (int v = 0; v < nvars_a; ++v) {
      char name[ZV_MAX_NAME + 1];
      zvvarinq(a, v, name, nullptr, nullptr, nullptr, nullptr);
      names.push_back(name);
    }
  }
  if (static_cast<int>(names.size()) != nvars_b) return differ("the copy has other variables");
  long records = 0;
  if (recdim_b != -1) zvdiminq(b, recdim_b, nullptr, &records);
  if (count >= 0 && recdim_b != -1 && records != count) return differ("record count differs");
  std::string why;
  if (!same_attributes(a, -1, b, -1, why)) return differ("global " + why);
  for (const std::string& name : names) {
    int av = zvvarid(a, name.c_str()), bv = zvvarid(b, name.c_str());
    if (av == -1 || bv == -1) return differ(name + ": missing");
    if (!same_var(a, av, b, bv, first, why)) return differ(why);
  }
  zvclose(a);
  zvclose(b);
  return 0;
}
