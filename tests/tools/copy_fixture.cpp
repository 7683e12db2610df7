// copy_fixture DIR           writes the files zvcopy's tests copy:
//   DIR/types-compact.zv, DIR/types-large.zv, DIR/types-extent.zv  the same
//       contents in the three formats: a fixed and a record variable of
//       every element type, a scalar, global and variable attributes of
//       every type, three records, and values left unwritten in fill mode
//       (so fill values must come over); rec_i has a _FillValue of its own,
//       fixed_f one of the wrong type (which fills nothing)
//   DIR/wide-large.zv   large format with a dimension of 2^32: no compact copy
// copy_fixture --big FILE MIB [extent]   a sparse large-format (or extent)
//       file of MIB MiB of doubles with a few values written (fill off),
//       made in milliseconds
// Exits 1 naming the call the core refused.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <zarvo.h>

namespace {

bool ok(int result, const char* step) {
  if (result < 0) {  // -1, or a failed create's status
    std::fprintf(stderr, "copy_fixture: %s: %s\n", step, zvstrerror(zverr));
    return false;
  }
  return true;
}

bool write_types(const std::string& path, int flags) {
  int id = -1;
  if (!ok(zv__create(path.c_str(), flags, 0, nullptr, &id), "create")) return false;
  int time = zvdimdef(id, "time", ZV_UNLIMITED);
  int x = zvdimdef(id, "x", 5);
  const char* names[] = {"b", "c", "s", "i", "f", "d"};
  int fixed[6], record[6];
  for (int t = 1; t <= 6; ++t) {
    int dims[2] = {time, x};
    fixed[t - 1] = zvvardef(id, (std::string("fixed_") + names[t - 1]).c_str(), t, 1, &x);
    record[t - 1] = zvvardef(id, (std::string("rec_") + names[t - 1]).c_str(), t, 2, dims);
    double value = 1.5;
    unsigned char raw[8] = {0x80, 0xff, 0x01, 0x7f, 0xc0, 0x00, 0x10, 0x90};
    if (!ok(zvattput(id, fixed[t - 1], "raw", t, 8 / zvtypelen(t), raw), "var attribute") ||
        !ok(zvattput(id, -1, (std::string("g_") + names[t - 1]).c_str(), t, 1, raw), "global") ||
        (t == 6 && !ok(zvattput(id, record[t - 1], "half", t, 1, &value), "double attribute")))
      return false;
  }
  int scalar = zvvardef(id, "scalar", ZV_INT, 0, nullptr);
  int own_fill = -7;
  double wrong_type_fill = 2.5;
  if (!ok(zvattput(id, record[3], "_FillValue", ZV_INT, 1, &own_fill), "rec_i fill") ||
      !ok(zvattput(id, fixed[4], "_FillValue", ZV_DOUBLE, 1, &wrong_type_fill), "fixed_f fill") ||
      !ok(zvattput(id, -1, "empty", ZV_CHAR, 0, nullptr), "empty attribute") ||
      !ok(zvendef(id), "endef"))
    return false;
  // Bytes that exercise every bit pattern class: sign bits, NaN payloads.
  unsigned char pattern[5 * 8];
  for (int k = 0; k < 40; ++k) pattern[k] = static_cast<unsigned char>(k * 53 + 7);
  for (int t = 0; t < 6; ++t) {
    long start[2] = {0, 1}, count[2] = {1, 3};
    // Fixed: positions 1..3 written, 0 and 4 left to the fill value.
    if (!ok(zvvarput(id, fixed[t], start + 1, count + 1, pattern), "fixed values")) return false;
    // Records 0 and 2 written in part; record 1 only filled.
    for (long r : {0L, 2L}) {
      start[0] = r;
      if (!ok(zvvarput(id, record[t], start, count, pattern + r), "record values")) return false;
    }
  }
  int answer = -42;
  return ok(zvvarput(id, scalar, nullptr, nullptr, &answer), "scalar") && ok(zvclose(id), "close");
}

bool write_wide(const std::string& path) {
  int id = -1;
  if (!ok(zv__create(path.c_str(), ZV_LARGE, 0, nullptr, &id), "create wide")) return false;
  zvsetfill(id, ZV_NOFILL);
  int wide = zvdimdef(id, "wide", 1L << 32);
  int v = zvvardef(id, "flags", ZV_BYTE, 1, &wide);
  return ok(v, "wide variable") && ok(zvclose(id), "close wide");
}

bool write_big(const std::string& path, long mib, int format_flag) {
  int id = -1;
  if (!ok(zv__create(path.c_str(), format_flag, 0, nullptr, &id), "create big")) return false;
  zvsetfill(id, ZV_NOFILL);
  int rows = zvdimdef(id, "rows", mib);
  int columns = zvdimdef(id, "columns", 131072);  // 1 MiB of doubles per row
  int dims[2] = {rows, columns};
  int v = zvvardef(id, "values", ZV_DOUBLE, 2, dims);
  if (!ok(v, "big variable") || !ok(zvendef(id), "endef big")) return false;
  long start[2] = {mib - 1, 0}, count[2] = {1, 4};
  double values[4] = {1, 2, 3, 4};
  return ok(zvvarput(id, v, start, count, values), "big values") && ok(zvclose(id), "close big");
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || (argc == 5 && std::string(argv[4]) == "extent")) &&
      std::string(argv[1]) == "--big")
    return write_big(argv[2], std::atol(argv[3]), argc == 5 ? ZV_EXTENT : ZV_LARGE) ? 0 : 1;
  if (argc != 2) {
    std::fprintf(stderr, "usage: copy_fixture DIR | copy_fixture --big FILE MIB [extent]\n");
    return 2;
  }
  std::string dir = argv[1];
  return write_types(dir + "/types-compact.zv", ZV_CLOBBER) &&
                 write_types(dir + "/types-large.zv", ZV_CLOBBER | ZV_LARGE) &&
                 write_types(dir + "/types-extent.zv", ZV_CLOBBER | ZV_EXTENT) &&
                 write_wide(dir + "/wide-large.zv")
             ? 0
             : 1;
}
