// A schema too large for its format is refused with ZV_ETOOBIG; the verbose
// report must then name each format that would take it and how to ask for
// it, and must not promise a format that would refuse too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_testing.h"

namespace zvtest {
namespace {

constexpr long kGiB = 1L << 30;

struct TooBigCase {
  const char* what;
  int create_flags;
  std::vector<long> dim_sizes;         // one dimension each, named d0, d1, ...
  std::vector<std::vector<int>> vars;  // double variables over these dimension ids
  const char* failing_routine;         // "zvvardef" (the last variable) or "zvendef"
  bool large_format_takes_it;
  bool extent_format_takes_it;
};

std::vector<TooBigCase> Cases() {
  return {
      {"one 8 GiB variable in a compact file",
       ZV_NOCLOBBER,
       {kGiB, 1},
       {{0, 1}},
       "zvvardef",
       true,
       true},
      {"two 3 GiB variables in a compact file",
       ZV_NOCLOBBER,
       {3 * kGiB / 8},
       {{0}, {0}},
       "zvendef",
       true,
       true},
      {"two 2 EiB variables in a large file",
       ZV_NOCLOBBER | ZV_LARGE,
       {1L << 29, 1L << 29},
       {{0, 1}, {0, 1}},
       "zvendef",
       false,
       true},
      {"a variable past every format in a compact file",
       ZV_NOCLOBBER,
       {1L << 31, 1L << 31, 1L << 31},
       {{0, 1, 2}},
       "zvvardef",
       false,
       false},
      {"a variable past every format in a large file",
       ZV_NOCLOBBER | ZV_LARGE,
       {1L << 31, 1L << 31, 1L << 31},
       {{0, 1, 2}},
       "zvvardef",
       false,
       false},
  };
}

// Defines the case's schema; returns the verbose report of the refused call.
std::string RunCase(const TooBigCase& c, const std::string& path) {
  int id = -1;
  EXPECT_EQ(zv__create(path.c_str(), c.create_flags, 0, nullptr, &id), 0);
  for (size_t i = 0; i < c.dim_sizes.size(); ++i)
    EXPECT_GE(zvdimdef(id, ("d" + std::to_string(i)).c_str(), c.dim_sizes[i]), 0);
  const bool at_vardef = std::string(c.failing_routine) == "zvvardef";
  std::string report = CaptureStderr([&] {
    ScopedOptions verbose(ZV_VERBOSE);
    for (size_t v = 0; v < c.vars.size(); ++v) {
      const std::vector<int>& dims = c.vars[v];
      int r = zvvardef(id, ("v" + std::to_string(v)).c_str(), ZV_DOUBLE,
                       static_cast<int>(dims.size()), dims.data());
      EXPECT_EQ(r == -1, at_vardef && v + 1 == c.vars.size()) << "variable " << v;
    }
    if (!at_vardef) {
      EXPECT_EQ(zvendef(id), -1);
    }
  });
  EXPECT_EQ(zverr, ZV_ETOOBIG);
  zvabort(id);
  return report;
}

TEST(TooBigHint, TheReportNamesTheFormatThatTakesTheSchema) {
  TempDir dir;
  for (const TooBigCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("big.zv");
    const std::string report = RunCase(c, path);
    EXPECT_EQ(report.rfind(std::string("zarvo: ") + c.failing_routine + ": ", 0), 0u) << report;
    EXPECT_NE(report.find(zvstrerror(ZV_ETOOBIG)), std::string::npos) << report;
    EXPECT_NE(report.find(path), std::string::npos) << report;
    EXPECT_EQ(report.find('\n'), report.size() - 1) << "exactly one line: " << report;
    for (const char* words : {"large format", "ZV_LARGE", "zvFormatCode2", "large=True"}) {
      EXPECT_EQ(report.find(words) != std::string::npos, c.large_format_takes_it)
          << words << " in: " << report;
    }
    for (const char* words : {"extent format", "ZV_EXTENT", "format=\"extent\""}) {
      EXPECT_EQ(report.find(words) != std::string::npos, c.extent_format_takes_it)
          << words << " in: " << report;
    }
  }
}

}  // namespace
}  // namespace zvtest
