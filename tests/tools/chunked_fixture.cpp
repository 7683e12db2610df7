// chunked_fixture.cpp - chunked.zv: every codec, partial and unwritten
// chunks.
#include "chunked_fixture.hpp"

#include <cstdio>
#include <vector>

#include <zarvo.h>

namespace {

// Builds the fixture in the order the core's modes call for: dimensions and variables are defined
// from a small table, zvendef ends the definitions, and then the values are written and the file
// is closed. Results are passed through ok, which treats a negative one as failure and prints the
// step with the core's message, and the first failure reported ends the work with false.
bool ok(int result, const char* step) {
  if (result < 0) {
    std::fprintf(stderr, "make_fixture: chunked.zv: %s: %s\n", step, zvstrerror(zverr));
    return false;
  }
  return true;
}

// A zero in lengths[2] marks a variable over y and x only; otherwise it has the record dimension
// as well.
struct Chunked {
  const char* name;
  int type;
  int codec;
  int level;
  int shuffle;
  long lengths[3];
};

// n smooth values of `type` (float, int, short or double): they compress.
std::vector<unsigned char> smooth_values(int type, size_t n) {
  std::vector<unsigned char> bytes(n * static_cast<size_t>(zvtypelen(type)));
  for (size_t k = 0; k < n; ++k) {
    // Repeats every 37 elements, running from 0 to 9 in steps of 0.25.
    double value = 0.25 * static_cast<double>(k % 37);
    if (type == ZV_FLOAT) reinterpret_cast<float*>(bytes.data())[k] = static_cast<float>(value);
    if (type == ZV_DOUBLE) reinterpret_cast<double*>(bytes.data())[k] = value;
    if (type == ZV_INT) reinterpret_cast<int*>(bytes.data())[k] = static_cast<int>(k % 37) - 5;
    if (type == ZV_SHORT) reinterpret_cast<short*>(bytes.data())[k] = static_cast<short>(k % 11);
  }
  return bytes;
}

}  // namespace

bool write_chunked_fixture(const std::string& path) {
  int id = -1;
  if (!ok(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), "create")) return false;
  int time = zvdimdef(id, "time", ZV_UNLIMITED), y = zvdimdef(id, "y", 6);
  int x = zvdimdef(id, "x", 10);
  int record_dims[3] = {time, y, x};
  int fixed_dims[2] = {y, x};
  int plain = zvvardef(id, "plain", ZV_FLOAT, 2, fixed_dims);
  // packed's chunks pass the end of y (4 + 2 rows); fast's pass x.
  const Chunked chunked[] = {
      {"packed", ZV_FLOAT, ZV_CODEC_ZSTD, 3, 1, {2, 4, 10}},
      {"fast", ZV_INT, ZV_CODEC_LZ4, 1, 0, {3, 4, 0}},
      {"deep", ZV_SHORT, ZV_CODEC_DEFLATE, 6, 0, {2, 6, 10}},
      {"raw", ZV_DOUBLE, ZV_CODEC_NONE, 0, 0, {6, 7, 0}},
  };
  // Filled in table order, which the writes below rely on: ids[0] is packed and ids[3] is raw.
  std::vector<int> ids;
  for (const Chunked& c : chunked) {
    bool record = c.lengths[2] != 0;
    int v = zvvardef(id, c.name, c.type, record ? 3 : 2, record ? record_dims : fixed_dims);
    if (!ok(v, "define") || !ok(zvvardefchunk(id, v, c.lengths), "chunks") ||
        !ok(zvvardefcodec(id, v, c.codec, c.level, c.shuffle), "codec"))
      return false;
    ids.push_back(v);
  }
  if (plain < 0 || !ok(zvendef(id), "endef")) return false;
  // Makes 240 values, enough for the largest write; smaller writes use only the first part.
  auto values = [](int type) { return smooth_values(type, 4 * 6 * 10); };
  long all[3] = {4, 6, 10}, zero[3] = {0, 0, 0};
  // packed: records 0..1 of rows 0..3 and all records of rows 4..5; the
  // chunk of records 2..3, rows 0..3 stays unwritten and reads as fill.
  long half_start[3] = {0, 4, 0}, half[3] = {4, 2, 10};
  long first_rows[3] = {2, 4, 10};
  // all + 1 skips the record count and leaves {6, 10} for the two-dimensional variables. Each
  // temporary vector lives until the whole expression ends, so its data pointer stays valid during
  // the call. The chain stops at the first failed write, so no later write can replace the error
  // that ok prints.
  bool wrote = zvvarput(id, plain, zero, all + 1, values(ZV_FLOAT).data()) == 0 &&
               zvvarput(id, ids[0], zero, first_rows, values(ZV_FLOAT).data()) == 0 &&
               zvvarput(id, ids[0], half_start, half, values(ZV_FLOAT).data()) == 0 &&
               zvvarput(id, ids[1], zero, all + 1, values(ZV_INT).data()) == 0 &&
               zvvarput(id, ids[2], zero, all, values(ZV_SHORT).data()) == 0 &&
               zvvarput(id, ids[3], zero, all + 1, values(ZV_DOUBLE).data()) == 0;
  return ok(wrote ? 0 : -1, "values") && ok(zvclose(id), "close");
}
