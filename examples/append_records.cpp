// append_records - writes a small (time, lat, lon) dataset one record at a
// time.
//
//   append_records [PATH] [RECORDS]
//
// Creates PATH (default records.zv) with a growable time dimension and a
// 4 x 5 grid, coordinate variables with units, and a temperature variable
// temp(time, lat, lon).  Each record is appended with put_rec at the current
// end of the time dimension, which grows as it goes; nothing needs a sync.
#include <zarvo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <zarvo.hpp>

namespace {

constexpr long kLat = 4;
constexpr long kLon = 5;

int fail(const char* what) {
  std::fprintf(stderr, "append_records: %s\n", what);
  return 1;
}

// A smooth field that changes from record to record.
float temperature(long record, long i, long j) {
  return static_cast<float>(15.0 + 10.0 * std::cos(0.4 * i) +
                            2.0 * std::sin(0.7 * j + 0.5 * record));
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "records.zv";
  const long records = argc > 2 ? std::atol(argv[2]) : 6;

  ZvFile file(path, ZvFile::zvCreateWithFormat);
  if (!file.is_valid()) {
    std::fprintf(stderr, "append_records: cannot create %s: %s\n", path,
                 zvstrerror(file.open_status()));
    return 1;
  }
  ZvDim* time = file.add_dim("time");
  ZvDim* lat = file.add_dim("lat", kLat);
  ZvDim* lon = file.add_dim("lon", kLon);
  ZvVar* lats = file.add_var("lat", zvTypeFloat, lat);
  ZvVar* lons = file.add_var("lon", zvTypeFloat, lon);
  ZvVar* hours = file.add_var("time", zvTypeDouble, time);
  ZvVar* temp = file.add_var("temp", zvTypeFloat, time, lat, lon);
  if (!temp->is_valid()) return fail("cannot define the variables");

  file.add_att("title", "append_records example");
  lats->add_att("units", "degrees_north");
  lons->add_att("units", "degrees_east");
  hours->add_att("units", "hours since start");
  temp->add_att("units", "degC");
  temp->add_att("long_name", "air temperature");
  temp->add_att("valid_range", 2, std::vector<float>{-60.0f, 60.0f}.data());

  const float lat_values[kLat] = {-30.0f, -10.0f, 10.0f, 30.0f};
  const float lon_values[kLon] = {0.0f, 20.0f, 40.0f, 60.0f, 80.0f};
  if (!lats->put(lat_values, kLat) || !lons->put(lon_values, kLon))
    return fail("cannot write the coordinates");

  std::vector<float> grid(kLat * kLon);
  for (long r = 0; r < records; ++r) {
    for (long i = 0; i < kLat; ++i)
      for (long j = 0; j < kLon; ++j) grid[i * kLon + j] = temperature(r, i, j);
    const double hour = 6.0 * r;
    // time->size() is the current end: each put_rec there appends.
    const long end = time->size();
    if (!temp->put_rec(grid.data(), end) || !hours->put_rec(&hour, end))
      return fail("cannot append a record");
    std::printf("record %ld written, time now holds %ld\n", end, time->size());
  }
  if (!file.close()) return fail("cannot close the file");
  std::printf("%s: %ld records of %ld x %ld\n", path, records, kLat, kLon);
  return 0;
}
