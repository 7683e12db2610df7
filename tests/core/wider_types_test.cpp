// The wider element types (codes 7 to 11) beyond what the round-trip and
// differential tests cover: a classic header that names one is damage, not a
// file to trust; unwritten values read as each type's default fill; and the
// long transfers stay for the 32-bit int type only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core_testing.h"
#include "format_probe.h"

namespace zvtest {
namespace {

// A classic file with one scalar int variable "v" holding one int attribute
// "a", and where the two type codes sit in its header body.
struct ClassicBody {
  std::vector<unsigned char> body;
  size_t var_type_at = 0;
  size_t att_type_at = 0;
};

ClassicBody MakeClassicBody(const std::string& path, int format) {
  int id = -1;
  EXPECT_EQ(zv__create(path.c_str(), format == ZV_FORMAT_LARGE ? ZV_LARGE : 0, 0, nullptr, &id), 0);
  const int one = 1;
  EXPECT_EQ(zvvardef(id, "v", ZV_INT, 0, nullptr), 0);
  EXPECT_EQ(zvattput(id, 0, "a", ZV_INT, 1, &one), 0);
  EXPECT_EQ(zvclose(id), 0);
  ClassicBody out;
  out.body = CurrentHeaderBody(ReadFileBytes(path));
  // numrecs, no dimensions, no globals, one variable, its 1-byte name.
  out.var_type_at = (format == ZV_FORMAT_LARGE ? 8 : 4) + 4 + 4 + 4 + 4 + 1;
  // after the type: no dimensions, one attribute, its 1-byte name.
  out.att_type_at = out.var_type_at + 4 + 4 + 4 + 4 + 1;
  EXPECT_EQ(GetLE(out.body, out.var_type_at, 4), static_cast<uint64_t>(ZV_INT));
  EXPECT_EQ(GetLE(out.body, out.att_type_at, 4), static_cast<uint64_t>(ZV_INT));
  return out;
}

int OpenStatus(const std::string& path, const std::vector<unsigned char>& bytes) {
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  int id = -1;
  const int status = zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id);
  if (status == 0) zvclose(id);
  return status;
}

TEST(WiderTypes, AClassicHeaderNamingOneIsDamage) {
  ScopedOptions quiet(0);
  TempDir dir;
  for (int format : {ZV_FORMAT_COMPACT, ZV_FORMAT_LARGE}) {
    SCOPED_TRACE("format " + std::to_string(format));
    ClassicBody c = MakeClassicBody(dir.file("made.zv"), format);
    const std::string path = dir.file("edited.zv");
    ASSERT_EQ(OpenStatus(path, FileAroundHeader(format, c.body.data(), c.body.size())), 0)
        << "the unedited header opens";
    for (int type : {ZV_FLOAT, ZV_INT8, ZV_UINT16, ZV_UINT32, ZV_INT64, ZV_UINT64, 12}) {
      for (size_t at : {c.var_type_at, c.att_type_at}) {
        SCOPED_TRACE("type " + std::to_string(type) + " at " + std::to_string(at));
        std::vector<unsigned char> body = c.body;
        PutLE(body, at, static_cast<uint64_t>(type), 4);
        // A float, as long as the int it replaces, is a sound header.
        const int want = type == ZV_FLOAT ? 0 : ZV_ECORRUPT;
        EXPECT_EQ(OpenStatus(path, FileAroundHeader(format, body.data(), body.size())), want);
      }
    }
  }
}

TEST(WiderTypes, UnwrittenValuesReadAsEachTypesDefaultFill) {
  TempDir dir;
  const std::string path = dir.file("fill.zv");
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  const int x = zvdimdef(id, "x", 5);
  for (int type = ZV_INT8; type <= ZV_UINT64; ++type)
    ASSERT_EQ(zvvardef(id, ("v" + std::to_string(type)).c_str(), type, 1, &x), type - ZV_INT8);
  ASSERT_EQ(zvendef(id), 0);
  const int64_t written = -5000000000LL;  // one value in the middle of the int64 one
  long one_start = 2, one = 1;
  ASSERT_EQ(zvvarput(id, ZV_INT64 - ZV_INT8, &one_start, &one, &written), 0);
  ASSERT_EQ(zvclose(id), 0);
  ASSERT_EQ(zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id), 0);
  for (int type = ZV_INT8; type <= ZV_UINT64; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    const std::vector<unsigned char> fill = FillBytes(type);
    ASSERT_EQ(fill.size(), static_cast<size_t>(zvtypelen(type)));
    std::vector<unsigned char> got(5 * fill.size());
    long start = 0, count = 5;
    ASSERT_EQ(zvvarget(id, type - ZV_INT8, &start, &count, got.data()), 0);
    for (size_t i = 0; i < 5; ++i) {
      const unsigned char* value = &got[i * fill.size()];
      if (type == ZV_INT64 && i == 2)
        EXPECT_EQ(std::memcmp(value, &written, 8), 0);
      else
        EXPECT_EQ(std::memcmp(value, fill.data(), fill.size()), 0) << "value " << i;
    }
  }
  zvclose(id);
}

TEST(WiderTypes, LongTransfersRefuseThemAndLongAttributesStayInt) {
  ScopedOptions quiet(0);
  TempDir dir;
  const std::string path = dir.file("long.zv");
  int id = -1;
  ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), 0);
  ASSERT_EQ(zvvardef(id, "wide", ZV_INT64, 0, nullptr), 0);
  const long big[1] = {1L << 40};
  EXPECT_EQ(zvattputlong(id, 0, "a", 1, big), -1);
  EXPECT_EQ(zverr, ZV_ERANGE) << "a long attribute is a 32-bit int, whatever the variable";
  ASSERT_EQ(zvendef(id), 0);
  long value = 7, start = 0;
  EXPECT_EQ(zvvarputlong(id, 0, &start, &start, &value), -1);
  EXPECT_EQ(zverr, ZV_EBADTYPE);
  EXPECT_EQ(zvvargetlong(id, 0, &start, &start, &value), -1);
  EXPECT_EQ(zverr, ZV_EBADTYPE);
  zvclose(id);
}

}  // namespace
}  // namespace zvtest
