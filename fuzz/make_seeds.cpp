// Writes the fuzzer's seed corpus: small valid files of every format, each
// showing a different part of the format (an empty schema, every type of
// attribute, fixed and record variables, a scalar, a variable using one
// dimension twice, many records, a redefined file, chunked and compressed
// variables in the extent format, their indexes inline and in leaves), and
// for each classic one the body of
// its current classic header alone, as the fuzz target takes short inputs.
//
// Usage: zarvo_fuzz_seeds DIRECTORY
#include <zarvo.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/extent_store.h"
#include "format_probe.h"

namespace {

bool Seed(const std::string& path, int flags, int kind) {
  int id = -1;
  if (zv__create(path.c_str(), flags, 0, nullptr, &id) != 0) return false;
  if (kind == 0) return zvclose(id) == 0;  // an empty schema
  int t = zvdimdef(id, "time", ZV_UNLIMITED);
  int x = zvdimdef(id, "x", 3);
  signed char bytes[4] = {1, -2, 3, -4};
  double d[2] = {0.5, -1e300};
  zvattput(id, -1, "title", ZV_CHAR, 5, "seeds");
  zvattput(id, -1, "b", ZV_BYTE, 4, bytes);
  zvattput(id, -1, "d", ZV_DOUBLE, 2, d);
  zvattput(id, -1, "empty", ZV_INT, 0, bytes);
  int fixed_dims[2] = {x, x}, rec_dims[2] = {t, x};
  // The extent format holds the wider types too, of variables and attributes.
  const int last_type = flags & ZV_EXTENT ? ZV_UINT64 : ZV_DOUBLE;
  const long long wide[2] = {-5000000000LL, 7};
  if (flags & ZV_EXTENT) zvattput(id, -1, "wide", ZV_INT64, 2, wide);
  for (int type = ZV_BYTE; type <= last_type; ++type) {
    std::string n = std::to_string(type);
    if (kind == 1 || type % 2 == 0) zvvardef(id, ("f" + n).c_str(), type, 2, fixed_dims);
    int v = zvvardef(id, ("r" + n).c_str(), type, 2, rec_dims);
    zvattput(id, v, "units", ZV_CHAR, 1, "m");
    if (kind >= 4) {  // chunked, every codec, with and without shuffle
      const long lengths[2] = {2, 2};
      if (zvvardefchunk(id, v, lengths) == -1 || zvvardefcodec(id, v, type % 4, 0, type % 2) == -1)
        return false;
    }
  }
  zvvardef(id, "scalar", ZV_SHORT, 0, nullptr);
  if (zvendef(id) == -1) return false;
  std::vector<double> values(64, 2.5);
  int ndims = 0, nvars = 0, ngatts = 0, recdim = -1;
  zvinquire(id, &ndims, &nvars, &ngatts, &recdim);
  long records = kind == 2 ? 20 : 2;
  for (int v = 0; v < nvars; ++v) {
    int nd = 0, dims[2] = {-1, -1};
    zvvarinq(id, v, nullptr, nullptr, &nd, dims, nullptr);
    long start[2] = {0, 0}, count[2] = {dims[0] == t ? records : 3, 3};
    if (nd == 2) zvvarput(id, v, start, count, values.data());
    if (nd == 0) zvvarput(id, v, start, start, values.data());
  }
  if (kind == 3) {  // redefined: a second header generation with a new variable
    if (zvredef(id) == -1) return false;
    zvvardef(id, "late", ZV_INT, 1, &t);
    zvattput(id, -1, "history", ZV_CHAR, 9, "redefined");
    if (zvendef(id) == -1) return false;
  }
  return zvclose(id) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  int made = 0;
  for (int flags : {ZV_CLOBBER, ZV_LARGE, ZV_EXTENT})
    for (int kind = 0; kind < 6; ++kind) {
      if (kind >= 4 && flags != ZV_EXTENT) continue;  // only the extent format has chunks
      // Kind 5: the indexes of kind 4 in leaves of two chunks each.
      zarvo::internal::IndexPagingForTests() =
          kind == 5 ? zarvo::internal::IndexPaging{0, 2} : zarvo::internal::IndexPaging{};
      const char* format = flags == ZV_EXTENT ? "extent-" : flags ? "large-" : "compact-";
      std::string path = std::string(argv[1]) + "/seed-" + format + std::to_string(kind) + ".zv";
      if (!Seed(path, flags, kind)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), zvstrerror(zverr));
        return 1;
      }
      ++made;
      // Only whole files of the extent format: the short inputs are bodies of
      // the classic header slots.
      if (flags == ZV_EXTENT) continue;
      std::ifstream in(path, std::ios::binary);
      std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
      std::vector<unsigned char> body = zvtest::CurrentHeaderBody(file);
      body.insert(body.begin(), static_cast<unsigned char>(flags ? 1 : 0));
      std::ofstream out(path + ".header", std::ios::binary);
      out.write(reinterpret_cast<const char*>(body.data()), static_cast<long>(body.size()));
      ++made;
    }
  std::printf("%d seeds in %s\n", made, argv[1]);
  return 0;
}
