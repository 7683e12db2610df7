// grid_write - writes a small gridded dataset: two coordinate variables, two
// fields over them, and attributes that say what everything means.
//
//   grid_write [PATH]        (default grid.zv)
//
// Then look at it with `zvdump grid.zv`, or read it back with
// convert_values.
#include <zarvo.h>

#include <cstdio>

#include <zarvo.hpp>

namespace {

constexpr long kLat = 5;
constexpr long kLon = 8;

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "grid.zv";

  // A new file starts in define mode: first say what it holds.
  ZvFile file(path, ZvFile::zvCreateWithFormat);
  if (!file.is_valid()) {
    std::fprintf(stderr, "grid_write: cannot create %s: %s\n", path,
                 zvstrerror(file.open_status()));
    return 1;
  }
  ZvDim* lat = file.add_dim("lat", kLat);
  ZvDim* lon = file.add_dim("lon", kLon);

  // Coordinate variables: one per dimension, with the dimension's name.
  ZvVar* lats = file.add_var("lat", zvTypeFloat, lat);
  ZvVar* lons = file.add_var("lon", zvTypeFloat, lon);
  // The fields, laid out over (lat, lon): lon varies fastest in memory.
  ZvVar* temp = file.add_var("temperature", zvTypeFloat, lat, lon);
  ZvVar* land = file.add_var("land", zvTypeByte, lat, lon);
  if (!temp->is_valid() || !land->is_valid()) {
    std::fprintf(stderr, "grid_write: cannot define the variables\n");
    return 1;
  }

  // Attributes: texts, single numbers and arrays of numbers.
  const float valid_range[] = {180.0f, 340.0f};
  lats->add_att("units", "degrees_north");
  lons->add_att("units", "degrees_east");
  temp->add_att("units", "K");
  temp->add_att("long_name", "surface air temperature");
  temp->add_att("valid_range", 2, valid_range);
  land->add_att("meaning", "1 land, 0 sea");
  file.add_att("title", "grid_write example");
  file.add_att("version", 1);

  // Values.  The first put switches the file to data mode by itself.
  float lat_values[kLat], lon_values[kLon], temps[kLat * kLon];
  zvbyte land_values[kLat * kLon];
  for (long i = 0; i < kLat; ++i) lat_values[i] = -60.0f + 30.0f * i;
  for (long j = 0; j < kLon; ++j) lon_values[j] = 45.0f * j;
  for (long i = 0; i < kLat; ++i) {
    for (long j = 0; j < kLon; ++j) {
      temps[i * kLon + j] = 300.0f - 0.5f * lat_values[i] * lat_values[i] / 30 + 0.25f * j;
      land_values[i * kLon + j] = (i + j) % 3 == 0;
    }
  }
  // Each put writes a hyperslab at the cursor (0, 0 by default) with the
  // edge lengths given: here each variable as a whole.
  bool ok = lats->put(lat_values, kLat) && lons->put(lon_values, kLon) &&
            temp->put(temps, kLat, kLon) && land->put(land_values, kLat, kLon);
  if (!ok || !file.close()) {
    std::fprintf(stderr, "grid_write: cannot write %s\n", path);
    return 1;
  }
  std::printf("grid_write: wrote %s (%ld x %ld grid)\n", path, kLat, kLon);
  return 0;
}
