// read_everything.h - reads all that an open file shows, with bounded
// buffers, and checks that what the library answers is sane for a file of
// that size: counts within the limits, ids in range, names that fit their
// buffer, attributes no longer than the file.  Shared by the fuzz target and
// the hostile-file test; the caller decides what a violation costs.
//
// Each variable is read in a few slabs of at most kMaxSlabValues values (its
// start along the last dimension, a corner block of its last two dimensions,
// its very last value), so a header that claims huge sizes costs the reader
// no more than a small one.  Not thread-safe; one open file at a time.
#ifndef ZARVO_FUZZ_READ_EVERYTHING_H
#define ZARVO_FUZZ_READ_EVERYTHING_H

#include <zarvo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zvfuzz {

constexpr long kMaxSlabValues = 4096;

// "" or the first insane answer about attributes of var.
inline std::string ReadAttributes(int id, int var, int natts, uint64_t file_size) {
  if (natts < 0 || natts > ZV_MAX_ATTS) return "attribute count out of range";
  for (int a = 0; a < natts; ++a) {
    char name[ZV_MAX_NAME + 2];
    std::memset(name, 0x55, sizeof name);
    if (zvattname(id, var, a, name) == -1) return "attname of a listed attribute failed";
    if (std::memchr(name, '\0', ZV_MAX_NAME + 1) == nullptr) return "attribute name too long";
    int type = 0, count = -1;
    if (zvattinq(id, var, name, &type, &count) == -1) return "attinq of a listed attribute failed";
    int len = zvtypelen(type);
    if (len <= 0 || count < 0) return "attribute of a bad type or count";
    uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(len);
    if (bytes > file_size) return "attribute longer than the file";
    std::vector<unsigned char> values(static_cast<size_t>(bytes) + 8);
    zvattget(id, var, name, values.data());
  }
  return "";
}

inline void ReadSlab(int id, int var, int type, const std::vector<long>& start,
                     const std::vector<long>& count, std::vector<unsigned char>& buffer) {
  zvvarget(id, var, start.data(), count.data(), buffer.data());
  if (type == ZV_INT) {
    std::vector<long> wide(static_cast<size_t>(kMaxSlabValues));
    zvvargetlong(id, var, start.data(), count.data(), wide.data());
  }
}

// "" or the first insane answer; reads every variable's slabs.
inline std::string ReadVariables(int id, int ndims, int nvars, uint64_t file_size) {
  std::vector<unsigned char> buffer(static_cast<size_t>(kMaxSlabValues) * 8);
  std::vector<int> dimids(ZV_MAX_VAR_DIMS + 1);
  for (int v = 0; v < nvars; ++v) {
    char name[ZV_MAX_NAME + 1];
    int type = 0, nd = -1, natts = -1;
    if (zvvarinq(id, v, name, &type, &nd, dimids.data(), &natts) == -1) return "varinq failed";
    if (zvtypelen(type) <= 0 || nd < 0 || nd > ZV_MAX_VAR_DIMS) return "variable type or rank";
    std::vector<long> sizes(static_cast<size_t>(nd) + 1, 0);
    for (int i = 0; i < nd; ++i) {
      if (dimids[i] < 0 || dimids[i] >= ndims) return "variable dimension id out of range";
      if (zvdiminq(id, dimids[i], nullptr, &sizes[i]) == -1 || sizes[i] < 0)
        return "dimension of a variable";
    }
    if (std::string e = ReadAttributes(id, v, natts, file_size); !e.empty()) return e;
    if (std::any_of(sizes.begin(), sizes.begin() + nd, [](long s) { return s == 0; })) continue;
    std::vector<long> start(static_cast<size_t>(nd) + 1, 0), count(static_cast<size_t>(nd) + 1, 1);
    if (nd > 0) count[nd - 1] = std::min(sizes[nd - 1], kMaxSlabValues);
    ReadSlab(id, v, type, start, count, buffer);
    if (nd > 1) {
      count[nd - 1] = std::min(sizes[nd - 1], 64L);
      count[nd - 2] = std::min(sizes[nd - 2], 64L);
      ReadSlab(id, v, type, start, count, buffer);
    }
    for (int i = 0; i < nd; ++i) {
      start[i] = sizes[i] - 1;
      count[i] = 1;
    }
    ReadSlab(id, v, type, start, count, buffer);
  }
  return "";
}

// "" or the first insane answer about the open file id (of file_size bytes).
inline std::string ReadEverything(int id, uint64_t file_size) {
  int ndims = -1, nvars = -1, ngatts = -1, recdim = -2, format = 0;
  if (zvinquire(id, &ndims, &nvars, &ngatts, &recdim) == -1) return "inquire failed";
  if (ndims < 0 || ndims > ZV_MAX_DIMS || nvars < 0 || nvars > ZV_MAX_VARS)
    return "counts out of range";
  if (recdim < -1 || recdim >= ndims) return "record dimension id out of range";
  if (zv_inq_format(id, &format) == -1 ||
      (format != ZV_FORMAT_COMPACT && format != ZV_FORMAT_LARGE && format != ZV_FORMAT_EXTENT))
    return "format code";
  for (int d = 0; d < ndims; ++d) {
    char name[ZV_MAX_NAME + 1];
    long size = -1;
    if (zvdiminq(id, d, name, &size) == -1 || size < 0) return "diminq";
    if (zvdimid(id, name) != d) return "a dimension's name leads elsewhere";
  }
  if (std::string e = ReadAttributes(id, -1, ngatts, file_size); !e.empty()) return e;
  if (std::string e = ReadVariables(id, ndims, nvars, file_size); !e.empty()) return e;
  // A reader's sync reads the header again; it may fail, but the handle stays sane.
  if (zvsync(id) == 0 && zvinquire(id, &ndims, &nvars, &ngatts, &recdim) == -1)
    return "inquire after sync failed";
  return "";
}

}  // namespace zvfuzz

#endif  // ZARVO_FUZZ_READ_EVERYTHING_H
