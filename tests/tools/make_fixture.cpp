// make_fixture DIR - writes the files that zvdump's output is checked on.
//
//   DIR/fixture.zv  compact format: every element type, fixed and record
//                   variables, scalars, 1-D and multi-dimensional char data,
//                   texts that need escaping, NaN and infinities, a list long
//                   enough to wrap, attributes of every type
//   DIR/empty.zv    large format: a record dimension with no records yet
//   DIR/petabytes.zv   large format: a variable of petabytes, never written
//   DIR/extent.zv   extent format: values written in part, the rest fill
//   DIR/wide.zv     extent format: every wide element type (wide_fixture.cpp)
//   DIR/chunked.zv  extent format: chunked variables of every codec
//                   (chunked_fixture.cpp)
//   DIR/not-zarvo.txt  a text file, for the error path
//
// Exits 1, naming the step, when the object interface refuses one.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include <zarvo.h>
#include <zarvo.hpp>

#include "chunked_fixture.hpp"
#include "wide_fixture.hpp"

namespace {

bool check(bool ok, const char* step) {
  if (!ok) std::fprintf(stderr, "make_fixture: %s failed\n", step);
  return ok;
}

bool write_attributes(ZvFile& file) {
  const double scales[] = {0.5, 0.25};
  const zvbyte flags[] = {0, 200, 255};
  const short levels[] = {-32768, 0, 32767};
  double weights[16];  // long enough to wrap
  for (int i = 0; i < 16; ++i) weights[i] = (i + 1) / 7.0;
  return check(file.add_att("title", "zvdump test fixture") &&
                   file.add_att("history",
                                "made by make_fixture\n\"quoted\"\tand "
                                "\xc3\xbc\x1b[31m") &&
                   file.add_att("comment", "") &&
                   file.add_att("raw_bytes", "\xff\xc3(ok\xe2\x82") && file.add_att("version", 3) &&
                   file.add_att("scale_factors", 2, scales) && file.add_att("flags", 3, flags) &&
                   file.add_att("levels", 3, levels) && file.add_att("letter", 'z') &&
                   file.add_att("weights", 16, weights),
               "global attributes");
}

bool write_fixture(const std::string& path) {
  ZvFile file(path.c_str(), ZvFile::zvCreateWithFormat, nullptr, 0, ZvFile::zvFormatCode1);
  if (!check(file.is_valid(), "create fixture.zv")) return false;
  ZvDim* time = file.add_dim("time");
  ZvDim* lat = file.add_dim("lat", 3);
  ZvDim* lon = file.add_dim("lon", 4);
  ZvDim* name_len = file.add_dim("name_len", 8);
  ZvDim* n = file.add_dim("n", 30);
  ZvVar* time_v = file.add_var("time", zvTypeDouble, time);
  ZvVar* lat_v = file.add_var("lat", zvTypeFloat, lat);
  ZvVar* lon_v = file.add_var("lon", zvTypeFloat, lon);
  ZvVar* temp = file.add_var("temp", zvTypeFloat, time, lat, lon);
  ZvVar* pressure = file.add_var("pressure", zvTypeDouble, time);
  ZvVar* elevation = file.add_var("elevation", zvTypeShort, lat, lon);
  ZvVar* quality = file.add_var("quality", zvTypeByte, lat);
  ZvVar* station = file.add_var("station", zvTypeChar, lon, name_len);
  ZvVar* code = file.add_var("code", zvTypeChar, name_len);
  ZvVar* count = file.add_var("count", zvTypeInt);
  ZvVar* ratio = file.add_var("ratio", zvTypeDouble);
  ZvVar* series = file.add_var("series", zvTypeInt, n);
  if (!check(series && series->is_valid() && time_v->is_valid(), "definitions")) return false;

  const float range[] = {-90, 90};
  if (!check(time_v->add_att("units", "hours since 2024-01-01 00:00") &&
                 lat_v->add_att("units", "degrees_north") &&
                 lat_v->add_att("valid_range", 2, range) &&
                 lon_v->add_att("units", "degrees_east") && temp->add_att("units", "K") &&
                 temp->add_att("long_name", "air temperature") &&
                 temp->add_att("missing_value", zvFillFloat) && pressure->add_att("units", "hPa") &&
                 elevation->add_att("units", "m") &&
                 elevation->add_att("valid_min", static_cast<short>(-500)) &&
                 quality->add_att("meaning", "0 bad, 255 best") &&
                 count->add_att("note", "a scalar") && write_attributes(file),
             "attributes"))
    return false;

  const double times[] = {0, 6};
  const float lats[] = {-45.5f, 0, 45.5f};
  const float lons[] = {0, 90, 180, 270};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float temps[] = {271.5f, 272.25f, 273,  274.125f, 280, 281,      282,  283,
                         nan,    inf,     -inf, 1e-7f,    270, 1.0f / 3, 2e9f, -0.5f,
                         290,    291,     292,  293,      300, 301,      302,  303};
  const double pressures[] = {1013.25, 1009.5};
  const short elevations[] = {-500, 0, 12, 32767, 100, 200, 300, 400, -32768, -1, 1, 2};
  const zvbyte qualities[] = {0, 128, 255};
  // Four names of 8 bytes each: padded with NULs, and one filling its row.
  const char names[4 * 8 + 1] =
      "alpha\0\0\0"
      "beta\0\0\0\0"
      "tab\there"
      "q\"uote\0\0";
  const char code_text[8] = {'Z', 'V', '-', '0', '1', 0, 0, 0};
  int series_values[30];
  for (int i = 0; i < 30; ++i) series_values[i] = (i - 10) * i * 3701;
  const int count_value = 42;
  const double ratio_value = 1.0 / 3;
  bool ok = time_v->put(times, 2) && lat_v->put(lats, 3) && lon_v->put(lons, 4) &&
            temp->put(temps, 2, 3, 4) && pressure->put(pressures, 2) &&
            elevation->put(elevations, 3, 4) && quality->put(qualities, 3) &&
            station->put(names, 4, 8) && code->put(code_text, 8) && count->put(&count_value, 1) &&
            ratio->put(&ratio_value, 1) && series->put(series_values, 30);
  return check(ok, "values") && check(file.close(), "close fixture.zv");
}

bool write_empty(const std::string& path) {
  ZvFile file(path.c_str(), ZvFile::zvCreateWithFormat, nullptr, 0, ZvFile::zvFormatCode2);
  if (!check(file.is_valid(), "create empty.zv")) return false;
  ZvDim* time = file.add_dim("time");
  ZvDim* x = file.add_dim("x", 2);
  file.add_var("time", zvTypeDouble, time);
  ZvVar* obs = file.add_var("obs", zvTypeShort, time, x);
  file.add_var("label", zvTypeChar, time, x);
  ZvVar* x_v = file.add_var("x", zvTypeInt, x);
  const int xs[] = {10, 20};
  bool ok = obs && obs->add_att("units", "count") && file.add_att("state", "no records yet") &&
            x_v->put(xs, 2);
  return check(ok, "empty.zv contents") && check(file.close(), "close empty.zv");
}

// A few KiB declaring petabytes: a large-format variable of 2^52 doubles,
// never written (fill off).
bool write_petabytes(const std::string& path) {
  ZvFile file(path.c_str(), ZvFile::zvCreateWithFormat, nullptr, 0, ZvFile::zvFormatCode2);
  if (!check(file.is_valid(), "create petabytes.zv")) return false;
  file.set_fill(ZvFile::zvFillModeOff);
  ZvDim* rows = file.add_dim("rows", 1L << 26);
  ZvDim* columns = file.add_dim("columns", 1L << 26);
  bool ok = file.add_var("huge", zvTypeDouble, rows, columns) != nullptr;
  return check(ok, "petabytes.zv contents") && check(file.close(), "close petabytes.zv");
}

// The extent format, made through the core (the object interface creates
// the classic formats only): values written in part, the rest never stored.
bool write_extent(const std::string& path) {
  int id = -1;
  if (!check(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id) == 0, "create extent.zv"))
    return false;
  int t = zvdimdef(id, "time", ZV_UNLIMITED), x = zvdimdef(id, "x", 4);
  int dims[2] = {t, x};
  int level = zvvardef(id, "level", ZV_SHORT, 1, &x);
  int series = zvvardef(id, "series", ZV_INT, 2, dims);
  bool ok = level >= 0 && series >= 0 && zvendef(id) == 0;
  const short levels[2] = {7, -7};
  const int values[3] = {1, 2, 3};
  long one = 1, two = 2, start[2] = {1, 1}, count[2] = {1, 3};
  ok = ok && zvvarput(id, level, &one, &two, levels) == 0 &&
       zvvarput(id, series, start, count, values) == 0;
  return check(ok, "extent.zv contents") && check(zvclose(id) == 0, "close extent.zv");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fixture DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  std::ofstream(dir + "/not-zarvo.txt") << "just some text, not a data file\n";
  return write_fixture(dir + "/fixture.zv") && write_empty(dir + "/empty.zv") &&
                 write_petabytes(dir + "/petabytes.zv") && write_extent(dir + "/extent.zv") &&
                 write_wide_fixture(dir + "/wide.zv") && write_chunked_fixture(dir + "/chunked.zv")
             ? 0
             : 1;
}
