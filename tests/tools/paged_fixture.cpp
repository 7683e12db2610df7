// make_paged_fixture DIR - the same chunked variables written twice:
//
//   DIR/inline.zv  the chunk indexes inline in the header blob, as any
//                  writer keeps an index this small
//   DIR/paged.zv   every index of a stored chunk in leaves of two chunk
//                  numbers each, the writer's threshold lowered to page them
//
// Both get the same values in the same steps, over two commits, so that
// leaves are rewritten and the ones replaced are freed, one leaf is never
// written (its chunks are unwritten) and others hold one entry only.  zvdump
// must read both alike.  Exits 1, naming the step, when the core refuses.
#include <cstdio>
#include <string>
#include <vector>

#include <zarvo.h>

#include "engine/extent_store.h"

namespace {

bool ok(int result, const std::string& file, const char* step) {
  if (result < 0) {
    std::fprintf(stderr, "make_paged_fixture: %s: %s: %s\n", file.c_str(), step, zvstrerror(zverr));
    return false;
  }
  return true;
}

std::vector<float> ramp(size_t n, float step) {
  std::vector<float> values(n);
  for (size_t k = 0; k < n; ++k) values[k] = step * static_cast<float>(k % 23);
  return values;
}

bool write_file(const std::string& path) {
  int id = -1;
  if (!ok(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), path, "create")) return false;
  int time = zvdimdef(id, "time", ZV_UNLIMITED), y = zvdimdef(id, "y", 5);
  int x = zvdimdef(id, "x", 6);
  int record_dims[3] = {time, y, x}, fixed_dims[2] = {y, x};
  int series = zvvardef(id, "series", ZV_FLOAT, 3, record_dims);
  int counts = zvvardef(id, "counts", ZV_INT, 2, fixed_dims);
  int unwritten = zvvardef(id, "unwritten", ZV_DOUBLE, 2, fixed_dims);
  // series: 3 x 2 chunks a record chunk, passing the end of y and x; counts
  // 3 x 3 chunks of 2 x 2.
  const long series_chunk[3] = {2, 2, 3}, counts_chunk[2] = {2, 2}, unwritten_chunk[2] = {5, 6};
  if (!ok(zvvardefchunk(id, series, series_chunk), path, "series chunks") ||
      !ok(zvvardefcodec(id, series, ZV_CODEC_ZSTD, 3, 1), path, "series codec") ||
      !ok(zvvardefchunk(id, counts, counts_chunk), path, "counts chunks") ||
      !ok(zvvardefcodec(id, counts, ZV_CODEC_LZ4, 1, 0), path, "counts codec") ||
      !ok(zvvardefchunk(id, unwritten, unwritten_chunk), path, "unwritten chunks") ||
      !ok(zvendef(id), path, "endef"))
    return false;
  std::vector<float> records = ramp(6 * 5 * 6, 0.5f);
  std::vector<int> cells(5 * 6);
  for (size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<int>(k * 7 % 31) - 9;
  // First commit: records 0..1 whole, counts' rows 0..1.
  const long zero[3] = {0, 0, 0}, two_records[3] = {2, 5, 6}, two_rows[2] = {2, 6};
  if (!ok(zvvarput(id, series, zero, two_records, records.data()), path, "records 0..1") ||
      !ok(zvvarput(id, counts, zero, two_rows, cells.data()), path, "counts rows 0..1") ||
      !ok(zvsync(id), path, "sync"))
    return false;
  // Second commit: records 2..3 only in rows 2..4 (series' chunks 6 and 7,
  // all of its leaf 3, stay unwritten), records 4..5 whole; counts' rows
  // 3..4 and row 2 in columns 0..3: its leaf 1 gains chunk 3 and is
  // rewritten, its leaf 4 holds chunk 8 alone, and chunk 5 keeps fill
  // where row 2 was not written.
  const long later_start[3] = {2, 2, 0}, later[3] = {2, 3, 6};
  const long last_start[3] = {4, 0, 0}, last[3] = {2, 5, 6};
  const long rows_start[2] = {3, 0}, rows[2] = {2, 6};
  const long row2_start[2] = {2, 0}, row2[2] = {1, 4};
  return ok(zvvarput(id, series, later_start, later, records.data() + 60), path, "records 2..3") &&
         ok(zvvarput(id, series, last_start, last, records.data() + 120), path, "records 4..5") &&
         ok(zvvarput(id, counts, rows_start, rows, cells.data() + 18), path, "counts rows 3..4") &&
         ok(zvvarput(id, counts, row2_start, row2, cells.data() + 12), path, "counts row 2") &&
         ok(zvclose(id), path, "close");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_paged_fixture DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!write_file(dir + "/inline.zv")) return 1;
  zarvo::internal::IndexPagingForTests() = {0, 2};
  return write_file(dir + "/paged.zv") ? 0 : 1;
}
