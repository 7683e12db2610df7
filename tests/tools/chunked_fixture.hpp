// chunked_fixture.hpp - the extent-format fixture with chunked, compressed
// variables, for make_fixture.
#ifndef ZVDUMP_TEST_CHUNKED_FIXTURE_HPP
#define ZVDUMP_TEST_CHUNKED_FIXTURE_HPP

#include <string>

// Writes `path` through the core: a contiguous variable, and chunked ones
// with each codec (zstd with shuffle, lz4, deflate, none), chunks that pass
// the variable's edge, and a chunk never written (it reads as fill and is
// not stored).  false, naming the step on standard error, when the core
// refuses one.
bool write_chunked_fixture(const std::string& path);

#endif  // ZVDUMP_TEST_CHUNKED_FIXTURE_HPP
