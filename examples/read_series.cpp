// read_series - prints the time series of a variable at one grid point.
//
//   read_series [PATH] [VARIABLE] [LAT-INDEX] [LON-INDEX]
//
// Opens PATH (default records.zv, as append_records writes it) read-only,
// moves the cursor of VARIABLE (default temp, a float (time, lat, lon)
// variable) to (0, LAT-INDEX, LON-INDEX) and reads every record there with
// one hyperslab get of edges (records, 1, 1).
#include <zarvo.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <zarvo.hpp>

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "read_series: %s\n", what);
  return 1;
}

// The text of a text attribute, or "" (the caller deletes[] it).
char* text_att(ZvVar* var, const char* name) {
  ZvAtt* att = var->get_att(name);
  char* text = att ? att->as_string(0) : nullptr;
  delete att;
  if (text == nullptr) text = new char[1]{'\0'};
  return text;
}

// The value of the coordinate variable named after a dimension at index n,
// or n itself when the file has no such variable.
double coordinate(ZvFile& file, ZvDim* dim, long n) {
  ZvVar* coord = file.get_var(dim->name());
  return coord != nullptr && coord->num_dims() == 1 ? coord->as_double(n) : static_cast<double>(n);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "records.zv";
  const char* name = argc > 2 ? argv[2] : "temp";
  const long i = argc > 3 ? std::atol(argv[3]) : 1;
  const long j = argc > 4 ? std::atol(argv[4]) : 2;

  ZvFile file(path);
  if (!file.is_valid()) {
    std::fprintf(stderr, "read_series: cannot open %s: %s\n", path, zvstrerror(file.open_status()));
    return 1;
  }
  ZvVar* var = file.get_var(name);
  if (var == nullptr) return fail("no such variable");
  if (var->num_dims() != 3 || var->type() != zvTypeFloat)
    return fail("the variable is not a float (time, lat, lon) variable");

  ZvDim* time = var->get_dim(0);
  const long records = time->size();
  if (!var->set_cur(0L, i, j)) return fail("no such grid point");
  std::vector<float> series(records > 0 ? records : 1);
  if (records > 0 && !var->get(series.data(), records, 1, 1)) return fail("cannot read the series");

  char* units = text_att(var, "units");
  ZvDim* lat = var->get_dim(1);
  ZvDim* lon = var->get_dim(2);
  std::printf("%s at %s %g, %s %g: %ld records in %s\n", name, lat->name(),
              coordinate(file, lat, i), lon->name(), coordinate(file, lon, j), records, units);
  for (long r = 0; r < records; ++r) std::printf("  %s %ld: %g\n", time->name(), r, series[r]);
  delete[] units;
  return 0;
}
